#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../AudioTestHooks.h"
#include "DSPEncoder.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Channel_Wii.h"
#include "foundation/memory/GlobalAllocation.h"
#include "platform/audio/AX.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

// The console manager on the virtual clock, with its heaps, the library's
// messages recorded, and sample data made by the encoder.
class WiiAudioFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kHeapSize = 256 * 1024;

    WiiAudioFixture()
        : m_data(static_cast<uint8_t*>(mem::memalign(64, kHeapSize))),
          m_sram(static_cast<uint8_t*>(mem::memalign(64, kHeapSize)))
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        const XoAL1_AudioManager_Init capacities = {8, 2, 8, 8, 2, 4, 4, 4, 2, 2, 2};
        m_manager.Init(&capacities);
        m_manager.InitHeap(m_data, kHeapSize, m_sram, kHeapSize, 1);
        m_manager.SetListener({}, {}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        m_manager.Update(0);
    }
    ~WiiAudioFixture() override
    {
        XoAL0_HeapManager::Init(0);
        mem::free(m_data);
        mem::free(m_sram);
    }

    // Channel data over a DSP-ADPCM image in sample memory.
    void Load(XoAL1_ChannelData& data, const std::vector<uint8_t>& image)
    {
        data.m_DataBuffer = static_cast<uint8_t*>(XoAL0_Allocate(static_cast<uint32_t>(image.size()), 1,
                                                                 XoAllocationPool_B, 32));
        ASSERT_NE(data.m_DataBuffer, nullptr);
        std::memcpy(data.m_DataBuffer, image.data(), image.size());
        data.m_DataSize = static_cast<uint32_t>(image.size());
        data.m_BaseFrequency = 32000.0f;
    }

    // `count` samples of a 400-Hz tone at 32 kHz.
    static std::vector<int16_t> Tone(uint32_t count, double amplitude = 8000.0)
    {
        std::vector<int16_t> pcm(count);
        for (uint32_t i = 0; i < count; ++i)
            pcm[i] = static_cast<int16_t>(amplitude * std::sin(2.0 * 3.14159265358979 * 400.0 * i / 32000.0));
        return pcm;
    }

    // Retraces until `ms` of the time base have gone, updating the manager each frame.
    void Run(uint32_t ms)
    {
        const OSTime end = OSGetTime() + OSMillisecondsToTicks(ms);
        while (OSGetTime() < end) {
            VIWaitForRetrace();
            m_manager.Update(16);
        }
    }

    AudioTestHooks m_hooks;
    uint8_t* m_data;
    uint8_t* m_sram;
    XoAL1_AudioManager_Wii m_manager{"XoAudioManager Wii"};
};
