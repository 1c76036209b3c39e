/*
 * Runs the match commands: each takes its arguments from the command record, calls the matching
 * any or fri function and leaves the result in Ret. Starting, creating and joining pass that
 * result through wfcErrorTail, while ending, destroying and leaving store it as it is.
 */
#include "online/NetLog.h"
#include "online/wfc/Any.h"
#include "online/wfc/Com.h"
#include "online/wfc/Fri.h"
#include "online/wfc/WfcContext.h"

void wfcAnyStartCmd(wfcCtx&, wfcPrm& record)
{
    net_printf("*** wfcAnyStartCmd()\n");
    record.Ret = wfcErrorTail(anyStart(record.Pa, record.Pb, record.Pf));
}

void wfcAnyEndCmd(wfcCtx&, wfcPrm& record)
{
    net_printf("*** wfcAnyEndCmd()\n");
    record.Ret = anyEnd();
}

void wfcCreateServerCmd(wfcCtx&, wfcPrm& record)
{
    net_printf("*** wfcCreateServerCmd()\n");
    record.Ret = wfcErrorTail(friCreateServer(0, record.Pf, record.Pb, record.Pc));
}

void wfcDestroyServerCmd(wfcCtx&, wfcPrm& record)
{
    net_printf("*** wfcDestroyServerCmd()\n");
    record.Ret = friDestroyServer();
}

void wfcJoinServerCmd(wfcCtx&, wfcPrm& record)
{
    net_printf("*** wfcJoinServerCmd()\n");
    record.Ret = wfcErrorTail(friJoinServer(record.Pa));
}

void wfcLeaveServerCmd(wfcCtx&, wfcPrm& record)
{
    net_printf("*** wfcLeaveServerCmd()\n");
    record.Ret = friLeaveServer();
}

void wfcCleanupCmd(wfcCtx&, wfcPrm& record)
{
    net_printf("*** wfcCleanupCmd()\n");
    // The system state tells which kind of session is open and so which call ends it. Their
    // results are dropped and Ret is 0, so the command also succeeds with nothing open.
    switch (comGetSystemState()) {
    case COM_STATE_ANY:
        net_printf("***   anyEnd()\n");
        anyEnd();
        break;
    case COM_STATE_SERVER:
        net_printf("***   friDestroyServer()\n");
        friDestroyServer();
        break;
    case COM_STATE_CLIENT:
        net_printf("***   friLeaveServer()\n");
        friLeaveServer();
        break;
    default:
        net_printf("***   nothing to clean up.\n");
        break;
    }
    record.Ret = 0;
}
