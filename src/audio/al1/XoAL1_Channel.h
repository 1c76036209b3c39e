#pragma once

#include <cstdint>

#include "audio/al1/XoAL1_PlaybackItem.h"

enum XoAL1_ChannelStatus : int8_t {
    XoAL1_ChannelStatus_Free = 0,
    XoAL1_ChannelStatus_Allocated = 1,
    XoAL1_ChannelStatus_Stopped = 2,
    XoAL1_ChannelStatus_Starting = 3,
    XoAL1_ChannelStatus_Started = 4,
    XoAL1_ChannelStatus_Stopping = 5,
    XoAL1_ChannelStatus_Paused = 6,
};

// What the channel asked of the platform, and what the platform confirmed.
enum XoAL1_ChannelHardware : int8_t {
    XoAL1_ChannelHardware_Idle = 0,
    XoAL1_ChannelHardware_StartRequested = 1,
    XoAL1_ChannelHardware_Running = 2,
    XoAL1_ChannelHardware_StopRequested = 3,
    XoAL1_ChannelHardware_PauseRequested = 4,
    XoAL1_ChannelHardware_Paused = 5,
    XoAL1_ChannelHardware_RestartRequested = 6,
};

// One playing sample: the state machine every platform shares. A platform
// binds it to a voice through the GetPlatform* reads and the SetPlatform*
// writes.
//
//   Free -Allocate-> Allocated -Assign-> (data) -Start-> Starting
//   -(voice runs)-> Started -(Stop, or the voice ends)-> Stopped
//   -Release-> Allocated -Deallocate-> Free;   Pause <-> Resume.
class XoAL1_Channel : public XoAL1_PlaybackItem {
public:
    XoAL1_Channel(const char* name, XoAL1_AudioManager* manager);

    virtual void Reset();
    virtual uint32_t SetLoop(bool loop);
    virtual uint32_t GetPlaybackPosition() const { return m_PlaybackPosition; }
    virtual int32_t GetControllerIndex() const { return -1; }
    virtual void SetControllerIndex(int32_t /*remote*/) {}
    virtual uint32_t Allocate();
    virtual uint32_t Deallocate();
    virtual uint32_t Assign(XoAL1_ChannelData* data, XoAL1_ChannelType type);
    virtual uint32_t Release();
    // Bytes into the data the voice has reached, whether it runs, whether it
    // is held paused.
    virtual uint32_t GetPlatformPlaybackPosition() { return 0; }
    virtual uint32_t GetPlatformPlaybackStatus() { return 0; }
    virtual bool GetPlatformPauseStatus() const { return m_PauseHardware; }

    uint32_t Update(uint32_t elapsedMs) override;
    uint32_t Start() override;
    uint32_t Stop() override;
    uint32_t Pause() override;
    uint32_t Resume() override;
    XoAL1_PlaybackItem* Duplicate(uint16_t /*instanceCount*/) override { return nullptr; }
    uint32_t InstanceChildren() override { return 1; }
    uint32_t SetPlatformVolume() override;
    uint32_t SetPlatformFrequencyOffset() override;

    XoAL1_ChannelStatus GetStatus() const { return m_Status; }
    XoAL1_ChannelHardware GetStatusHardware() const { return m_StatusHardware; }
    bool GetLoop() const { return m_Loop; }
    const uint8_t* GetDataPtr() const;

    static bool m_ShowChannelDebug;

protected:
    // The base platform setters' check: 1 without data or outside Stopped .. Paused.
    uint32_t CheckPlatformSetter(bool& changeFlag);

    XoAL1_ChannelStatus m_Status = XoAL1_ChannelStatus_Free;
    XoAL1_ChannelHardware m_StatusHardware = XoAL1_ChannelHardware_Idle;
    bool m_Loop = false;
    bool m_PauseHardware = false;
    uint32_t m_PlaybackPosition = 0;
};
