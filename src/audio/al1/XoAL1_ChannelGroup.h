#pragma once

#include <cstdint>

#include "audio/al1/XoAL1_Item.h"

class XoAL1_AudioManager;
class XoAL1_Channel;

// A fixed set of channels shared by priority: a request takes a free slot or
// steals the slot of the lowest priority below its own, telling the previous
// owner through its callback. Priorities run from 0 to 32,767.
class XoAL1_ChannelGroup : public XoAL1_Item {
public:
    using StolenCallback = void (*)(void* context);
    static constexpr int32_t kMaxPriority = 0x7FFF;

    struct ChannelItem {
        XoAL1_Channel* channel;
        int32_t priority; // -1: free
        StolenCallback callback;
        void* context;
    };

    XoAL1_ChannelGroup(const char* name, XoAL1_AudioManager* manager);
    // Hands every slot's channel back to the manager.
    ~XoAL1_ChannelGroup() override;

    // Frees every slot.
    virtual void Reset(XoAL1_AudioManager* manager);
    uint32_t Update(uint32_t /*elapsedMs*/) override { return 0; }

    // Takes `count` channels from the manager for the group's slots (once).
    // 1 when the slots cannot be had, there are already slots, or the
    // manager has fewer free channels (those taken go back).
    uint32_t CreateSlots(uint32_t count);

    // 1 without slots or for a priority above 32,767; otherwise 0 with the
    // channel in `out`, or null when only equal or higher priorities hold
    // the slots.
    uint32_t AllocateChannel(StolenCallback callback, void* context, XoAL1_Channel*& out, int32_t priority);
    // Frees the slot holding `channel`; 1 when none does.
    uint32_t ReleaseChannel(const XoAL1_Channel* channel);

    bool HasSlots() const { return m_Channels != nullptr; }
    uint32_t GetChannelCount() const { return m_ChannelCount; }
    const ChannelItem& GetSlot(uint32_t index) const { return m_Channels[index]; }

private:
    void ReturnChannels();

    ChannelItem* m_Channels = nullptr;
    uint32_t m_ChannelCount = 0;
    XoAL1_AudioManager* m_AM;
};
