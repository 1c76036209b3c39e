/*
 * Provides the test doubles and the fixture shared by the audio manager tests. The doubles derive
 * from the manager, channel, streamer and playback item classes, count or log the calls they get,
 * and answer from public fields that a test sets. Doubles given the same log vector record the
 * order in which the manager updates them. The fixture initialises the manager's registries but
 * leaves its heaps to InitHeaps, so a test picks the number of sub heaps and must call it before
 * allocating from the pools.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../AudioTestHooks.h"
#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Channel.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/al1/XoAL1_Streamer.h"
#include "foundation/memory/GlobalAllocation.h"

// A manager whose platform listener answers what the test says.
class TestManager : public XoAL1_AudioManager {
public:
    TestManager() : XoAL1_AudioManager("TestManager") {}
    uint32_t UpdatePlatformListener() override
    {
        ++listenerUpdates;
        // A test sets listenerResult to a nonzero value to play a failing platform listener.
        return listenerResult;
    }
    uint32_t listenerResult = 0;
    int listenerUpdates = 0;
};

// A channel over a pretend voice: it plays while `playing` says so.
class TestChannel : public XoAL1_Channel {
public:
    TestChannel(const char* name, XoAL1_AudioManager* manager, std::vector<std::string>* log = nullptr)
        : XoAL1_Channel(name, manager), m_log(log)
    {
    }
    uint32_t Update(uint32_t elapsedMs) override
    {
        // Logged before the base class runs, so the entry's place shows when the manager reached
        // this channel, not what its update did.
        if (m_log != nullptr)
            m_log->push_back("channel");
        return XoAL1_Channel::Update(elapsedMs);
    }
    uint32_t GetPlatformPlaybackStatus() override { return playing ? 1 : 0; }
    // The pretend voice holds still while paused, as the console's does.
    uint32_t Pause() override
    {
        const uint32_t result = XoAL1_Channel::Pause();
        // The flag is raised only when the base class accepted the pause with 0; a refused pause
        // leaves it as it was.
        m_PauseHardware = m_PauseHardware || result == 0;
        return result;
    }
    uint32_t Resume() override
    {
        const uint32_t result = XoAL1_Channel::Resume();
        // A resume that returns nonzero leaves the voice held; 0 releases it.
        m_PauseHardware = m_PauseHardware && result != 0;
        return result;
    }
    uint32_t SetPlatformVolumePanPosition() override
    {
        ++platformVolumeCalls;
        // The change flags are cleared here because the base class is not called. Left set, they
        // would keep marking changes that this call has already taken.
        m_VolumeChange = m_PanChange = m_PositionVelocityChange = false;
        return 0;
    }
    uint32_t SetPlatformFrequencyOffset() override
    {
        ++platformPitchCalls;
        return XoAL1_Channel::SetPlatformFrequencyOffset();
    }
    bool playing = false;
    int platformVolumeCalls = 0;
    int platformPitchCalls = 0;

private:
    std::vector<std::string>* m_log;
};

// A streamer that never stops unless told to.
class TestStreamer : public XoAL1_Streamer {
public:
    TestStreamer(const char* name, XoAL1_AudioManager* manager, std::vector<std::string>* log = nullptr)
        : XoAL1_Streamer(name, manager), m_log(log)
    {
    }
    uint32_t Update(uint32_t elapsedMs) override
    {
        if (m_log != nullptr)
            m_log->push_back("streamer");
        return XoAL1_Streamer::Update(elapsedMs);
    }
    bool CanBeReleased() override { return releasable; }
    bool releasable = true;

private:
    std::vector<std::string>* m_log;
};

// A playable object of layer 2 as far as the manager sees it.
class TestItem : public XoAL1_PlaybackItem {
public:
    TestItem(const char* name, XoAL1_AudioManager* manager, uint32_t type = Hash_XoAL2_Sounder,
             std::vector<std::string>* log = nullptr)
        : XoAL1_PlaybackItem(name, manager), m_log(log)
    {
        // The type is set after the base constructor has run, which lets one class stand for
        // different kinds of layer 2 objects.
        m_ItemTypeHash = type;
    }
    ~TestItem() override { ++s_destroyed; }
    uint32_t Update(uint32_t /*elapsedMs*/) override
    {
        if (m_log != nullptr)
            m_log->push_back("item");
        return 0;
    }
    uint32_t Start() override { return 0; }
    uint32_t Stop() override
    {
        ++stops;
        return 0;
    }
    uint32_t Pause() override
    {
        ++pauses;
        return 0;
    }
    uint32_t Resume() override
    {
        ++resumes;
        return 0;
    }
    XoAL1_PlaybackItem* Duplicate(uint16_t count) override
    {
        // Keeps the count asked for and returns whatever the test put in copy, null by default,
        // which plays a failed duplication. The item does not own copy and never deletes it.
        duplicates.push_back(count);
        return copy;
    }
    uint32_t InstanceChildren() override { return instanceChildren; }
    bool IsStreamPreBuffered() const override { return preBuffered; }
    uint32_t SetPlatformVolumePanPosition() override
    {
        ++platformVolumeCalls;
        m_VolumeChange = m_PanChange = m_PositionVelocityChange = false;
        return 0;
    }
    uint32_t SetPlatformFrequencyOffset() override
    {
        ++platformPitchCalls;
        // Cleared by hand, as this override does not pass the call on to the base class.
        m_FrequencyOffsetChange = false;
        return 0;
    }

    int stops = 0;
    int pauses = 0;
    int resumes = 0;
    int platformVolumeCalls = 0;
    int platformPitchCalls = 0;
    bool preBuffered = false;
    uint32_t instanceChildren = 1;
    XoAL1_PlaybackItem* copy = nullptr;
    std::vector<uint16_t> duplicates;
    // Shared by all items and not reset by the fixture, so a test must set it to zero just before
    // the step whose destructions it counts.
    static inline int s_destroyed = 0;

private:
    std::vector<std::string>* m_log;
};

// A manager with every registry, its heaps over game-heap memory, and the
// library's messages recorded.
class AudioManagerFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kDataSize = 64 * 1024;
    static constexpr uint32_t kSRAMSize = 64 * 1024;

    AudioManagerFixture()
        : m_data(static_cast<uint8_t*>(mem::memalign(64, kDataSize))),
          m_sram(static_cast<uint8_t*>(mem::memalign(64, kSRAMSize)))
    {
        // Both buffers start zeroed, so a test does not depend on what the memory held before.
        std::memset(m_data, 0, kDataSize);
        std::memset(m_sram, 0, kSRAMSize);
        const XoAL1_AudioManager_Init capacities = {16, 4, 8, 8, 4, 8, 8, 8, 4, 4, 4};
        m_manager.Init(&capacities);
    }
    ~AudioManagerFixture() override
    {
        // The heap manager is static and outlives the fixture. It is reset before the buffers are
        // freed, so that its heaps do not go on pointing into them.
        XoAL0_HeapManager::Init(0);
        mem::free(m_data);
        mem::free(m_sram);
    }

    uint32_t InitHeaps(uint8_t subHeaps = 2) { return m_manager.InitHeap(m_data, kDataSize, m_sram, kSRAMSize, subHeaps); }

    // Members are built in this order, so the hooks are in place before m_manager is constructed
    // and are still there when it is destroyed.
    AudioTestHooks m_hooks;
    uint8_t* m_data;
    uint8_t* m_sram;
    TestManager m_manager;
};
