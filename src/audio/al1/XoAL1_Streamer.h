/*
 * Declares the streamer that platform classes build on, with its status kept apart from its
 * pre-buffer progress. A caller allocates, assigns data, starts (pre-buffered or not), then stops,
 * releases and deallocates, in that order. The base versions hold the shared checks, which an
 * override can call before its own work.
 */
#pragma once

#include <cstdint>

#include "audio/al1/XoAL1_PlaybackItem.h"

// XoAL1_Streamer::Release lists the values it accepts, so a value added here is refused there
// until it joins that switch.
enum XoAL1_StreamerStatus : int8_t {
    XoAL1_StreamerStatus_Free = 0,
    XoAL1_StreamerStatus_Allocated = 1,
    XoAL1_StreamerStatus_Stopped = 2,
    XoAL1_StreamerStatus_Starting = 3,
    XoAL1_StreamerStatus_Started = 4,
    XoAL1_StreamerStatus_Restarting = 5,
    XoAL1_StreamerStatus_Stopping = 6,
    XoAL1_StreamerStatus_Pausing = 7,
    XoAL1_StreamerStatus_Paused = 8,
    XoAL1_StreamerStatus_Resuming = 9,
    XoAL1_StreamerStatus_Deallocating = 10,
    XoAL1_StreamerStatus_Releasing = 11,
};

enum XoAL1_StreamerPreBufferState : int8_t {
    XoAL1_StreamerPreBufferState_Inactive = 0,
    XoAL1_StreamerPreBufferState_PreBuffering = 1,
    XoAL1_StreamerPreBufferState_PreBuffered = 2, // filled, paused, waiting to be resumed
};

// A long sound played from disc through one or two channels: the state
// machine every platform shares (allocation, start, pause, pre-buffering).
class XoAL1_Streamer : public XoAL1_PlaybackItem {
public:
    XoAL1_Streamer(const char* name, XoAL1_AudioManager* manager);

    virtual void Reset();
    virtual uint32_t Allocate();
    virtual uint32_t Deallocate();
    // Needs status Allocated and streaming data; 1 otherwise.
    virtual uint32_t Assign(XoAL1_ChannelData* data, XoAL1_ChannelType type);
    virtual bool CanBeReleased() { return true; }
    virtual uint32_t Release();
    virtual uint32_t StartPreBuffered();

    uint32_t Update(uint32_t elapsedMs) override;
    uint32_t Start() override;
    uint32_t Stop() override;
    // Does nothing here, yet __PreBuffered relies on it to hold a filled stream, so a platform
    // that pre-buffers has to override it.
    uint32_t Pause() override { return 0; }
    uint32_t Resume() override;
    // A streamer is not copied: the result is null and has to be checked.
    XoAL1_PlaybackItem* Duplicate(uint16_t /*instanceCount*/) override { return nullptr; }
    uint32_t InstanceChildren() override { return 1; }
    bool IsStreamPreBuffered() const override
    {
        return m_PreBufferState == XoAL1_StreamerPreBufferState_PreBuffered;
    }

    XoAL1_StreamerStatus GetStatus() const { return m_Status; }
    void SetLoop(bool loop) { m_Loop = loop; }
    bool GetLoop() const { return m_Loop; }
    XoAL1_StreamerPreBufferState GetPreBufferState() const { return m_PreBufferState; }
    void SetStreamIndex(uint8_t index) { m_StreamIndex = index; }
    uint8_t GetStreamIndex() const { return m_StreamIndex; }

protected:
    // The stream is filled while pre-buffering: it waits, paused.
    void __PreBuffered();

    XoAL1_StreamerStatus m_Status = XoAL1_StreamerStatus_Free;
    // XoAL1_Streamer_Wii reads it when the voices start and whenever a final block is placed; a
    // change takes effect at the next such point.
    bool m_Loop = false;
    XoAL1_StreamerPreBufferState m_PreBufferState = XoAL1_StreamerPreBufferState_Inactive;
    uint8_t m_StreamIndex = 0;
};
