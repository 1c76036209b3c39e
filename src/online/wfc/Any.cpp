/*
 * Searches for players through the DWC library and polls until a callback sets CbDone or a cancel
 * arrives. anyInit must come first, because anyStart uses the context unchecked and hands it to
 * the callbacks as their parameter. When the wait ends, the state becomes COM_STATE_ANY, and the
 * receive buffers stay allocated until anyEnd frees them and returns the state to idle.
 */
#include "online/wfc/Any.h"

#include <atomic>
#include <cstring>
#include <new>

#include "foundation/random/MTRandom.h"
#include "online/NetLog.h"
#include "online/wfc/Com.h"
#include "online/wfc/Mem.h"
#include "online/wfc/RecvBuffers.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcContext.h"
#include "platform/os/OSClock.h"

namespace {

constexpr const char* kAnyMatchKey = "bkt_filter";
// OR-ed into the filter, so values differing only in their low three bits match: 8 to 15 all
// become 15.
constexpr int32_t kAnyFilterLowBits = 7;
constexpr uint32_t kAnyKeepAliveMs = 30000;
constexpr int kAnyBaseRating = 100;
constexpr uint32_t kAnyRatingSpread = 1000;

struct anyCtx {
    int32_t MaxPlayers;
    int32_t Filter; // the match key's value
    bool CbDone;
    int32_t CbError;
    // Set on the main thread, read by the worker's callbacks.
    std::atomic<bool> AcceptConnections;
    uint8_t ConnectionUserDat[4];
    wfcRecvBufferSet RecvBuffers;
    // The ratings' own generator: the worker never draws from one the game
    // shares.
    KoRand Rating;
};

anyCtx* anyContext = nullptr;

// Every way out of anyStart lets a disc error end the session again.
int32_t anyLeave(int32_t result)
{
    wfcSetDiscErrorDisconnect(true);
    return result;
}

} // namespace

void anyInit()
{
    anyContext = new (memAlloc2(sizeof(anyCtx))) anyCtx{};
    anyContext->Rating.Seed(static_cast<uint32_t>(OSGetTime()));
}

void anyExit()
{
    if (!anyContext)
        return;
    // The object was built in place in a pool block, so it is destroyed by hand and the block goes
    // back to its pool.
    anyContext->~anyCtx();
    memFree2(anyContext);
    anyContext = nullptr;
}

int32_t anyStart(int32_t players, int32_t filter, const uint8_t* connectionUserData4)
{
    net_printf("*** anyStart() : %d players\n", players);
    anyCtx& ctx = *anyContext;
    if (!comIsOnline()) {
        net_printf("*** anyStart() failed: Not online.\n");
        return anyLeave(-1);
    }
    if (const int32_t state = comGetSystemState(); state != COM_STATE_IDLE) {
        net_printf("*** anyStart - Error: Wrong state? %d\n", state);
        return anyLeave(-2);
    }
    if (players < 1 || players > kAnyMaxPlayers) {
        net_printf("*** anyStart() failed: MaxPlayers silly (%d)\n", players);
        return anyLeave(-3);
    }

    // Allocated only after the checks above, so their early returns have nothing to free.
    wfcAllocRecvBuffers(ctx.RecvBuffers);
    std::memcpy(ctx.ConnectionUserDat, connectionUserData4, sizeof ctx.ConnectionUserDat);
    ctx.MaxPlayers = players;
    ctx.Filter = filter | kAnyFilterLowBits;
    ctx.AcceptConnections = true;
    DWC_AddMatchKeyInt(0, kAnyMatchKey, &ctx.Filter);
    // Cleared before the search starts, or the result of an earlier one would end the wait at
    // once.
    ctx.CbDone = false;
    DWC_CloseAllConnectionsHard();
    wfcSetDiscErrorDisconnect(false);

    if (!DWC_ConnectToAnybodyAsync(0, static_cast<uint8_t>(players), nullptr, anyMatchedCb, &ctx, anyNewClientCb,
                                   &ctx, anyEvalPlayerCb, &ctx, anyConnectAttemptCb, ctx.ConnectionUserDat, &ctx)) {
        // Nothing would ever end the wait: the library took no search.
        net_printf("*** anyStart() failed: the search did not start.\n");
        wfcFreeRecvBuffers(ctx.RecvBuffers);
        return anyLeave(-1);
    }
    while (!ctx.CbDone) {
        DWC_ProcessFriendsMatch();
        comDelay(kWfcPollMs);
        // Checked after the library has run, so a cancel seen in the same pass as a match wins and
        // the match is dropped.
        if (comIsCancel()) {
            // anyEnd tears down only in this state. It then sets idle and turns the disc error
            // disconnect back on itself, so anyLeave is not needed here.
            comSetSystemState(COM_STATE_ANY);
            anyEnd();
            net_printf("*** anyStart() : Cancelled\n");
            return 0;
        }
    }
    comSetSystemState(COM_STATE_ANY);
    DWC_SetConnectionKeepAliveTime(kAnyKeepAliveMs);
    net_printf("*** anyStart() Returned.\n");
    return anyLeave(0);
}

int32_t anyEnd()
{
    // Done before the state check, so it takes effect even when there is no session to end.
    wfcSetDiscErrorDisconnect(true);
    if (comGetSystemState() != COM_STATE_ANY)
        return 0;
    anyCtx& ctx = *anyContext;
    // New consoles are refused before the existing connections are closed, and the buffers are
    // freed only after that.
    ctx.AcceptConnections = false;
    if (comIsOnline())
        DWC_CloseAllConnectionsHard();
    wfcFreeRecvBuffers(ctx.RecvBuffers);
    comSetSystemState(COM_STATE_IDLE);
    return 0;
}

void anySetAcceptConnections(bool accept)
{
    if (anyContext)
        anyContext->AcceptConnections = accept;
}

void anyMatchedCb(DWCError error, BOOL, BOOL, BOOL, int, void* param)
{
    anyCtx& ctx = *static_cast<anyCtx*>(param);
    if (error == DWC_ERROR_NONE) {
        wfcHandOutRecvBuffers(ctx.RecvBuffers);
        net_printf("*** %d peers connected!...\n", DWC_GetNumConnectionHost());
    }
    ctx.CbError = error;
    ctx.CbDone = true;
}

void anyNewClientCb(int, void*) {}

int anyEvalPlayerCb(int index, void* param)
{
    anyCtx& ctx = *static_cast<anyCtx*>(param);
    // A player without the key reads as 0, which cannot equal a filter whose low three bits are
    // set.
    const int filter = DWC_GetMatchIntValue(index, kAnyMatchKey, 0);
    net_printf("*** Eval: %08x : %08x\n", static_cast<unsigned>(filter), static_cast<unsigned>(ctx.Filter));
    if (filter != ctx.Filter)
        return 0;
    // Equal keys rate 100 to 1,099 at random, so an accepted player is told apart from the 0
    // above. A draw of 2,345 gives 100 + 345 = 445.
    return kAnyBaseRating + static_cast<int>(ctx.Rating.Next() % kAnyRatingSpread);
}

BOOL anyConnectAttemptCb(uint8_t*, void* param) { return static_cast<anyCtx*>(param)->AcceptConnections.load(); }
