#pragma once

#include <atomic>
#include <cstdint>

#include "online/wfc/Pkt.h"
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
    WFC_CMD_CREATE_SERVER = 5,
    WFC_CMD_JOIN_SERVER = 7,
    WFC_CMD_CLEANUP = 9,
    WFC_CMD_GET_SCORES = 10,
    WFC_CMD_SET_SCORE = 11,
    WFC_CMD_UPLOAD_SCORE = 12,
    WFC_CMD_FRIEND_SYNC = 13,
    WFC_CMD_CHECK_NAME = 14,
    WFC_CMD_UPDATE = 100,
    WFC_CMD_TERMINATE = 200,
};

inline constexpr int32_t kWfcCommandSlots = 16;
// Every record that can be in flight at once: the command slots, the update
// record and the terminate record. Queues this long never refuse one, so no
// slot can be lost with its reply.
inline constexpr int32_t kWfcQueueEntries = kWfcCommandSlots + 2;
inline constexpr uint32_t kWfcStackSize = 0x8000;
inline constexpr int32_t kWfcPriority = 15;
inline constexpr int32_t kWfcPollMs = 20;
inline constexpr int32_t kWfcStats = 16;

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
    bool CommandBusy;
    wfcPrm UpdatePrm;
    bool UpdateBusy;
    int32_t UpdateBusyCount;
    wfcPrm TerminatePrm;
    int32_t Stats[kWfcStats]; // no operation counts them; they read 0
    // Records posted by the main thread and answered by the worker: the pump
    // of a virtual-clock run waits until they match, so the worker's pace
    // never shows in what a run does or prints.
    uint32_t Posted;
    std::atomic<uint32_t> Answered;
    // Set on the worker when the server closed the connection; the pump
    // turns it into the handler's call on the main thread.
    std::atomic<bool> ServerClosed;
};

extern wfcCtx* wfcContext;

// The worker's entry point; its argument is the context.
void* wfcThread(void* context);
// A worker step's result, or, when it was 0, the library's pending error
// code (logged, then cleared in the library); 0 without one.
int32_t wfcErrorTail(int32_t stepResult);
