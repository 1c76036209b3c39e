/*
 * Keeps the platform-independent part of a streamer's life: a status that guards its use, and a
 * separate pre-buffer state. Allocate takes a Free streamer, Assign then gives it streaming data,
 * and Deallocate accepts it only in Allocated. Start, Stop and Release leave the status alone, so
 * a platform class sets Starting, Stopped or the return to Allocated itself, as XoAL1_Streamer_Wii
 * does.
 */
#include "audio/al1/XoAL1_Streamer.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Error.h"
#include "audio/al1/XoAL1_ChannelData.h"

XoAL1_Streamer::XoAL1_Streamer(const char* name, XoAL1_AudioManager* manager) : XoAL1_PlaybackItem(name, manager)
{
    m_ItemTypeHash = Hash_XoAL1_Streamer;
}

void XoAL1_Streamer::Reset()
{
    m_Status = XoAL1_StreamerStatus_Free;
    m_Loop = false;
    m_PreBufferState = XoAL1_StreamerPreBufferState_Inactive;
    m_StreamIndex = 0;
}

uint32_t XoAL1_Streamer::Allocate()
{
    if (m_Status != XoAL1_StreamerStatus_Free)
        return XoAL0_Error_StreamerIsNotFree;
    m_Status = XoAL1_StreamerStatus_Allocated;
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Streamer::Deallocate()
{
    if (m_Status == XoAL1_StreamerStatus_Free)
        return XoAL0_Error_StreamerIsAlreadyDeallocated;
    // Stopped is refused too: the platform's Release has to bring the status back to Allocated
    // first.
    if (m_Status != XoAL1_StreamerStatus_Allocated)
        return XoAL0_Error_StreamerIsNotReleased;
    m_LocalData_PlaybackItem.m_Data = nullptr;
    m_Status = XoAL1_StreamerStatus_Free;
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Streamer::Assign(XoAL1_ChannelData* data, XoAL1_ChannelType type)
{
    if (m_Status != XoAL1_StreamerStatus_Allocated || data == nullptr || !data->m_Streaming)
        return XoAL0_Error_AnError;
    m_LocalData_PlaybackItem.m_Data = data;
    m_LocalData_PlaybackItem.m_Type = type;
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Streamer::Release()
{
    // Answers whether a release may happen and changes nothing; a Started or Paused streamer is
    // refused.
    switch (m_Status) {
    case XoAL1_StreamerStatus_Allocated:
    case XoAL1_StreamerStatus_Stopped:
    case XoAL1_StreamerStatus_Restarting:
    case XoAL1_StreamerStatus_Releasing:
        return XoAL0_Error_NoError;
    default:
        return XoAL0_Error_StreamerIsNotReadyToBeReleasedYet;
    }
}

uint32_t XoAL1_Streamer::Start()
{
    m_PreBufferState = XoAL1_StreamerPreBufferState_Inactive;
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Streamer::StartPreBuffered()
{
    const uint32_t result = Start();
    // Set after Start, because Start in this class clears the pre-buffer state.
    m_PreBufferState = XoAL1_StreamerPreBufferState_PreBuffering;
    return result;
}

uint32_t XoAL1_Streamer::Stop()
{
    m_PreBufferState = XoAL1_StreamerPreBufferState_Inactive;
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Streamer::Resume()
{
    // A resume while still PreBuffering changes nothing here, so the stream still pauses once it
    // is full.
    if (m_PreBufferState == XoAL1_StreamerPreBufferState_PreBuffered)
        m_PreBufferState = XoAL1_StreamerPreBufferState_Inactive;
    return XoAL0_Error_NoError;
}

void XoAL1_Streamer::__PreBuffered()
{
    // Pause is virtual, so the platform's own pause takes effect.
    Pause();
    m_PreBufferState = XoAL1_StreamerPreBufferState_PreBuffered;
}

uint32_t XoAL1_Streamer::Update(uint32_t /*elapsedMs*/)
{
    UpdateGroupVolumes();
    return 0;
}
