#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../al1/AudioManagerFixture.h"
#include "audio/al0/XoAL0_Error.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al2/XoAL2_Noise.h"

// A pretend voice that counts its starts.
class CountingChannel : public TestChannel {
public:
    using TestChannel::TestChannel;
    uint32_t Start() override
    {
        ++starts;
        return TestChannel::Start();
    }
    int starts = 0;
};

// A streamer that plays from its start until it is stopped, and whose
// release answers what the test says.
class PlayableStreamer : public TestStreamer {
public:
    using TestStreamer::TestStreamer;
    uint32_t Start() override
    {
        ++starts;
        m_Status = XoAL1_StreamerStatus_Started;
        return XoAL1_Streamer::Start();
    }
    uint32_t Stop() override
    {
        m_Status = XoAL1_StreamerStatus_Stopped;
        return XoAL1_Streamer::Stop();
    }
    uint32_t Release() override
    {
        if (releaseResult == XoAL0_Error_NoError)
            m_Status = XoAL1_StreamerStatus_Allocated;
        return releaseResult;
    }
    uint32_t releaseResult = XoAL0_Error_NoError;
    int starts = 0;
};

// A member for the groups' rules: it plays from its start until it is
// stopped or the test ends it, and logs its starts by number.
class TestNoise : public XoAL2_Noise {
public:
    TestNoise(int id, XoAL1_AudioManager* manager, std::vector<int>* log)
        : XoAL2_Noise(("noise" + std::to_string(id)).c_str(), manager), m_id(id), m_log(log)
    {
    }
    uint32_t Start() override
    {
        XoAL2_Noise::Start();
        playing = startResult == 0;
        m_log->push_back(m_id);
        return startResult;
    }
    uint32_t Stop() override
    {
        playing = false;
        return XoAL2_Noise::Stop();
    }
    bool IsPlaying() const override { return playing; }
    bool IsStreamPreBuffered() const override { return preBuffered; }
    // A pre-buffered stream lets go when resumed.
    uint32_t Resume() override
    {
        ++resumes;
        preBuffered = false;
        return XoAL2_Noise::Resume();
    }
    XoAL1_PlaybackItem* Duplicate(uint16_t /*index*/) override { return nullptr; }
    uint32_t InstanceChildren() override { return 1; }

    bool playing = false;
    bool preBuffered = false;
    int resumes = 0;
    uint32_t startResult = 0;

private:
    int m_id;
    std::vector<int>* m_log;
};

// The manager with its heaps, four pretend channels, one streamer, a
// mono sample and a stream, and the library's generator seeded.
class PlayableFixture : public AudioManagerFixture {
protected:
    PlayableFixture()
    {
        InitHeaps();
        for (int i = 0; i < 4; ++i) {
            channels.push_back(std::make_unique<CountingChannel>(("channel" + std::to_string(i)).c_str(), &m_manager));
            m_manager.AddChannel(channels.back().get());
        }
        m_manager.AddStreamer(&streamer);
        sample.m_DataBuffer = samples;
        sample.m_DataSize = sizeof(samples);
        stream.m_DataBuffer = samples;
        stream.m_DataSize = sizeof(samples);
        stream.m_Streaming = true;
        Xo_srand(7);
    }

    // Runs the manager's frame: channels and streamers, then the update items.
    void Frame(uint32_t ms = 16) { m_manager.Update(ms); }

    std::vector<std::unique_ptr<CountingChannel>> channels;
    PlayableStreamer streamer{"streamer", &m_manager};
    uint8_t samples[64] = {};
    XoAL1_ChannelData sample{"sample"};
    XoAL1_ChannelData stream{"stream"};
};
