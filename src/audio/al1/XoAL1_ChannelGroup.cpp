/*
 * Hands out a fixed array of channels, borrowed from the audio manager, by priority. CreateSlots
 * must fill the array before AllocateChannel can succeed; a slot then keeps its channel, and only
 * its priority, callback and context change hands. Releasing a slot marks it free but does not
 * stop the channel, so AllocateChannel does the stopping when it next gives the slot out. The
 * destructor returns the channels before it releases the array that names them.
 */
#include "audio/al1/XoAL1_ChannelGroup.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Channel.h"

XoAL1_ChannelGroup::XoAL1_ChannelGroup(const char* name, XoAL1_AudioManager* manager)
    : XoAL1_Item(name), m_AM(manager)
{
    m_ItemTypeHash = Hash_XoAL1_ChannelGroup;
}

XoAL1_ChannelGroup::~XoAL1_ChannelGroup()
{
    ReturnChannels();
    XoAL0_Release(m_Channels);
}

void XoAL1_ChannelGroup::ReturnChannels()
{
    for (uint32_t i = 0; i < m_ChannelCount; ++i)
        if (m_Channels[i].channel != nullptr)
            m_AM->ReleaseChannel(m_Channels[i].channel, 0);
}

void XoAL1_ChannelGroup::Reset(XoAL1_AudioManager* manager)
{
    m_AM = manager;
    for (uint32_t i = 0; i < m_ChannelCount; ++i)
        m_Channels[i] = {m_Channels[i].channel, -1, nullptr, nullptr};
}

uint32_t XoAL1_ChannelGroup::CreateSlots(uint32_t count)
{
    if (m_Channels != nullptr || count == 0)
        return 1;
    ChannelItem* slots = XoAL0_NewArray<ChannelItem>(count, XoAllocationPool_A, 4);
    if (slots == nullptr)
        return 1;
    for (uint32_t i = 0; i < count; ++i) {
        slots[i] = {nullptr, -1, nullptr, nullptr};
        if (m_AM->AllocateChannel(slots[i].channel, nullptr, nullptr, 0, -1) != 0) {
            // Slot i got no channel, so only those before it go back; m_Channels stays null and a
            // later call can try again.
            for (uint32_t j = 0; j < i; ++j)
                m_AM->ReleaseChannel(slots[j].channel, 0);
            XoAL0_Release(slots);
            return 1;
        }
    }
    m_Channels = slots;
    m_ChannelCount = count;
    return 0;
}

uint32_t XoAL1_ChannelGroup::AllocateChannel(StolenCallback callback, void* context, XoAL1_Channel*& out,
                                             int32_t priority)
{
    out = nullptr;
    if (m_Channels == nullptr || priority > kMaxPriority)
        return 1;
    ChannelItem* candidate = nullptr;
    int32_t lowest = kMaxPriority;
    for (uint32_t i = 0; i < m_ChannelCount; ++i) {
        // The strict comparison takes the first of equal slots and passes over slots at 32,767.
        // With priorities 5, 3, 3 the second slot is the candidate: a request at 4 steals it, one
        // at 3 gets 0 and a null channel.
        if (m_Channels[i].priority < lowest) {
            candidate = &m_Channels[i];
            lowest = m_Channels[i].priority;
            if (lowest == -1)
                break;
        }
    }
    if (candidate == nullptr || priority <= candidate->priority)
        return 0;
    // The previous owner is told before the channel is stopped and the slot rewritten.
    if (candidate->callback != nullptr)
        candidate->callback(candidate->context);
    XoAL1_Channel* channel = candidate->channel;
    switch (channel->GetStatus()) {
    case XoAL1_ChannelStatus_Starting:
    case XoAL1_ChannelStatus_Started:
    case XoAL1_ChannelStatus_Stopping:
    case XoAL1_ChannelStatus_Paused:
        // Release accepts only a stopped channel, hence Stop first; afterwards the status is
        // Allocated, ready for a new Assign.
        channel->Stop();
        channel->Release();
        break;
    case XoAL1_ChannelStatus_Stopped:
        channel->Release();
        break;
    default:
        break;
    }
    *candidate = {channel, priority, callback, context};
    out = channel;
    return 0;
}

uint32_t XoAL1_ChannelGroup::ReleaseChannel(const XoAL1_Channel* channel)
{
    for (uint32_t i = 0; i < m_ChannelCount; ++i) {
        if (m_Channels[i].channel == channel) {
            m_Channels[i] = {m_Channels[i].channel, -1, nullptr, nullptr};
            return 0;
        }
    }
    return 1;
}
