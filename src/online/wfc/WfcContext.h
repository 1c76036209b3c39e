#pragma once

#include <atomic>
#include <cstdint>

#include "online/wfc/Pkt.h"
#include "online/wfc/WfcFriend.h"
#include "platform/os/OSMessage.h"
#include "platform/os/OSMutex.h"
#include "platform/os/OSThread.h"

// The worker context the online layer's modules share. Command records
// travel by the two queues: a record belongs to the worker from its posting
// until the pump takes its reply, and the main thread reads Ret only then.

struct msgHnd;

enum : int32_t {
    WFC_CMD_LOGIN = 1,
    WFC_CMD_LOGOUT = 2,
    WFC_CMD_ANY_START = 3,
    WFC_CMD_ANY_END = 4,
    WFC_CMD_CREATE_SERVER = 5,
    WFC_CMD_DESTROY_SERVER = 6,
    WFC_CMD_JOIN_SERVER = 7,
    WFC_CMD_LEAVE_SERVER = 8,
    WFC_CMD_CLEANUP = 9,
    WFC_CMD_GET_SCORES = 10,
    WFC_CMD_SET_SCORE = 11,
    WFC_CMD_UPLOAD_SCORE = 12,
    WFC_CMD_FRIEND_SYNC = 13,
    WFC_CMD_CHECK_NAME = 14,
    WFC_CMD_UPDATE = 100,
    WFC_CMD_TERMINATE = 200,
    // A function run on the worker for a caller that waits for its result.
    WFC_CMD_RUN = 300,
};

inline constexpr int32_t kWfcCommandSlots = 16;
// Every record that can be in flight at once: the command slots, the update
// record, the run record and the terminate record. Queues this long never refuse one, so no
// slot can be lost with its reply.
inline constexpr int32_t kWfcQueueEntries = kWfcCommandSlots + 3;
inline constexpr uint32_t kWfcStackSize = 0x8000;
inline constexpr int32_t kWfcPriority = 15;
inline constexpr int32_t kWfcPollMs = 20;
inline constexpr int32_t kWfcStats = 16;
// The online-service library's name for this game.
inline constexpr const char* kWfcGameName = "davozevazozod";

struct wfcPrm {
    bool InUse; // claimed (command slots only)
    int32_t Cmd;
    int32_t Pa, Pb, Pc;
    uint8_t Pf[128]; // data argument, copied in
    int32_t Ret;     // written by the worker; 0 when posted
};

struct wfcBuf {
    pktHnd RecvPacketsNet; // datagrams received, for the main thread
    pktHnd SendPacketsNet; // datagrams to send, for the worker
};

struct wfcCtx {
    int32_t Error; // first error not yet cleared
    int32_t BackOffCount; // updates before the next friend message may go out
    // Stamp of the last message taken in from each friend: one shared stamp
    // would take a friend's old record for new whenever another's came between.
    uint64_t LastMsgUnique[kWfcFriends];
    uint8_t* ProfileDat; // the user data in use since the last login
    wfcFri FriendStat[kWfcFriends];
    // Set by the completion callbacks of the login and roster synchronisation.
    bool CbDone;
    int32_t CbError;
    wfcRos FriendRosterDat[kWfcRosterEntries];
    wfcRos* FriendRosterPtr[kWfcRosterEntries];
    int32_t FriendRosterCount;
    std::atomic<uint32_t> RejectedRecords;
    std::atomic<int32_t> AllocCount; // blocks the library holds
    msgHnd* MsgRecv;
    msgHnd* MsgSend;
    wfcBuf* Buffers;
    OSMutex Mutex; // guards claiming the command slots
    OSMessageQueue SendQueueHnd; // commands to the worker
    OSMessageQueue RecvQueueHnd; // replies from it
    OSMessage SendQueueLst[kWfcQueueEntries];
    OSMessage RecvQueueLst[kWfcQueueEntries];
    OSThread ThreadHnd;
    uint8_t* StackBottom;
    uint8_t* StackTop;
    wfcPrm CommandPrm[kWfcCommandSlots];
    // Set with a slot's claim and cleared with the last slot's release, both
    // under Mutex: the rankings' update slot posts commands from the worker.
    std::atomic<bool> CommandBusy;
    wfcPrm UpdatePrm;
    bool UpdateBusy;
    int32_t UpdateBusyCount;
    wfcPrm TerminatePrm;
    // wfcRunOnWorker's record: the function, its argument, and the flag the
    // worker raises when the result is in Ret.
    wfcPrm RunPrm;
    int32_t (*RunFn)(void* argument);
    void* RunArg;
    std::atomic<bool> RunDone;
    int32_t Stats[kWfcStats]; // no operation counts them; they read 0
    // Records posted by the main thread and answered by the worker: the pump
    // of a virtual-clock run waits until they match, so the worker's pace
    // never shows in what a run does or prints.
    std::atomic<uint32_t> Posted;
    std::atomic<uint32_t> Answered;
    // Set on the worker when the service link was lost, and when the host of
    // the match left it; the pump turns each into its handler's call on the
    // main thread.
    std::atomic<bool> ServerClosed;
    std::atomic<bool> HostLeft;
};

extern wfcCtx* wfcContext;

// Runs `fn` on the worker and waits for its result; -1 when the layer is
// not started. Main thread only.
int32_t wfcRunOnWorker(int32_t (*fn)(void* argument), void* argument);

// The worker's commands that reach the service: login (1), logout (2),
// roster synchronisation (13) and the name check (14).
void wfcLoginCmd(wfcCtx& ctx, wfcPrm& record);
void wfcLogoutCmd(wfcCtx& ctx, wfcPrm& record);
void wfcFriendSyncCmd(wfcCtx& ctx, wfcPrm& record);
void wfcCheckUserNameProfanityCmd(wfcCtx& ctx, wfcPrm& record);
// In the update command: a signed-in link the library lost leaves the
// console offline, saying why, and fails a match that ran on it; the
// update's error then (0 while the link holds).
int32_t wfcCheckSignedOut(wfcCtx& ctx);
// The connection commands: match-anyone (3, 4), the friend server (5, 6),
// joining and leaving a friend's server (7, 8) and the cleanup (9), which
// ends whichever connection runs.
void wfcAnyStartCmd(wfcCtx& ctx, wfcPrm& record);
void wfcAnyEndCmd(wfcCtx& ctx, wfcPrm& record);
void wfcCreateServerCmd(wfcCtx& ctx, wfcPrm& record);
void wfcDestroyServerCmd(wfcCtx& ctx, wfcPrm& record);
void wfcJoinServerCmd(wfcCtx& ctx, wfcPrm& record);
void wfcLeaveServerCmd(wfcCtx& ctx, wfcPrm& record);
void wfcCleanupCmd(wfcCtx& ctx, wfcPrm& record);

// The worker's entry point; its argument is the context.
void* wfcThread(void* context);
// A worker step's result, or, when it was 0, the library's pending error
// code (logged, then cleared in the library); 0 without one.
int32_t wfcErrorTail(int32_t stepResult);
// The library's pending error: its code (0 for none), logged and cleared;
// its class through `errorClass` when given.
int32_t wfcCheckSystemError(DWCError* errorClass);
