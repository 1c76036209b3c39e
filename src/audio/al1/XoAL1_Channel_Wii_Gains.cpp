// A channel's mixer gains from its level, pan and 3D position.
#include <limits>

#include "audio/al0/XoAL0_Misc.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al1/XoAL1_Channel_Wii.h"
#include "platform/host/SC.h"

namespace {

constexpr float kRadiansPerDegree = 0.0174532925f;

// Mixer-control bits of the voice's sends: the surround outputs (vS left,
// vAuxCL right), the reverb sends on bus A (and bus C's right), and the
// sends this game never uses (bus B and bus C's surround).
constexpr uint32_t kSurroundLeft = 0x00000008;
constexpr uint32_t kSurroundRight = 0x04000000;
constexpr uint32_t kReverbSends = 0x08030008;
constexpr uint32_t kUnusedSends = 0x21600000;

// Constant-power pan: pan -1 (left) .. +1 (right) to left and right gains.
// Channels updated one after another often pan alike (half the time in a
// race): the last pan's pair of sines is kept.
void Pan(float pan, float& left, float& right)
{
    static float s_pan = std::numeric_limits<float>::quiet_NaN();
    static float s_left = 0.0f;
    static float s_right = 0.0f;
    if (pan != s_pan) {
        const float a = 45.0f * (1.0f + pan) * kRadiansPerDegree;
        s_left = Xo_sinf(90.0f * kRadiansPerDegree - a);
        s_right = Xo_sinf(a);
        s_pan = pan;
    }
    left = s_left;
    right = s_right;
}

// A level's linear gain. Levels are whole hundredths of a decibel up to
// silence, and the same few come back frame after frame: each one's power
// is worked out once and kept (0 marks one not yet met; no gain is 0).
float LevelGain(uint16_t level)
{
    static float s_gains[kXoSilentLevel + 1] = {};
    if (level > kXoSilentLevel)
        return Xo_ConvertdBToFloat(level);
    float& gain = s_gains[level];
    if (gain == 0.0f)
        gain = Xo_ConvertdBToFloat(level);
    return gain;
}

// 1 inside the minimum distance, 0 beyond the maximum, linear between.
float DistanceFactor(float distance, float minimum, float maximum)
{
    if (distance <= minimum)
        return 1.0f;
    if (distance >= maximum)
        return 0.0f;
    return 1.0f - (distance - minimum) / (maximum - minimum);
}

// A gain as a mixer value (0x8000 for 1.0), held to what the mixer takes.
uint16_t MixerValue(float scale, float gain)
{
    const float value = scale * gain;
    return static_cast<uint16_t>(value <= 0.0f ? 0.0f : (value >= 65535.0f ? 65535.0f : value));
}

} // namespace

uint32_t XoAL1_Channel_Wii::WiiCalcAndSetVolume()
{
    const float g = LevelGain(GetCumulativeVolume());
    const bool mono = SCGetSoundMode() == kSCSoundMono;
    m_VolL = m_VolR = m_VolRL = m_VolRR = 0.0f;
    float total = 0.0f;
    const XoAL1_ChannelType type = GetType();
    if (type == XoAL1_ChannelType_2D || type == XoAL1_ChannelType_2DDistance) {
        float left = 0.0f;
        float right = 0.0f;
        Pan(GetPan(), left, right);
        total = g;
        if (type == XoAL1_ChannelType_2DDistance) {
            const XoVector3& p = GetPosition();
            const XoVector3& l = m_AudioManager->GetListenerPosition();
            const XoVector3 d{p.x - l.x, p.y - l.y, p.z - l.z};
            total *= DistanceFactor(Xo_sqrt(Dot(d, d)), GetMinDistance(), GetMaxDistance());
        }
        m_VolL = left * total;
        m_VolR = right * total;
    } else if (type == XoAL1_ChannelType_3D && GetDataPointer()->m_NumChannels <= 1) {
        float leftRight = 0.0f;
        float frontRear = 0.0f;
        float distance = 0.0f;
        float unused = 0.0f;
        if (m_AudioManager->CalculateLRFRAndDistance(GetPosition(), leftRight, frontRear, distance, unused) == 0) {
            m_LocalData_PlaybackItem.m_Pan = leftRight;
            float left = 0.0f;
            float right = 0.0f;
            Pan(leftRight, left, right);
            const float front = (1.0f + frontRear) / 2.0f;
            const float rear = 1.0f - front;
            total = DistanceFactor(distance, GetMinDistance(), GetMaxDistance()) * g;
            m_VolL = left * front * total;
            m_VolR = right * front * total;
            m_VolRL = left * rear * total;
            m_VolRR = right * rear * total;
        }
    }
    if (mono) {
        m_VolL = m_VolR = total;
        m_VolRL = m_VolRR = 0.0f;
    }

    m_VolumeMix.vL = MixerValue(32768.0f, m_VolL);
    m_VolumeMix.vR = MixerValue(32768.0f, m_VolR);
    const float rearLeft = Xo_clamp(m_VolRL, 0.0f, 2.0f);
    const float rearRight = Xo_clamp(m_VolRR, 0.0f, 2.0f);
    m_VolumeMix.vS = MixerValue(65535.0f * 0.5f, rearLeft);
    m_VolumeMix.vAuxCL = MixerValue(65535.0f * 0.5f, rearRight);
    m_VolumeMix.mixerCtrl |= kSurroundLeft | kSurroundRight;
    if (rearLeft == 0.0f)
        m_VolumeMix.mixerCtrl &= ~kSurroundLeft;
    if (rearRight == 0.0f)
        m_VolumeMix.mixerCtrl &= ~kSurroundRight;
    SetReverbSends();
    if (m_Voice != nullptr)
        AXSetVoiceMix(m_Voice, &m_VolumeMix);
    return 0;
}

// Only 3D sounds reach the reverb, at the level of their front and rear gains.
void XoAL1_Channel_Wii::SetReverbSends()
{
    const float send = GetType() == XoAL1_ChannelType_3D ? 1.0f : 0.0f;
    AXPBMIX& mix = m_VolumeMix;
    mix.vAuxAL = MixerValue(send, mix.vL);
    mix.vAuxAR = MixerValue(send, mix.vR);
    mix.vAuxAS = MixerValue(send, mix.vS);
    mix.vAuxCR = MixerValue(send, mix.vAuxCL);
    if (send != 0.0f)
        mix.mixerCtrl |= kReverbSends;
    else
        mix.mixerCtrl &= ~kReverbSends;
    mix.vAuxBL = mix.vAuxBR = mix.vAuxBS = mix.vAuxCS = 0;
    mix.mixerCtrl &= ~kUnusedSends;
}
