#include "audio/al2/XoAL2_Noise.h"

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"

namespace {

// Moves smaller than this (summed over the axes) are not passed on.
constexpr float kPositionThreshold = 0.5f;

} // namespace

XoAL2_Noise::XoAL2_Noise(const char* name, XoAL1_AudioManager* manager) : XoAL1_PlaybackItem(name, manager)
{
    m_ItemTypeHash = Hash_XoAL2_Noise;
}

XoAL2_Noise::XoAL2_Noise(uint32_t hash, XoAL1_AudioManager* manager) : XoAL1_PlaybackItem(hash, manager)
{
    m_ItemTypeHash = Hash_XoAL2_Noise;
}

uint32_t XoAL2_Noise::Update(uint32_t elapsedMs)
{
    if (m_LocalData_Noise.m_LocalStatus == XoAL2_Noise_Status_Started && m_LocalData_Noise.m_TimerEnable) {
        m_TimerElapsed += static_cast<float>(elapsedMs);
        if (m_TimerElapsed >= static_cast<float>(m_LocalData_Noise.m_TimerInterval)) {
            Trigger();
            m_TimerElapsed = 0.0f;
        }
    }
    if (m_LocalData_Noise.m_LocationControlEnable && m_LocalData_Noise.m_LocationControlNoiseStarted)
        UpdateLocationControl();
    return 0;
}

void XoAL2_Noise::UpdateLocationControl()
{
    LocalData_PlayBackItem& d = m_LocalData_PlaybackItem;
    const XoVector3& listener = m_AudioManager->GetListenerPosition();
    const XoVector3 offset{d.m_Position.x - listener.x, d.m_Position.y - listener.y, d.m_Position.z - listener.z};
    const float distanceSquared = Dot(offset, offset);
    const float rangeSquared = d.m_MaxDistance * d.m_MaxDistance;
    if (m_LocalData_Noise.m_LocalStatus == XoAL2_Noise_Status_Started) {
        if (distanceSquared > rangeSquared) {
            Stop();
            // Still wanted: the sound comes back when the listener does.
            m_LocalData_Noise.m_LocationControlNoiseStarted = true;
        }
    } else if (distanceSquared < rangeSquared) {
        Start();
    }
    d.m_LastDistanceSqrd = d.m_CurrentDistanceSqrd;
    d.m_CurrentDistanceSqrd = distanceSquared;
}

uint32_t XoAL2_Noise::Start()
{
    m_LocalData_Noise.m_LocalStatus = XoAL2_Noise_Status_Started;
    m_LocalData_Noise.m_LocationControlNoiseStarted = true;
    return 0;
}

uint32_t XoAL2_Noise::Stop()
{
    if (m_LocalData_Noise.m_LocalStatus != XoAL2_Noise_Status_Started &&
        m_LocalData_Noise.m_LocalStatus != XoAL2_Noise_Status_Paused)
        return 1;
    m_LocalData_Noise.m_LocationControlNoiseStarted = false;
    m_LocalData_Noise.m_LocalStatus = XoAL2_Noise_Status_Stopped;
    return 0;
}

uint32_t XoAL2_Noise::Pause()
{
    if (m_LocalData_Noise.m_LocalStatus != XoAL2_Noise_Status_Started)
        return 1;
    m_LocalData_Noise.m_LocationControlNoiseStarted = false;
    m_LocalData_Noise.m_LocalStatus = XoAL2_Noise_Status_Paused;
    return 0;
}

uint32_t XoAL2_Noise::Resume()
{
    if (m_LocalData_Noise.m_LocalStatus != XoAL2_Noise_Status_Paused)
        return 1;
    m_LocalData_Noise.m_LocationControlNoiseStarted = true;
    m_LocalData_Noise.m_LocalStatus = XoAL2_Noise_Status_Started;
    return 0;
}

uint32_t XoAL2_Noise::CB_ChannelStopped(XoAL1_Channel* channel)
{
    XoAL1_PlaybackItem::CB_ChannelStopped(channel);
    return Stop();
}

uint32_t XoAL2_Noise::SetLoop(bool loop)
{
    m_LocalData_Noise.m_Loop = loop;
    return 0;
}

uint32_t XoAL2_Noise::GetParameter(uint32_t index, float& value) const
{
    if (index >= kParameterCount)
        return 1;
    value = m_Parameter[index];
    return 0;
}

uint32_t XoAL2_Noise::SetParameter(uint32_t index, float value)
{
    if (index >= kParameterCount)
        return 1;
    m_Parameter[index] = value;
    return 0;
}

uint32_t XoAL2_Noise::Mirror(bool x, bool y, bool z)
{
    if (!x && !y && !z)
        return 0;
    XoVector3 position = GetPosition();
    if (x)
        position.x = -position.x;
    if (y)
        position.y = -position.y;
    if (z)
        position.z = -position.z;
    return SetPosition(position, GetVelocity());
}

uint32_t XoAL2_Noise::EnableLocationControl(bool enable)
{
    const XoAL1_ChannelType type = GetType();
    if (type != XoAL1_ChannelType_3D && type != XoAL1_ChannelType_2DDistance)
        return 1;
    m_LocalData_Noise.m_LocationControlEnable = enable;
    if (enable) {
        m_LocalData_Noise.m_LocationControlNoiseStarted = true;
        // A stopped noise now waits for range, which its update watches.
        WakeForUpdates();
    }
    return 0;
}

uint32_t XoAL2_Noise::SetUseWiimote(int32_t remote)
{
    m_useWiiMote = remote;
    return 0;
}

void XoAL2_Noise::CopyNoiseInto(XoAL2_Noise& copy) const
{
    copy.m_LocalData_Noise = m_LocalData_Noise;
    copy.m_LocalData_Noise.m_LocalStatus = XoAL2_Noise_Status_Stopped;
    copy.m_LocalData_Noise.m_LocationControlNoiseStarted = false;
    copy.m_LocalData_PlaybackItem = m_LocalData_PlaybackItem;
    NoteGroupChange(); // the copy's group
}

bool XoAL2_Noise::ClaimInstanceName(uint16_t index, const char* taken, uint32_t& hash) const
{
    const XoAL1_PlaybackItem* root = GetInstancingParent() != nullptr ? GetInstancingParent() : this;
    char name[24];
    Xo_sprintf(name, "%08X:%d", root->GetHash(), index);
    hash = XoAL0_Hash_String(name);
    if (m_AudioManager->GetUpdateItem(hash) == nullptr)
        return true;
    XoOutput("%s", taken);
    return false;
}

bool XoAL2_Noise::IsSmallMove(const XoVector3& position) const
{
    const XoVector3& old = GetPosition();
    return Xo_fabsf(position.x - old.x) + Xo_fabsf(position.y - old.y) + Xo_fabsf(position.z - old.z) <
           kPositionThreshold;
}

int32_t XoAL2_Noise::DrawDebug(int32_t x, int32_t y)
{
    int32_t lines = XoAL1_PlaybackItem::DrawDebug(x, y);
    const LocalData_Noise& n = m_LocalData_Noise;
    const char* status = n.m_LocalStatus == XoAL2_Noise_Status_Paused    ? "Status: Paused"
                         : n.m_LocalStatus == XoAL2_Noise_Status_Stopped ? "Status: Stopped"
                                                                         : "Status: Started";
    XoOutputXY(x, y + lines, "%s", status);
    XoOutputXY(x + 17, y + lines, "Loop:%i LocCont:%i LocSta:%i Tim:%i TI:%06i", n.m_Loop ? 1 : 0,
               n.m_LocationControlEnable ? 1 : 0, n.m_LocationControlNoiseStarted ? 1 : 0, n.m_TimerEnable ? 1 : 0,
               static_cast<int32_t>(n.m_TimerInterval));
    return lines + 1;
}
