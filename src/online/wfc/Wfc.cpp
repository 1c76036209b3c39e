#include "online/wfc/Wfc.h"

#include <cstring>
#include <new>

#include "online/NetLog.h"
#include "online/wfc/Com.h"
#include "online/wfc/Mem.h"
#include "online/wfc/Msg.h"
#include "online/wfc/Sta.h"
#include "online/wfc/WfcContext.h"
#include "platform/dwc/DWCHost.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"

wfcCtx* wfcContext = nullptr;

namespace {

// Set at program start: a disc removed while online ends the session.
bool g_bDiskErrorCausesDisconnect = true;
void (*s_serverClosedHandler)() = nullptr;
void (*s_hostLeftHandler)() = nullptr;

constexpr int32_t kExitWaitMs = 2000;

void Post(wfcCtx& ctx, wfcPrm* record, int32_t flags)
{
    record->Ret = 0;
    ++ctx.Posted;
    const bool sent = OSSendMessage(&ctx.SendQueueHnd, record, flags);
    OS_ASSERT(sent); // the queue has room for every record
}

// Claims a slot, fills it and posts it. -1 when every slot is taken: the
// caller learns that its command will never run.
template <typename Fill>
int32_t PostCommand(int32_t cmd, Fill&& fill)
{
    wfcCtx* ctx = wfcContext;
    if (!ctx)
        return -1;
    OSLockMutex(&ctx->Mutex);
    wfcPrm* slot = nullptr;
    for (wfcPrm& p : ctx->CommandPrm) {
        if (!p.InUse) {
            slot = &p;
            break;
        }
    }
    if (slot) {
        slot->InUse = true;
        ctx->CommandBusy = true;
    }
    OSUnlockMutex(&ctx->Mutex);
    if (!slot) {
        net_printf("*** wfc: command %d refused, all %d command slots in use\n", cmd, kWfcCommandSlots);
        return -1;
    }
    slot->Cmd = cmd;
    slot->Pa = slot->Pb = slot->Pc = 0;
    std::memset(slot->Pf, 0, sizeof slot->Pf);
    fill(*slot);
    Post(*ctx, slot, OS_MESSAGE_NOBLOCK);
    return 0;
}

int32_t PostCommand(int32_t cmd)
{
    return PostCommand(cmd, [](wfcPrm&) {});
}

void Latch(wfcCtx& ctx, wfcPrm& record)
{
    if (ctx.Error == 0 && record.Ret != 0) {
        ctx.Error = record.Ret;
        net_printf("*** WFC Error from thread: %d\n", ctx.Error);
    }
    record.Ret = 0;
}

// A virtual-clock run gives the worker no time of its own: every record
// posted is answered before the frame goes on.
void WaitForWorkerIfVirtual(wfcCtx& ctx)
{
    if (host_clock::GetMode() != host_clock::Mode::Virtual)
        return;
    for (uint32_t answered = ctx.Answered.load(); answered != ctx.Posted.load(); answered = ctx.Answered.load())
        ctx.Answered.wait(answered);
}

// Whether an update would do nothing: offline, with no function that acts
// offline to step and no cancel to clear. Asked only in a virtual-clock run, where the
// worker has answered every record and waits for the next, so what it last
// wrote is seen here.
bool UpdateIsIdle()
{
    return host_clock::GetMode() == host_clock::Mode::Virtual && !comIsOnline() && !staAny(false) && !comIsCancel();
}

} // namespace

void wfcInit()
{
    if (wfcContext)
        return;
    memInit();
    staInit();
    comInit();
    DWCHostCancel(false);

    wfcCtx* ctx = new (memAlloc2(sizeof(wfcCtx))) wfcCtx{};
    ctx->Buffers = new (memAlloc2(sizeof(wfcBuf))) wfcBuf{};
    pktCreate(&ctx->Buffers->RecvPacketsNet, kPktLen, kPktMaxCount);
    pktCreate(&ctx->Buffers->SendPacketsNet, kPktLen, kPktMaxCount);
    ctx->MsgSend = msgCreate();
    ctx->MsgRecv = msgCreate();
    OSInitMutex(&ctx->Mutex);
    OSInitMessageQueue(&ctx->SendQueueHnd, ctx->SendQueueLst, kWfcQueueEntries);
    OSInitMessageQueue(&ctx->RecvQueueHnd, ctx->RecvQueueLst, kWfcQueueEntries);
    wfcContext = ctx;

    // The stack block is recorded with the thread; the host gives the thread its own.
    ctx->StackBottom = static_cast<uint8_t*>(memAlloc2(kWfcStackSize + 0x20));
    ctx->StackTop = ctx->StackBottom + kWfcStackSize;
    OSCreateThread(&ctx->ThreadHnd, wfcThread, ctx, ctx->StackTop, kWfcStackSize, kWfcPriority, 0);
    OSResumeThread(&ctx->ThreadHnd);
    OSReceiveMessage(&ctx->RecvQueueHnd, nullptr, OS_MESSAGE_BLOCK); // the start signal
    net_printf("*** wfcSav: %d bytes\n", kWfcSavSize);
}

bool wfcIsStarted() { return wfcContext != nullptr; }

void wfcExit()
{
    wfcCtx* ctx = wfcContext;
    if (!ctx)
        return;
    // The worker stops before the rings and queues it drains are freed; a
    // command of its waiting on the service is ended first.
    DWCHostCancel(true);
    comSetCancel(true);
    ctx->TerminatePrm.Cmd = WFC_CMD_TERMINATE;
    Post(*ctx, &ctx->TerminatePrm, OS_MESSAGE_BLOCK);
    if (!host_thread::JoinWithin(&ctx->ThreadHnd, kExitWaitMs, nullptr)) {
        // Its memory stays: freeing what a running thread uses would be worse
        // than keeping 1 MB until the program ends.
        net_printf("*** wfcExit(): the worker did not end in %d ms\n", kExitWaitMs);
        return;
    }
    wfcContext = nullptr;
    msgDestroy(ctx->MsgSend);
    msgDestroy(ctx->MsgRecv);
    pktDestroy(&ctx->Buffers->RecvPacketsNet);
    pktDestroy(&ctx->Buffers->SendPacketsNet);
    memFree2(ctx->Buffers);
    memFree2(ctx->StackBottom);
    ctx->~wfcCtx();
    memFree2(ctx);
    comExit();
    staExit();
    memExit();
}

void wfcUpdate()
{
    wfcCtx* ctx = wfcContext;
    if (!ctx)
        return;
    WaitForWorkerIfVirtual(*ctx);
    if (ctx->ServerClosed.exchange(false) && s_serverClosedHandler)
        s_serverClosedHandler();
    if (ctx->HostLeft.exchange(false) && s_hostLeftHandler)
        s_hostLeftHandler();

    OSMessage message = nullptr;
    if (OSReceiveMessage(&ctx->RecvQueueHnd, &message, OS_MESSAGE_NOBLOCK)) {
        auto* record = static_cast<wfcPrm*>(message);
        Latch(*ctx, *record);
        if (record == &ctx->UpdatePrm) {
            ctx->UpdateBusy = false;
        } else {
            OSLockMutex(&ctx->Mutex);
            record->InUse = false;
            bool anyInUse = false;
            for (const wfcPrm& p : ctx->CommandPrm)
                anyInUse = anyInUse || p.InUse;
            if (!anyInUse)
                ctx->CommandBusy = false;
            OSUnlockMutex(&ctx->Mutex);
        }
    }

    ctx->UpdatePrm.Cmd = WFC_CMD_UPDATE;
    if (ctx->UpdateBusy) {
        ++ctx->UpdateBusyCount;
        return;
    }
    if (ctx->UpdateBusyCount > 0) {
        net_printf("*** Warning: Update on thread took %d frames to complete.\n", ctx->UpdateBusyCount);
        ctx->UpdateBusyCount = 0;
    }
    // Waking the worker for nothing would cost two thread switches a frame.
    if (UpdateIsIdle())
        return;
    Post(*ctx, &ctx->UpdatePrm, OS_MESSAGE_NOBLOCK);
    ctx->UpdateBusy = true;
}

int32_t wfcLogin() { return PostCommand(WFC_CMD_LOGIN); }
int32_t wfcLogout() { return PostCommand(WFC_CMD_LOGOUT); }

int32_t wfcAnyStart(int32_t players, int32_t filter, const void* connectionUserData4)
{
    return PostCommand(WFC_CMD_ANY_START, [&](wfcPrm& p) {
        p.Pa = players;
        p.Pb = filter;
        if (connectionUserData4)
            std::memcpy(p.Pf, connectionUserData4, 4);
    });
}

int32_t wfcCreateServer(int32_t, const void* data, int32_t length, int32_t maxPlayers)
{
    net_printf("wfcCreateServer()\n");
    return PostCommand(WFC_CMD_CREATE_SERVER, [&](wfcPrm& p) {
        const int32_t kept = data ? (length < 0 ? 0 : length > 128 ? 128 : length) : 0;
        if (kept > 0)
            std::memcpy(p.Pf, data, static_cast<size_t>(kept));
        p.Pb = kept;
        p.Pc = maxPlayers;
    });
}

int32_t wfcJoinServer(int32_t friendSlot)
{
    return PostCommand(WFC_CMD_JOIN_SERVER, [&](wfcPrm& p) { p.Pa = friendSlot; });
}

int32_t wfcCleanup() { return PostCommand(WFC_CMD_CLEANUP); }

int32_t wfcGetScores(int32_t order, int32_t table)
{
    return PostCommand(WFC_CMD_GET_SCORES, [&](wfcPrm& p) {
        p.Pa = order;
        p.Pb = table;
    });
}

int32_t wfcSetScore(int32_t table, int32_t score, int32_t characterHash)
{
    return PostCommand(WFC_CMD_SET_SCORE, [&](wfcPrm& p) {
        p.Pa = table;
        p.Pb = score;
        p.Pc = characterHash;
    });
}

int32_t wfcUploadScore(int32_t table)
{
    return PostCommand(WFC_CMD_UPLOAD_SCORE, [&](wfcPrm& p) { p.Pa = table; });
}

int32_t wfcFriendSync() { return PostCommand(WFC_CMD_FRIEND_SYNC); }
int32_t wfcCheckUserNameProfanity() { return PostCommand(WFC_CMD_CHECK_NAME); }

bool wfcIsBusy(int32_t* error)
{
    const wfcCtx* ctx = wfcContext;
    if (error)
        *error = ctx ? ctx->Error : 0;
    return ctx && ctx->CommandBusy;
}

int32_t wfcGetError() { return wfcContext ? wfcContext->Error : 0; }

void wfcClrError()
{
    net_printf("*** wfcClrError()\n");
    if (wfcContext)
        wfcContext->Error = 0;
}

bool wfcIsOnline() { return wfcContext && comIsOnline(); }
void wfcCancel()
{
    if (wfcContext)
        comCancelThrough(wfcContext->Posted.load());
}

void wfcSetDiscErrorDisconnect(bool disconnect) { g_bDiskErrorCausesDisconnect = disconnect; }

void wfcGameDiskRemoved()
{
    if (wfcIsOnline() && g_bDiskErrorCausesDisconnect)
        wfcContext->Error = WFC_ERROR_DISC_REMOVED;
}

int32_t wfcGetStat(int32_t index)
{
    return wfcContext && index >= 0 && index < kWfcStats ? wfcContext->Stats[index] : 0;
}

void wfcSetServerClosedHandler(void (*handler)()) { s_serverClosedHandler = handler; }

void wfcSetHostLeftHandler(void (*handler)()) { s_hostLeftHandler = handler; }

void wfcCountLibraryBlocks(int32_t delta)
{
    if (wfcContext)
        wfcContext->AllocCount += delta;
}

int32_t wfcRunOnWorker(int32_t (*fn)(void* argument), void* argument)
{
    wfcCtx* ctx = wfcContext;
    if (!ctx)
        return -1;
    ctx->RunFn = fn;
    ctx->RunArg = argument;
    ctx->RunDone.store(false);
    ctx->RunPrm.Cmd = WFC_CMD_RUN;
    Post(*ctx, &ctx->RunPrm, OS_MESSAGE_BLOCK);
    ctx->RunDone.wait(false);
    return ctx->RunPrm.Ret;
}
