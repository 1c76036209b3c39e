#pragma once

#include <cstdint>

#include "audio/al1/XoAL1_Channel.h"
#include "platform/audio/AX.h"

// A channel on one voice of the console's mixer: the voice is acquired when
// data is assigned and freed on release (or when the mixer drops it for a
// voice of higher priority); the channel prepares it for DSP-ADPCM data,
// turns level, pan and 3D position into its gains (front, surround, reverb
// sends and remote speakers) and keeps its pitch.
class XoAL1_Channel_Wii : public XoAL1_Channel {
public:
    XoAL1_Channel_Wii(const char* name, XoAL1_AudioManager* manager);
    // Gives a held voice back to the mixer.
    ~XoAL1_Channel_Wii() override;

    void Reset() override;
    uint32_t Assign(XoAL1_ChannelData* data, XoAL1_ChannelType type) override;
    uint32_t Release() override;
    uint32_t Start() override;
    uint32_t Stop() override;
    uint32_t Pause() override;
    uint32_t Resume() override;
    uint32_t Update(uint32_t elapsedMs) override;
    uint32_t GetPlatformPlaybackPosition() override;
    uint32_t GetPlatformPlaybackStatus() override;
    int32_t GetControllerIndex() const override { return m_wiiMoteIndex; }
    void SetControllerIndex(int32_t remote) override { m_wiiMoteIndex = remote; }
    uint32_t SetPlatformFrequencyOffset() override;
    uint32_t SetPlatformPosition() override { return ApplyGains(); }
    uint32_t SetPlatformPan() override { return ApplyGains(); }
    uint32_t SetPlatformVolumePanPosition() override { return ApplyGains(); }
    uint32_t SetPlatformVolume() override { return ApplyGains(); }

    // The streamer's controls of a voice playing a ring of blocks: where the
    // data ends (nibbles past the ring's start), the end of the whole 64-KB
    // ring, and the predictor/scale the loop returns to. 1 without a voice.
    uint32_t SetEndMarker(uint32_t offset);
    // As SetEndMarker, but the voice stops after that nibble instead of
    // jumping back: the end of a stream.
    uint32_t SetFinalEndMarker(uint32_t offset);
    uint32_t ResetEndMarker();
    uint32_t SetADPCMLoop(uint16_t predScale);

    // Sets the voice up for the DSP-ADPCM data that `header` leads: 1 for a
    // null argument, a header whose addresses pass its nibbles, or data that
    // passes the channel data's buffer.
    uint32_t PrepareVoiceADPCM(const uint8_t* header, AXVPB* voice);
    // Recomputes the gains from level, pan and position and hands them to
    // the voice.
    uint32_t WiiCalcAndSetVolume();

    // The mixer dropped the voice.
    static void AXVoiceCallback(AXVPB* voice);

    const AXVPB* GetVoice() const { return m_Voice; }
    float GetVolL() const { return m_VolL; }
    float GetVolR() const { return m_VolR; }
    float GetVolRL() const { return m_VolRL; }
    float GetVolRR() const { return m_VolRR; }
    const AXPBMIX& GetVolumeMix() const { return m_VolumeMix; }

private:
    uint32_t ApplyGains();
    void SetReverbSends();
    uint32_t DataNibbleBase() const;

    float m_VolL = 0.0f;
    float m_VolR = 0.0f;
    float m_VolRL = 0.0f;
    float m_VolRR = 0.0f;
    AXVPB* m_Voice = nullptr;
    AXPBVE m_VolumeEnvelope{};
    AXPBMIX m_VolumeMix{};
    AXPBRMTMIX m_RemoteMix{};
    int32_t m_wiiMoteIndex = -1;
    int32_t m_wiiMoteIndexTracking = -1;
    bool m_Paused = false;
};
