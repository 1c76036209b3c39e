/*
 * Starts and ends friend matches, as host or as joiner, over the DWC library. A start checks its
 * guards, allocates the receive buffers, clears the callback result, launches the asynchronous
 * request and blocks in friWait until the request is settled or a cancel comes. It then claims the
 * server or client state, which friEnd requires before it will tear down. The shared context comes
 * from friInit, which must follow memInit and precede the other calls.
 */
#include "online/wfc/Fri.h"

#include <new>

#include "online/NetLog.h"
#include "online/wfc/Com.h"
#include "online/wfc/Mem.h"
#include "online/wfc/RecvBuffers.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcContext.h"
#include "online/wfc/WfcFriend.h"

namespace {

constexpr int32_t kFriMaxPlayers = 8;

struct friCli {
    int32_t FriendIdx; // the friend slot joined
};

struct friSrv {
    uint8_t MaxPlayers;
};

struct friCtx {
    // Both result fields are reset before each request and written by friMatchedCb, which is how
    // the library's answer reaches the waiting start.
    bool MatchedCbDone;
    int32_t MatchedCbError;
    friCli ClientDat;
    friSrv ServerDat;
    uint8_t ConnectionUserDat[4];
    wfcRecvBufferSet RecvBuffers;
};

friCtx* friContext = nullptr;

// Every way out of a start lets a disc error end the session again.
int32_t friLeave(int32_t result)
{
    wfcSetDiscErrorDisconnect(true);
    return result;
}

// The guards a start shares; 0 when it may go on.
int32_t friGuard(const char* name, int32_t players, bool checkPlayers)
{
    if (!comIsOnline()) {
        net_printf("*** %s() failed: Not online.\n", name);
        return -1;
    }
    if (const int32_t state = comGetSystemState(); state != COM_STATE_IDLE) {
        net_printf("*** %s - Error: Wrong state? %d\n", name, state);
        return -2;
    }
    if (checkPlayers && (players < 1 || players > kFriMaxPlayers)) {
        net_printf("*** %s() failed: MaxPlayers silly (%d)\n", name, players);
        return -3;
    }
    return 0;
}

// Runs the library until `done`; false when a cancel came first.
template <typename Done>
bool friWait(Done&& done)
{
    // The predicate is tested first, so a request that has already finished counts as done even
    // when a cancel is pending.
    while (!done()) {
        DWC_ProcessFriendsMatch();
        comDelay(kWfcPollMs);
        if (comIsCancel())
            return false;
    }
    return true;
}

// Ends the connection of `state`; -1 (logged) when it is not the one running.
int32_t friEnd(int32_t state, const char* name)
{
    wfcSetDiscErrorDisconnect(true);
    // Leaving on the wrong state skips the closing and freeing below, so a failed start must set
    // its state before it comes here.
    if (const int32_t current = comGetSystemState(); current != state) {
        net_printf("*** %s - Error: Wrong state? %d\n", name, current);
        return -1;
    }
    if (comIsOnline())
        DWC_CloseAllConnectionsHard();
    if (state == COM_STATE_SERVER)
        comSetLocalGameStatus(0, nullptr, 0);
    // Freeing nulls the pointers, ready for the next start, which overwrites them without looking.
    wfcFreeRecvBuffers(friContext->RecvBuffers);
    comSetSystemState(COM_STATE_IDLE);
    return 0;
}

// A refusal of the library's as this layer's result.
int32_t friTakeMatchedError(friCtx& ctx)
{
    // friEnd itself does not write this field, so the refusal can still be read after the
    // teardown.
    const int32_t error = ctx.MatchedCbError;
    ctx.MatchedCbError = 0;
    return error;
}

} // namespace

void friInit() { friContext = new (memAlloc2(sizeof(friCtx))) friCtx{}; }

void friExit()
{
    if (!friContext)
        return;
    // The library was handed this context as its callback parameter, so a connection must have
    // ended before it is freed.
    memFree2(friContext);
    friContext = nullptr;
}

int32_t friCreateServer(int32_t, const void* data, int32_t length, int32_t maxPlayers)
{
    friCtx& ctx = *friContext;
    if (const int32_t refused = friGuard("friCreateServer", maxPlayers, true))
        return friLeave(refused);
    ctx.ServerDat = friSrv{};
    wfcAllocRecvBuffers(ctx.RecvBuffers);
    ctx.ServerDat.MaxPlayers = static_cast<uint8_t>(maxPlayers);
    ctx.MatchedCbDone = false;
    ctx.MatchedCbError = 0;
    wfcSetDiscErrorDisconnect(false);
    if (!DWC_SetupGameServer(ctx.ServerDat.MaxPlayers, friMatchedCb, &ctx, friNewClientCb, &ctx, friConnectAttemptCb,
                             ctx.ConnectionUserDat, &ctx)) {
        net_printf("*** friCreateServer() failed: the server was not set up.\n");
        // The state is still idle here, so friDestroyServer would refuse; the buffers are given
        // back directly.
        wfcFreeRecvBuffers(ctx.RecvBuffers);
        return friLeave(-1);
    }
    // The service sets the server up before friends may see it hosting: the
    // status published with the game data carries the hosting code.
    const bool setUp = friWait([&] { return DWC_GetMyAID() == 0 || ctx.MatchedCbDone; });
    // Set even after a cancel or a refusal: friDestroyServer accepts only COM_STATE_SERVER and
    // would otherwise return -1 with the buffers still allocated.
    comSetSystemState(COM_STATE_SERVER);
    if (!setUp) {
        friDestroyServer();
        net_printf("*** friCreateServer() : Cancelled\n");
        return 0;
    }
    if (ctx.MatchedCbError != 0) {
        friDestroyServer();
        return friTakeMatchedError(ctx);
    }
    wfcSetLocalGameStatus(kWfcGameStatHosting, data, static_cast<uint32_t>(length));
    return friLeave(0);
}

int32_t friDestroyServer() { return friEnd(COM_STATE_SERVER, "friDestroyServer"); }

int32_t friJoinServer(int32_t friendSlot)
{
    friCtx& ctx = *friContext;
    if (const int32_t refused = friGuard("friJoinServer", 0, false))
        return friLeave(refused);
    ctx.ClientDat = friCli{};
    wfcAllocRecvBuffers(ctx.RecvBuffers);
    ctx.ClientDat.FriendIdx = friendSlot;
    ctx.MatchedCbDone = false;
    ctx.MatchedCbError = 0;
    wfcSetDiscErrorDisconnect(false);
    if (!DWC_ConnectToGameServerAsync(friendSlot, friMatchedCb, &ctx, friNewClientCb, &ctx, friConnectAttemptCb,
                                      ctx.ConnectionUserDat, &ctx)) {
        // No friend in that slot: there is no server to join.
        net_printf("*** friJoinServer() failed: no friend server in slot %d.\n", friendSlot);
        wfcFreeRecvBuffers(ctx.RecvBuffers);
        return friLeave(FRI_ERROR_NOT_HOSTING);
    }
    const bool matched = friWait([&] { return ctx.MatchedCbDone; });
    // As in friCreateServer, the state is set before the outcome is looked at, because
    // friLeaveServer works only in COM_STATE_CLIENT.
    comSetSystemState(COM_STATE_CLIENT);
    if (!matched) {
        friLeaveServer();
        net_printf("*** friJoinServer() : Cancelled\n");
        return 0;
    }
    if (ctx.MatchedCbError != 0) {
        friLeaveServer();
        return friTakeMatchedError(ctx);
    }
    return friLeave(0);
}

int32_t friLeaveServer() { return friEnd(COM_STATE_CLIENT, "friLeaveServer"); }

void friMatchedCb(DWCError error, BOOL cancel, BOOL, BOOL, int, void* param)
{
    friCtx& ctx = *static_cast<friCtx*>(param);
    net_printf("*** friMatchedCb\n");
    // Set before the outcome is sorted out, so each path through the callback ends the wait.
    ctx.MatchedCbDone = true;
    if (error == DWC_ERROR_NONE) {
        if (!cancel)
            wfcHandOutRecvBuffers(ctx.RecvBuffers);
        return;
    }
    DWCError errorClass = DWC_ERROR_NONE;
    // The class of the system error is preferred; the callback's own error stands in when that
    // class is DWC_ERROR_NONE.
    const int32_t code = wfcCheckSystemError(&errorClass);
    if (errorClass == DWC_ERROR_NONE)
        errorClass = error;
    if (errorClass == DWC_ERROR_NOT_FRIEND_SERVER) {
        ctx.MatchedCbError = FRI_ERROR_NOT_HOSTING;
    } else if (errorClass == DWC_ERROR_SERVER_FULL) {
        net_printf("Lobby Full Error\n");
        ctx.MatchedCbError = FRI_ERROR_SERVER_FULL;
    } else {
        // For example, code 0 with error 7 gives 7, while a nonzero code is passed on as it is.
        ctx.MatchedCbError = code != 0 ? code : error;
    }
}

void friNewClientCb(int, void*) {}

// Accepts each attempt; the limit on consoles is the MaxPlayers given to DWC_SetupGameServer.
BOOL friConnectAttemptCb(uint8_t*, void*) { return true; }
