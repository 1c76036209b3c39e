/*
 * Runs the online service on one worker thread. wfcThread sets up the library and the modules,
 * sends a start signal, then takes command records from SendQueueHnd one at a time, runs each
 * through kCommands and sends the same record back on RecvQueueHnd with its result in Ret.
 * Answered counts the finished records and wakes those waiting on it. A run command signals
 * RunDone instead of replying, and a terminate command ends the loop, after which the modules are
 * shut down in reverse order.
 */
#include "online/NetLog.h"
#include "online/wfc/Any.h"
#include "online/wfc/Com.h"
#include "online/wfc/Fri.h"
#include "online/wfc/Mem.h"
#include "online/wfc/Rnk.h"
#include "online/wfc/Soc.h"
#include "online/wfc/Sta.h"
#include "online/wfc/Usr.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcContext.h"
#include "platform/dwc/DWC.h"

namespace {

// The online-service library's names for this game.
constexpr const char* kGameCode = "Q7KP";
constexpr uint32_t kReportLevel = 2;

// Indexed by DWCErrorType, so the lines must keep the enum's order; the assertion below checks
// only their number.
const char* const kErrorTypeLines[] = {
    nullptr,
    "*** DWC_ETYPE_LIGHT\n",
    "*** DWC_ETYPE_SHOW_ERROR\n",
    "*** DWC_ETYPE_SHUTDOWN_FM\n",
    "*** DWC_ETYPE_SHUTDOWN_GHTTP\n",
    "*** DWC_ETYPE_SHUTDOWN_ND\n",
    "*** DWC_ETYPE_DISCONNECT\n",
    "*** DWC_ETYPE_FATAL\n",
    "*** DWC_ETYPE_SHUTDOWN_TAC\n",
};
static_assert(sizeof kErrorTypeLines / sizeof *kErrorTypeLines == DWC_ETYPE_SHUTDOWN_TAC + 1);

} // namespace

// Returns the library's pending error code, or 0 if there is no error, and clears it. An error is
// thus seen once, and whoever gets the code has to pass it on.
int32_t wfcCheckSystemError(DWCError* errorClass)
{
    int code = 0;
    DWCErrorType type = DWC_ETYPE_NO_ERROR;
    const DWCError error = DWC_GetLastErrorEx(&code, &type);
    if (errorClass)
        *errorClass = error;
    if (error == DWC_ERROR_NONE)
        return 0;
    DWC_ClearError();
    net_printf("*** DWC_GetLastErrorEx() - DwcErr %d : DwcErrCode:%d, DwcErrType:%d\n", error, code, type);
    if (type >= DWC_ETYPE_LIGHT && type <= DWC_ETYPE_SHUTDOWN_TAC)
        net_printf("%s", kErrorTypeLines[type]);
    return code;
}

namespace {

// Moves the datagrams the main thread queued to their peers.
void DrainSendRing(pktHnd& ring)
{
    static uint8_t packet[kPktLen];
    uint8_t aid = 0;
    for (int32_t length; (length = pktRead(&aid, packet, sizeof packet, &ring)) > 0;)
        DWC_SendUnreliable(aid, packet, length);
}

// The online half of the per-frame update: a pending library error ends it
// with the error's code; otherwise the queued datagrams go out.
int32_t wfcOnlineProcess(wfcCtx& ctx)
{
    // On an error the ring is left as it is, and its datagrams wait for a later update.
    if (const int32_t error = wfcCheckSystemError(nullptr))
        return error;
    DrainSendRing(ctx.Buffers->SendPacketsNet);
    wfcFriendPublish();
    return 0;
}

// Offline, only staUpdate runs and Ret keeps the value it came with.
void UpdateCmd(wfcCtx& ctx, wfcPrm& record)
{
    staUpdate();
    if (!comIsOnline())
        return;
    record.Ret = wfcOnlineProcess(ctx);
    if (record.Ret == 0)
        DWC_ProcessFriendsMatch();
    // The sign-out check runs even after an error, but its result counts only while Ret is 0, so
    // the first error wins.
    if (const int32_t signedOut = wfcCheckSignedOut(ctx); record.Ret == 0)
        record.Ret = signedOut;
}

void GetScoresCmd(wfcCtx&, wfcPrm& record) { record.Ret = rnkGetScores(record.Pa, record.Pb); }
void SetScoreCmd(wfcCtx&, wfcPrm& record)
{
    record.Ret = rnkSetScore(record.Pa, record.Pb, static_cast<uint32_t>(record.Pc));
}
void UploadScoreCmd(wfcCtx&, wfcPrm& record) { record.Ret = rnkUploadScoreWrapper(record.Pa); }

// One row per command the worker carries out.
struct CommandRow {
    int32_t cmd;
    void (*run)(wfcCtx& ctx, wfcPrm& record);
};

// WFC_CMD_RUN and WFC_CMD_TERMINATE have no row, since wfcThread handles them before Execute.
constexpr CommandRow kCommands[] = {
    {WFC_CMD_LOGIN, wfcLoginCmd},
    {WFC_CMD_LOGOUT, wfcLogoutCmd},
    {WFC_CMD_ANY_START, wfcAnyStartCmd},
    {WFC_CMD_ANY_END, wfcAnyEndCmd},
    {WFC_CMD_CREATE_SERVER, wfcCreateServerCmd},
    {WFC_CMD_DESTROY_SERVER, wfcDestroyServerCmd},
    {WFC_CMD_JOIN_SERVER, wfcJoinServerCmd},
    {WFC_CMD_LEAVE_SERVER, wfcLeaveServerCmd},
    {WFC_CMD_CLEANUP, wfcCleanupCmd},
    {WFC_CMD_GET_SCORES, GetScoresCmd},
    {WFC_CMD_SET_SCORE, SetScoreCmd},
    {WFC_CMD_UPLOAD_SCORE, UploadScoreCmd},
    {WFC_CMD_FRIEND_SYNC, wfcFriendSyncCmd},
    {WFC_CMD_CHECK_NAME, wfcCheckUserNameProfanityCmd},
    {WFC_CMD_UPDATE, UpdateCmd},
};

void Execute(wfcCtx& ctx, wfcPrm& record)
{
    for (const CommandRow& row : kCommands) {
        if (row.cmd == record.Cmd) {
            row.run(ctx, record);
            return;
        }
    }
    net_printf("*** wfcThread command: Unknown message: %d\n", record.Cmd);
}

void Reply(wfcCtx& ctx, wfcPrm* record)
{
    // The record is queued before the count goes up, so a waiter woken by the count can look for
    // its reply at once.
    OSSendMessage(&ctx.RecvQueueHnd, record, OS_MESSAGE_NOBLOCK);
    ctx.Answered.fetch_add(1);
    ctx.Answered.notify_all();
}

} // namespace

// A failed step's own result wins, and a library error then stays pending for a later check.
int32_t wfcErrorTail(int32_t stepResult) { return stepResult != 0 ? stepResult : wfcCheckSystemError(nullptr); }

void* wfcThread(void* context)
{
    wfcCtx& ctx = *static_cast<wfcCtx*>(context);
    net_printf("*** wfcThread started\n");
    DWC_Init(kWfcGameName, kGameCode, wfcDwcAllocFunc, wfcDwcFreeFunc);
    DWC_SetReportLevel(kReportLevel);
    usrInit();
    rnkInit();
    socInit();
    anyInit();
    friInit();
    OSSendMessage(&ctx.RecvQueueHnd, nullptr, OS_MESSAGE_NOBLOCK); // the start signal

    for (;;) {
        OSMessage message = nullptr;
        OSReceiveMessage(&ctx.SendQueueHnd, &message, OS_MESSAGE_BLOCK);
        auto* record = static_cast<wfcPrm*>(message);
        if (record->Cmd == WFC_CMD_RUN) {
            // Its caller waits for the flag, not for a reply.
            record->Ret = ctx.RunFn(ctx.RunArg);
            // Set after Ret, so a caller that sees the flag can read the result; the record is not
            // touched again after this.
            ctx.RunDone.store(true);
            ctx.RunDone.notify_all();
            ctx.Answered.fetch_add(1);
            ctx.Answered.notify_all();
            continue;
        }
        if (record->Cmd == WFC_CMD_TERMINATE) {
            net_printf("*** Thread command: WFC_CMD_TERMINATE\n");
            comSetCancel(false);
            // Sent before the shutdown below, so this reply does not mean that the modules have
            // ended.
            Reply(ctx, record);
            break;
        }
        Execute(ctx, *record);
        // With 4 records answered, this one is number 5. The call has to come before Reply, which
        // raises the count.
        comEndRecord(ctx.Answered.load() + 1); // records are answered in order
        Reply(ctx, record);
    }

    friExit();
    anyExit();
    socExit();
    rnkExit();
    usrExit();
    DWC_Shutdown();
    net_printf("*** wfcThread ended\n");
    return nullptr;
}
