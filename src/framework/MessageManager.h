#pragma once

#include <cstdint>

#include "framework/Message.h"
#include "framework/MessageAllocator.h"
#include "framework/MsgID.h"

class MessageReceiver;

// The message bus: game objects post small typed notices to a receiver, to
// groups of receivers, or both, with a delay counted in logic steps. One
// queue, ordered by delivery step and first in, first out within a step;
// records come from two fixed pools, so nothing is allocated after Init.
// Main thread only.
class MessageManager {
public:
    static constexpr uint32_t kSmallMessages = 256; // records of plain messages
    static constexpr uint32_t kLargeMessages = 128; // records of the kinds with an extra field

    // Once at start-up, before any Send. Again, it starts over: the queue is
    // dropped undelivered and the pools are made anew.
    static void Init();
    // Once at shutdown, after the game objects are gone: drops the queue
    // undelivered and frees the pools.
    static void Shutdown();

    // Queues a message due after `uiDelayLogicFrames` more steps (0: the next
    // Update; delays beyond 2^31 - 1 steps are held at that). Returns the
    // record, so the sender can fill an extra field, or null (logged) for an
    // unknown identifier or an exhausted pool.
    static Message* Send(MsgID eType, void* pFrom, MessageReceiver* pTo, uint32_t uiToGroups,
                         uint32_t uiDelayLogicFrames);
    // Once per logic step: delivers every due message in queue order, each
    // first to its addressee and then to every member of its groups, newest
    // receiver first. A message sent during delivery waits for a later step.
    static void Update();
    // Drops every queued message addressed to `r`; messages that reach `r`
    // only through its groups stay.
    static void DeleteMessagesFor(MessageReceiver* r);

    // "MSG_<name>" for 1 to 53, else "NO MSG NAME AVAILABLE".
    static const char* GetName(MsgID id);
    // A record of the right pool with m_eType set and every other field 0;
    // null, logged, when the identifier is unknown or its pool is empty.
    static Message* Create(MsgID id);
    // Lists the queue on the "game" channel.
    static void Dump();

    static MessageAllocator s_MessagePool;     // small pool
    static MessageAllocator s_MessageDataPool; // large pool
    static unsigned char* s_pMessageHeap;      // the small pool's buffer
    static unsigned char* s_pMessageDataHeap;  // the large pool's buffer
    static Message* s_pQueue;                  // sorted by m_uiDeliveryFrame
    static uint32_t s_uiCurrentFrame;          // the bus's own step count
    static int32_t s_iLive;                    // messages in the queue
    static int32_t s_iTotalSent;               // since Init
    static int32_t s_iCurSentThisFrame;        // since the last Update
    static int32_t s_iMaxSentPerFrame;         // most sent between two Updates

private:
    static void Release(Message* msg);
};
