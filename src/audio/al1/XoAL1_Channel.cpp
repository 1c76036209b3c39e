/*
 * Drives a channel through its statuses with two fields: m_Status is what callers are checked
 * against, and m_StatusHardware records what was asked of the voice. Start, Stop, Pause and Resume
 * write both at once; Update then polls the platform reads to confirm a start or pause and to
 * notice a voice that ended by itself. Calls are expected in the order Allocate, Assign, Start,
 * Stop, Release, Deallocate. The data pointer set by Assign is kept through Stop, so a stopped
 * channel can be started again, and is cleared by Release.
 */
#include "audio/al1/XoAL1_Channel.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Error.h"
#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_ChannelData.h"

bool XoAL1_Channel::m_ShowChannelDebug = false;

XoAL1_Channel::XoAL1_Channel(const char* name, XoAL1_AudioManager* manager) : XoAL1_PlaybackItem(name, manager)
{
    m_ItemTypeHash = Hash_XoAL1_Channel;
}

void XoAL1_Channel::Reset()
{
    m_Status = XoAL1_ChannelStatus_Free;
    m_StatusHardware = XoAL1_ChannelHardware_Idle;
    m_LocalData_PlaybackItem.m_Data = nullptr;
    m_PlaybackPosition = 0;
    m_Loop = false;
    m_PauseHardware = false;
}

uint32_t XoAL1_Channel::SetLoop(bool loop)
{
    // The comparison relies on the enum's order: Free, Allocated and Stopped are 0 to 2, so
    // Starting (3) and above refuse the change.
    if (m_Status > XoAL1_ChannelStatus_Stopped)
        return XoAL0_Error_CanNotChangeToLoopedWhileChannelIsPlaying;
    m_Loop = loop;
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Channel::Allocate()
{
    if (m_Status != XoAL1_ChannelStatus_Free)
        return XoAL0_Error_ChannelIsNotFree;
    m_Status = XoAL1_ChannelStatus_Allocated;
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Channel::Deallocate()
{
    if (m_Status == XoAL1_ChannelStatus_Free)
        return XoAL0_Error_ChannelIsAlreadyDeallocated;
    if (m_Status != XoAL1_ChannelStatus_Allocated)
        return XoAL0_Error_ChannelIsNotReleased;
    m_Status = XoAL1_ChannelStatus_Free;
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Channel::Assign(XoAL1_ChannelData* data, XoAL1_ChannelType type)
{
    if (data == nullptr || data->m_DataBuffer == nullptr)
        return XoAL0_Error_ChannelDataIsNotAllocated;
    if (data->m_DataSize == 0)
        return XoAL0_Error_ChannelDataIsZeroLength;
    if (m_Status == XoAL1_ChannelStatus_Free)
        return XoAL0_Error_ChannelIsNotAllocated;
    // Assign leaves the status at Allocated, since only Start moves it on; Stopped or a later
    // status still belongs to the earlier data. The pointer is stored as it is, so the data must
    // outlive the channel's use of it.
    if (m_Status != XoAL1_ChannelStatus_Allocated)
        return XoAL0_Error_ChannelIsAlreadyAssigned;
    m_LocalData_PlaybackItem.m_Data = data;
    m_LocalData_PlaybackItem.m_Type = type;
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Channel::Release()
{
    if (m_Status == XoAL1_ChannelStatus_Allocated)
        return XoAL0_Error_ChannelIsAlreadyReleased;
    // Only Stopped passes, so a playing or paused channel must be stopped before its data pointer
    // is dropped.
    if (m_Status != XoAL1_ChannelStatus_Stopped)
        return XoAL0_Error_ChannelIsNotReadyToBeReleased;
    m_LocalData_PlaybackItem.m_Data = nullptr;
    m_Status = XoAL1_ChannelStatus_Allocated;
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Channel::Start()
{
    m_Status = XoAL1_ChannelStatus_Starting;
    m_StatusHardware = XoAL1_ChannelHardware_StartRequested;
    // A flag left from an earlier pause would keep Update from seeing the voice end, as that
    // branch needs both playing and paused to be false.
    m_PauseHardware = false;
    InitDoppler();
    if (m_LocalData_PlaybackItem.m_Data == nullptr)
        return XoAL0_Error_AnError;
    UpdateGroupVolumes();
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Channel::Stop()
{
    m_Status = XoAL1_ChannelStatus_Stopped;
    m_StatusHardware = XoAL1_ChannelHardware_StopRequested;
    return XoAL0_Error_NoError;
}

uint32_t XoAL1_Channel::Pause()
{
    switch (m_Status) {
    case XoAL1_ChannelStatus_Allocated:
        return XoAL0_Error_ChannelIsNotPlaying;
    case XoAL1_ChannelStatus_Stopped:
        return XoAL0_Error_ChannelIsStopped;
    case XoAL1_ChannelStatus_Paused:
        return XoAL0_Error_ChannelIsAlreadyPaused;
    default:
        // The status shows Paused at once, while m_StatusHardware waits for Update to see the
        // platform's pause flag.
        m_Status = XoAL1_ChannelStatus_Paused;
        m_StatusHardware = XoAL1_ChannelHardware_PauseRequested;
        return XoAL0_Error_NoError;
    }
}

uint32_t XoAL1_Channel::Resume()
{
    if (m_Status != XoAL1_ChannelStatus_Paused)
        return XoAL0_Error_ChannelIsNotPaused;
    m_Status = XoAL1_ChannelStatus_Started;
    // There is no request state for resuming: with Running set, an Update that finds the voice
    // neither playing nor paused takes it as ended, so the platform must restart the voice before
    // then.
    m_StatusHardware = XoAL1_ChannelHardware_Running;
    return XoAL0_Error_NoError;
}

const uint8_t* XoAL1_Channel::GetDataPtr() const
{
    return m_LocalData_PlaybackItem.m_Data != nullptr ? m_LocalData_PlaybackItem.m_Data->m_DataBuffer : nullptr;
}

uint32_t XoAL1_Channel::CheckPlatformSetter(bool& changeFlag)
{
    if (m_LocalData_PlaybackItem.m_Data == nullptr)
        return 1;
    // The flag is cleared even when the status then gives 1; only missing data leaves the change
    // pending.
    changeFlag = false;
    return m_Status >= XoAL1_ChannelStatus_Stopped && m_Status <= XoAL1_ChannelStatus_Paused ? 0 : 1;
}

uint32_t XoAL1_Channel::SetPlatformVolume() { return CheckPlatformSetter(m_VolumeChange); }

uint32_t XoAL1_Channel::SetPlatformFrequencyOffset() { return CheckPlatformSetter(m_FrequencyOffsetChange); }

uint32_t XoAL1_Channel::Update(uint32_t /*elapsedMs*/)
{
    if (m_Status < XoAL1_ChannelStatus_Starting)
        return 0;
    UpdateGroupVolumes();
    if (m_AudioManager->IsDopplerReset())
        InitDoppler();
    Doppler();

    GetPlatformPlaybackPosition();
    const bool playing = GetPlatformPlaybackStatus() != 0;
    const bool paused = GetPlatformPauseStatus();
    const XoAL1_ChannelHardware hardware = m_StatusHardware;
    if (playing && (hardware == XoAL1_ChannelHardware_StartRequested ||
                    hardware == XoAL1_ChannelHardware_RestartRequested)) {
        m_StatusHardware = XoAL1_ChannelHardware_Running;
        m_Status = XoAL1_ChannelStatus_Started;
    } else if (paused && hardware == XoAL1_ChannelHardware_PauseRequested) {
        m_StatusHardware = XoAL1_ChannelHardware_Paused;
        m_Status = XoAL1_ChannelStatus_Paused;
    } else if (!playing && !paused) {
        if (hardware == XoAL1_ChannelHardware_Running || hardware == XoAL1_ChannelHardware_StopRequested) {
            m_StatusHardware = XoAL1_ChannelHardware_Idle;
            m_Status = XoAL1_ChannelStatus_Stopped;
        } else if (hardware == XoAL1_ChannelHardware_StartRequested) {
            // A silent voice gets one update of grace after a start request: this update moves it
            // to Running, and if it is still silent at the next one, the branch above sets
            // Stopped.
            m_StatusHardware = XoAL1_ChannelHardware_Running;
        }
    }

    if (m_ShowChannelDebug && m_LocalData_PlaybackItem.m_Type != XoAL1_ChannelType_2D) {
        const XoVector3& p = m_LocalData_PlaybackItem.m_Position;
        XoOutput3DSphere(p.x, p.y, p.z, 0.5f, m_LocalData_PlaybackItem.m_MinDistance,
                         m_LocalData_PlaybackItem.m_MaxDistance, m_StatusHardware == XoAL1_ChannelHardware_Running, 0);
        char text[32];
        const XoAL1_ChannelData* data = m_LocalData_PlaybackItem.m_Data;
        // The text takes 5 + 2 + 8 characters and a terminator, 16 of the 32 bytes.
        Xo_sprintf(text, "DATA:0x%08X", data != nullptr ? data->GetHash() : 0u);
        XoOutput3DText(p.x, p.y, p.z, text);
    }
    return 0;
}
