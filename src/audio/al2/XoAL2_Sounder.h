#pragma once

#include <cstdint>

#include "audio/al2/XoAL2_Noise.h"

class XoAL1_Channel;
class XoAL1_Streamer;

// Bits of the random mask, by these indices.
enum XoAL2_Sounder_RandomParamType : int32_t {
    XoAL2_Sounder_RandomParamType_Attenuation = 0,
    XoAL2_Sounder_RandomParamType_FrequencyOffset = 1,
    XoAL2_Sounder_RandomParamType_Pan = 2,
    XoAL2_Sounder_RandomParamType_Delay = 3, // stored; the sounder applies no delay
    XoAL2_Sounder_RandomParamType_MAX = 4,
};

enum XoAL2_Sounder_PreAlloc : int32_t {
    XoAL2_Sounder_PreAlloc_NotAllocated = 0,
    XoAL2_Sounder_PreAlloc_ChannelAllocated = 1,
    XoAL2_Sounder_PreAlloc_StreamAllocated = 2,
};

// The ranges each start may draw its values from.
struct LocalData_Sounder {
    uint16_t m_RandAttenuationMin = kXoSilentLevel;
    uint16_t m_RandAttenuationMax = 0;
    float m_RandFreqMin = 0.01f;
    float m_RandFreqMax = 2.0f;
    float m_RandPanMin = -1.0f;
    float m_RandPanMax = 1.0f;
    float m_RandDelayMin = 0.0f;
    float m_RandDelayMax = 0.0f;
    uint32_t m_RandomMask = 0;
};

// The noise that plays one piece of channel data: each start borrows a
// channel (sample data) or a streamer (streamed data) from the manager and
// gives it back when the sound ends.
class XoAL2_Sounder : public XoAL2_Noise {
public:
    XoAL2_Sounder(const char* name, XoAL1_AudioManager* manager);
    XoAL2_Sounder(uint32_t hash, XoAL1_AudioManager* manager);
    // Gives back what it still holds, so no channel or streamer keeps
    // answering to a sounder that is gone.
    ~XoAL2_Sounder() override;

    // The noise's update while something is held (or location control
    // waits), then the end of the sample or stream, and an owed streamer
    // release.
    uint32_t Update(uint32_t elapsedMs) override;
    // 1 without data, without a free channel or streamer, or when the
    // assignment or the channel's start fails; the sounder then holds nothing.
    uint32_t Start() override;
    uint32_t Stop() override;
    uint32_t Pause() override;
    uint32_t Resume() override;
    // Registered under the hash of "<root hash>:<index>"; null when that
    // name exists already or there is no memory.
    XoAL1_PlaybackItem* Duplicate(uint16_t index) override;
    uint32_t InstanceChildren() override { return 1; }
    uint32_t Trigger() override;
    bool IsPlaying() const override;
    bool IsStreamPreBuffered() const override;
    uint32_t SetLoop(bool loop) override; // 1 while the channel plays
    uint32_t SetVolume(uint16_t level) override;
    uint32_t SetFrequencyOffset(float factor) override;
    // Moves below 0.5 (summed over the axes) are dropped; 1 for a 2D or
    // direct channel.
    uint32_t SetPosition(const XoVector3& position, const XoVector3& velocity) override;
    uint32_t SetPan(float pan) override; // 1 for stereo data, 3D or direct
    uint32_t SetMute(bool mute) override;
    uint32_t SetMinMaxDistance(float minimum, float maximum) override;
    // 1 when a held channel has another type: it must be restarted.
    virtual uint32_t SetChannelType(XoAL1_ChannelType type);

    void SetRandomAttenuation(uint16_t minimum, uint16_t maximum);
    void SetRandomFrequencyOffset(float minimum, float maximum);
    void SetRandomPan(float minimum, float maximum);
    void SetRandomDelay(float minimum, float maximum);
    void SetRandomMask(uint32_t mask) { m_LocalData_Sounder.m_RandomMask = mask; }

    // The manager took the channel back for someone else.
    static void ChannelCallback(void* context);

    const LocalData_Sounder& GetRandomData() const { return m_LocalData_Sounder; }
    XoAL1_Channel* GetChannel() const { return m_Channel; }
    XoAL1_Streamer* GetStreamer() const { return m_Streamer; }
    XoAL2_Sounder_PreAlloc GetPreAllocated() const { return m_PreAllocated; }
    bool IsStreamerReleaseOwed() const { return m_ReleaseStreamerOnUpdate; }

private:
    struct StartValues {
        float frequency;
        uint16_t volume;
        float pan;
    };

    // Update's work for a sounder that holds something or waits for range;
    // out of line, so that the others' update stays a few instructions.
    [[gnu::noinline]] uint32_t UpdateHeld(uint32_t elapsedMs);
    StartValues DrawStartValues() const;
    uint32_t AllocateStreamer();
    uint32_t AllocateChannel();
    uint32_t StartStreamer(const StartValues& values);
    uint32_t StartChannel(const StartValues& values);
    // Stream release: 0 done, 1 failed, 2 refused for now (owed).
    uint32_t ReleaseStreamer();
    void GiveBackChannel();

    LocalData_Sounder m_LocalData_Sounder;
    XoAL1_Channel* m_Channel = nullptr;
    XoAL1_Streamer* m_Streamer = nullptr;
    XoAL2_Sounder_PreAlloc m_PreAllocated = XoAL2_Sounder_PreAlloc_NotAllocated;
    bool m_ReleaseStreamerOnUpdate = false;
};
