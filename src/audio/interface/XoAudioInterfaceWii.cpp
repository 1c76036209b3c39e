/*
 * Start-up runs in a fixed order: the facade's heaps first, then the console's audio manager, then
 * everything the facade builds on that manager, with any failing step giving 1.
 */
#include "audio/interface/XoAudioInterfaceWii.h"

#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/interface/XoAudioInterface.h"

namespace {

// Sample memory is aligned to this on the console; the host's pool B keeps
// 32 whatever it says.
constexpr uint16_t kSRAMAlignment = 4;

} // namespace

uint32_t XoAudioInterfaceWii::Init(XoAudioInterfaceInit& init)
{
    if (XoAudioInterface::PrePlatformInit(init.m_FilePath, kSRAMAlignment, init.m_DataHeapSize, init.m_SRAMHeapSize,
                                          init.m_DataHeapPtr, init.m_SRAMHeapPtr,
                                          static_cast<int8_t>(init.m_NumSubHeaps)) != 0)
        return 1;
    auto* manager = new XoAL1_AudioManager_Wii("XoAudioManager Wii");
    // Until PostPlatformInit takes the manager it belongs to this function, so a failed Init must
    // delete it here.
    if (manager->Init(init.m_AMInit) != 0) {
        delete manager;
        return 1;
    }
    uint16_t channels = 0;
    uint16_t streamers = 0;
    // A record asking for 128 channels and 8 streamers comes back as 96 and 5; without a record
    // both counts stay 0.
    if (XoAL1_AudioManager_Init* capacities = init.m_AMInit; capacities != nullptr) {
        if (capacities->m_MaxChannels > XoAudioInterface::kMaxChannels)
            capacities->m_MaxChannels = XoAudioInterface::kMaxChannels;
        if (capacities->m_MaxStreamers > XoAudioInterface::kMaxStreamers)
            capacities->m_MaxStreamers = XoAudioInterface::kMaxStreamers;
        channels = capacities->m_MaxChannels;
        streamers = capacities->m_MaxStreamers;
    }
    return XoAudioInterface::PostPlatformInit(manager, channels, streamers);
}
