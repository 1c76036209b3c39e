#include "framework/MessageManager.h"

#include <cstring>
#include <iterator>
#include <type_traits>

#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"
#include "framework/MessageReceiver.h"

namespace {

struct MsgClass {
    const char* name;
    uint32_t size;  // of the record class on this host
    bool large;     // the record adds a field, so it comes from the large pool
};

constexpr MsgClass kMsgClasses[] = {
    {nullptr, 0, false},
#define KART_MSG_CLASS(name, record) {"MSG_" #name, sizeof(record), !std::is_same_v<record, Message>},
    KART_MSG_IDS(KART_MSG_CLASS)
#undef KART_MSG_CLASS
};
static_assert(std::size(kMsgClasses) == MSG_MAX);

// Block size of a pool: its largest record class.
constexpr uint32_t LargestRecord(bool large)
{
    uint32_t size = 0;
    for (const MsgClass& c : kMsgClasses) {
        if (c.name != nullptr && c.large == large && c.size > size)
            size = c.size;
    }
    return size;
}

constexpr uint32_t kSmallRecord = LargestRecord(false);
constexpr uint32_t kLargeRecord = LargestRecord(true);

bool Known(MsgID id) { return id != MSG_Undefined && id < MSG_MAX; }

// Step counts wrap after 2^32 steps; the queued messages' delivery frames
// lie within 2^31 steps of the current one, so their signed difference
// orders them across the wrap.
int32_t FramesAfter(uint32_t frame, uint32_t reference) { return static_cast<int32_t>(frame - reference); }

// The longest delay the wrap-safe order can tell from a past step.
constexpr uint32_t kMaxDelay = 0x7FFFFFFF;

} // namespace

MessageAllocator MessageManager::s_MessagePool;
MessageAllocator MessageManager::s_MessageDataPool;
unsigned char* MessageManager::s_pMessageHeap = nullptr;
unsigned char* MessageManager::s_pMessageDataHeap = nullptr;
Message* MessageManager::s_pQueue = nullptr;
uint32_t MessageManager::s_uiCurrentFrame = 0;
int32_t MessageManager::s_iLive = 0;
int32_t MessageManager::s_iTotalSent = 0;
int32_t MessageManager::s_iCurSentThisFrame = 0;
int32_t MessageManager::s_iMaxSentPerFrame = 0;

void MessageManager::Init()
{
    if (s_pMessageHeap != nullptr)
        Shutdown(); // a second start-up starts over rather than leak the pools
    const uint32_t small = MessageAllocator::BlockSize(kSmallRecord);
    const uint32_t large = MessageAllocator::BlockSize(kLargeRecord);
    s_pMessageHeap = new unsigned char[std::size_t{small} * kSmallMessages];
    s_pMessageDataHeap = new unsigned char[std::size_t{large} * kLargeMessages];
    s_MessagePool.Init(small, kSmallMessages, s_pMessageHeap);
    s_MessageDataPool.Init(large, kLargeMessages, s_pMessageDataHeap);
    s_pQueue = nullptr;
    s_uiCurrentFrame = 0;
    s_iLive = 0;
    s_iTotalSent = 0;
}

void MessageManager::Shutdown()
{
    s_MessagePool.Shutdown();
    s_MessageDataPool.Shutdown();
    delete[] s_pMessageHeap;
    delete[] s_pMessageDataHeap;
    s_pMessageHeap = nullptr;
    s_pMessageDataHeap = nullptr;
    s_pQueue = nullptr;
    s_iLive = 0;
}

Message* MessageManager::Send(MsgID eType, void* pFrom, MessageReceiver* pTo, uint32_t uiToGroups,
                              uint32_t uiDelayLogicFrames)
{
    Message* msg = Create(eType);
    if (msg == nullptr)
        return nullptr;
    msg->m_pFrom = pFrom;
    msg->m_pTo = pTo;
    msg->m_uiToGroups = uiToGroups;
    msg->m_uiDeliveryFrame = s_uiCurrentFrame + (uiDelayLogicFrames < kMaxDelay ? uiDelayLogicFrames : kMaxDelay);

    // Behind every message due at the same step: first in, first out.
    Message** link = &s_pQueue;
    while (*link != nullptr && FramesAfter((*link)->m_uiDeliveryFrame, msg->m_uiDeliveryFrame) <= 0)
        link = &(*link)->m_pNext;
    msg->m_pNext = *link;
    *link = msg;

    ++s_iLive;
    ++s_iTotalSent;
    ++s_iCurSentThisFrame;
    return msg;
}

void MessageManager::Update()
{
    MessageReceiver::RenumberReceivers();
    ++s_uiCurrentFrame;
    while (s_pQueue != nullptr && FramesAfter(s_pQueue->m_uiDeliveryFrame, s_uiCurrentFrame) < 0) {
        // Off the queue before any handler runs: a receiver destroyed by a
        // handler can then never take this record back to its pool.
        Message* msg = s_pQueue;
        s_pQueue = msg->m_pNext;
        --s_iLive;

        if (msg->m_pTo != nullptr)
            msg->m_pTo->OnMsg(msg);
        if (msg->m_uiToGroups != 0) {
            KART_ASSERT(MessageReceiver::s_pNextToDeliver == nullptr); // Update is not re-entered
            // Receivers made by a handler join at the head, which this walk
            // has passed; they get the step's later messages.
            for (MessageReceiver* r = MessageReceiver::s_pMessageReceivers; r != nullptr;
                 r = MessageReceiver::s_pNextToDeliver) {
                MessageReceiver::s_pNextToDeliver = r->m_pNextMessageReceivers;
                if ((r->m_uiMsgGroups & msg->m_uiToGroups) != 0)
                    r->OnMsg(msg); // may destroy r or any other receiver
            }
            MessageReceiver::s_pNextToDeliver = nullptr;
        }
        Release(msg);
    }
    if (s_iCurSentThisFrame > s_iMaxSentPerFrame)
        s_iMaxSentPerFrame = s_iCurSentThisFrame;
    s_iCurSentThisFrame = 0;
    MessageReceiver::RenumberReceivers();
}

void MessageManager::DeleteMessagesFor(MessageReceiver* r)
{
    Message** link = &s_pQueue;
    while (*link != nullptr) {
        Message* msg = *link;
        if (msg->m_pTo == r) {
            *link = msg->m_pNext;
            --s_iLive;
            Release(msg);
        } else {
            link = &msg->m_pNext;
        }
    }
}

const char* MessageManager::GetName(MsgID id)
{
    return Known(id) ? kMsgClasses[id].name : "NO MSG NAME AVAILABLE";
}

Message* MessageManager::Create(MsgID id)
{
    if (s_MessagePool.m_uiFreeMessages == 0 || s_MessageDataPool.m_uiFreeMessages == 0) {
        DebugTTYPrint(tty::kGame, "*** ERROR - Out of free messages - dumping message queue ***\n");
        Dump();
    }
    if (!Known(id)) {
        DebugTTYPrint(tty::kGame, "MessageManager::Create() - Unknown msg ID %d - %s\n", static_cast<int>(id),
                      GetName(id));
        return nullptr;
    }
    MessageAllocator& pool = kMsgClasses[id].large ? s_MessageDataPool : s_MessagePool;
    void* block = pool.Allocate();
    if (block == nullptr) {
        DebugTTYPrint(tty::kGame, "MessageManager::Create() - Failed to create msg %s\n", GetName(id));
        return nullptr;
    }
    // Cleared, so an extra field the sender does not fill reads as null
    // rather than as whatever the block's last message left there.
    std::memset(block, 0, pool.m_uiMessageSize);
    auto* msg = static_cast<Message*>(block);
    msg->m_eType = id;
    return msg;
}

void MessageManager::Dump()
{
    DebugTTYPrint(tty::kGame, "*** MessageManager::Dump() *** Frame %d ***\n", static_cast<int>(s_uiCurrentFrame));
    for (const Message* msg = s_pQueue; msg != nullptr; msg = msg->m_pNext) {
        DebugTTYPrint(tty::kGame, "Type:  %3.d ", static_cast<int>(msg->m_eType));
        DebugTTYPrint(tty::kGame, "From:  %p ", msg->m_pFrom);
        DebugTTYPrint(tty::kGame, "To:    %p ", static_cast<const void*>(msg->m_pTo));
        DebugTTYPrint(tty::kGame, "Group: 0x%8.8x ", msg->m_uiToGroups);
        DebugTTYPrint(tty::kGame, "Frame: %5.d ", static_cast<int>(msg->m_uiDeliveryFrame));
        DebugTTYPrint(tty::kGame, "Name:  %s\n", GetName(msg->m_eType));
    }
    DebugTTYPrint(tty::kGame, "*******************************************\n");
}

void MessageManager::Release(Message* msg)
{
    if (s_MessagePool.InRange(msg))
        s_MessagePool.Free(msg);
    else if (s_MessageDataPool.InRange(msg))
        s_MessageDataPool.Free(msg);
    else
        KART_ASSERT(!"message record from neither pool");
}
