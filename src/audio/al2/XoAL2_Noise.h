#pragma once

#include <cstdint>

#include "audio/al1/XoAL1_PlaybackItem.h"

enum XoAL2_Noise_Status : int32_t {
    XoAL2_Noise_Status_Stopped = 0,
    XoAL2_Noise_Status_Started = 1,
    XoAL2_Noise_Status_Paused = 2,
};

// The part of a noise's state that copies take over.
struct LocalData_Noise {
    uint32_t m_TimerInterval = 1000; // ms
    XoAL2_Noise_Status m_LocalStatus = XoAL2_Noise_Status_Stopped;
    bool m_Loop = false;
    bool m_TimerEnable = false;
    bool m_LocationControlEnable = false;
    // The owner wants the sound running while it is in range.
    bool m_LocationControlNoiseStarted = false;
};

// Everything the game can play by event name: a playback item with a play
// status, a repeat timer, distance-driven start and stop ("location
// control"), eight free parameters and a remote-speaker choice.
class XoAL2_Noise : public XoAL1_PlaybackItem {
public:
    static constexpr uint32_t kParameterCount = 8;

    XoAL2_Noise(const char* name, XoAL1_AudioManager* manager);
    XoAL2_Noise(uint32_t hash, XoAL1_AudioManager* manager);

    // The repeat timer (Trigger every interval while started), then
    // location control.
    uint32_t Update(uint32_t elapsedMs) override;
    int32_t DrawDebug(int32_t x, int32_t y) override;
    uint32_t Start() override;
    uint32_t Stop() override;   // 1 unless started or paused
    uint32_t Pause() override;  // 1 unless started
    uint32_t Resume() override; // 1 unless paused
    uint32_t CB_ChannelStopped(XoAL1_Channel* channel) override;
    XoAL2_Noise* AsNoise() override { return this; }

    virtual uint32_t Trigger() { return 0; }
    virtual bool IsPlaying() const { return false; }
    virtual uint32_t SetLoop(bool loop);
    virtual uint32_t GetParameter(uint32_t index, float& value) const; // 1 above 7
    virtual uint32_t SetParameter(uint32_t index, float value);        // 1 above 7
    // Negates the chosen components of the position (velocity kept).
    virtual uint32_t Mirror(bool x, bool y, bool z);
    // Only 3D and 2DDistance noises have a distance to control by (else 1);
    // switching on also wants the sound.
    virtual uint32_t EnableLocationControl(bool enable);
    // The remote speaker the next start plays on; -1 none.
    virtual uint32_t SetUseWiimote(int32_t remote);

    void SetTimerInterval(uint32_t ms) { m_LocalData_Noise.m_TimerInterval = ms; }
    void EnableTimer(bool enable) { m_LocalData_Noise.m_TimerEnable = enable; }
    void SetPreBufferStreamer(bool preBuffer) { m_PreBufferStreamer = preBuffer; }

    XoAL2_Noise_Status GetStatus() const { return m_LocalData_Noise.m_LocalStatus; }
    bool GetLoop() const { return m_LocalData_Noise.m_Loop; }
    bool IsTimerEnabled() const { return m_LocalData_Noise.m_TimerEnable; }
    uint32_t GetTimerInterval() const { return m_LocalData_Noise.m_TimerInterval; }
    bool IsLocationControlEnabled() const { return m_LocalData_Noise.m_LocationControlEnable; }
    bool IsLocationControlWanted() const { return m_LocalData_Noise.m_LocationControlNoiseStarted; }
    int32_t GetUseWiimote() const { return m_useWiiMote; }
    bool GetPreBufferStreamer() const { return m_PreBufferStreamer; }

protected:
    // A copy made by instancing takes the noise and playback blocks over,
    // but starts stopped: it holds nothing yet.
    void CopyNoiseInto(XoAL2_Noise& copy) const;
    // The name hash of a copy made by instancing, "<root hash>:<index>" (the
    // root being the item instancing started from), in `hash`; false, with
    // `taken` printed, when an update item has that name already.
    bool ClaimInstanceName(uint16_t index, const char* taken, uint32_t& hash) const;
    // Moves below 0.5, summed over the axes, are not worth passing on.
    bool IsSmallMove(const XoVector3& position) const;
    // Location control waits for the listener to come back in range.
    bool IsWaitingForRange() const
    {
        return m_LocalData_Noise.m_LocationControlEnable && m_LocalData_Noise.m_LocationControlNoiseStarted &&
               m_LocalData_Noise.m_LocalStatus != XoAL2_Noise_Status_Started;
    }

    LocalData_Noise m_LocalData_Noise;
    float m_TimerElapsed = 0.0f; // ms
    float m_Parameter[kParameterCount] = {};
    bool m_PreBufferStreamer = false;
    int32_t m_useWiiMote = -1;

private:
    void UpdateLocationControl();
};
