/*
 * Gives vehicle parts their common behaviour: a list of noises that start, stop, pause and change
 * volume together, and access to the parent component's parameters. A derived part's update first
 * calls RunBaseUpdate, which refreshes channel type and position, and goes on only if that returns
 * true. It can then read parameters and pass rpm and throttle to DriveLayers, which sets the layer
 * volumes through the cross-fade and ToLevel.
 */
#include "audio/al2/vehicle/XoAL2_Part_Base.h"

#include "audio/al0/XoAL0_Misc.h"
#include "audio/al2/vehicle/XoAL2_Component_Base.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoAudioInterface.h"
#include "platform/ConsoleArithmetic.h"

XoAL2_Part_Base::XoAL2_Part_Base(const char* name) : XoAL1_PlaybackItem(name, XoAudioInterface::m_AudioManager) {}

uint32_t XoAL2_Part_Base::SetVolume(uint16_t level)
{
    XoAL1_PlaybackItem::SetVolume(level);
    ForEachNoise([level](XoAL2_Noise& noise) { noise.SetVolume(level); });
    return 0;
}

uint32_t XoAL2_Part_Base::SetPan(float pan)
{
    // The pan is only stored here; Update hands it to a noise when it switches that noise's
    // channel type.
    m_PartPan = pan;
    return 0;
}

uint32_t XoAL2_Part_Base::MarkStarted()
{
    m_PartStarted = true;
    m_PartPlayState = ePartPlayState_Started;
    return 0;
}

uint32_t XoAL2_Part_Base::Start()
{
    ForEachNoise([](XoAL2_Noise& noise) { noise.Start(); });
    return MarkStarted();
}

uint32_t XoAL2_Part_Base::Stop()
{
    ForEachNoise([](XoAL2_Noise& noise) { noise.Stop(); });
    m_PartStarted = false;
    m_PartPlayState = ePartPlayState_Stopped;
    return 0;
}

uint32_t XoAL2_Part_Base::Pause()
{
    // m_PartStarted keeps its value through a pause, whereas Stop clears it.
    ForEachNoise([](XoAL2_Noise& noise) { noise.Pause(); });
    m_PartPlayState = ePartPlayState_Paused;
    return 0;
}

uint32_t XoAL2_Part_Base::Resume()
{
    ForEachNoise([](XoAL2_Noise& noise) { noise.Resume(); });
    m_PartPlayState = ePartPlayState_Started;
    return 0;
}

uint32_t XoAL2_Part_Base::Reset_Hard()
{
    // This is a virtual call, so a derived part's own soft reset runs here too. The noise list and
    // m_Disabled are left as they are.
    Reset_Soft();
    m_PartStarted = false;
    m_PartMuted = false;
    m_PartPlayState = ePartPlayState_Stopped;
    return 0;
}

uint32_t XoAL2_Part_Base::Init()
{
    Reset_Hard();
    return 0;
}

uint32_t XoAL2_Part_Base::Update(uint32_t /*elapsedMs*/, const XoVector3& position, const XoVector3& velocity,
                                 const XoVector3& /*top*/, const XoVector3& /*front*/)
{
    if (m_Disabled)
        return 0;
    for (XoAL2_Noise* noise : m_NoiseEntries) {
        if (noise->GetType() != m_ChannelType) {
            // A playing channel keeps the type it was started with.
            const bool wasPlaying = noise->IsPlaying();
            noise->Stop();
            noise->SetType(m_ChannelType);
            noise->SetPan(m_PartPan);
            if (wasPlaying)
                noise->Start();
        }
        if (m_ChannelType == XoAL1_ChannelType_3D || m_ChannelType == XoAL1_ChannelType_2DDistance)
            noise->SetPosition(position, velocity);
    }
    return 0;
}

bool XoAL2_Part_Base::RunBaseUpdate(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                                    const XoVector3& top, const XoVector3& front)
{
    // The qualified name avoids virtual dispatch; a plain call would re-enter the derived Update
    // that called this and recurse without end.
    XoAL2_Part_Base::Update(elapsedMs, position, velocity, top, front);
    return !m_Disabled && m_Parent != nullptr;
}

float XoAL2_Part_Base::Param(uint32_t index) const { return m_Parent->GetFParam(index); }

void XoAL2_Part_Base::SetParam(uint32_t index, float value) { m_Parent->SetFParam(index, value); }

uint32_t XoAL2_Part_Base::AddNoiseByHash(uint32_t eventHash)
{
    // A failed lookup needs no check here, since AddNoise turns null into the result 1.
    return AddNoise(XoAudioInterface::GetNoiseFromEventID(eventHash));
}

uint32_t XoAL2_Part_Base::AddNoise(XoAL2_Noise* noise) { return noise != nullptr && m_NoiseEntries.Add(noise) ? 0 : 1; }

uint32_t XoAL2_Part_Base::Disable(bool disable)
{
    m_Disabled = disable;
    m_PartMuted = disable;
    // Noises are muted, not stopped, and the play state stays unchanged, so enabling the part
    // again needs no Start.
    ForEachNoise([disable](XoAL2_Noise& noise) { noise.SetMute(disable); });
    return 0;
}

void XoAL2_Part_Base::DriveLayers(float rpm, float throttle, uint32_t onHash, uint32_t offHash)
{
    float offLevel;
    float onLevel;
    XFadePeakVolumeStabaliser(throttle, offLevel, onLevel);
    ForEachNoise([&](XoAL2_Noise& noise) {
        // Noises that match neither hash still get the rpm but keep their volume. If both hashes
        // are equal, the on-throttle level wins.
        noise.SetParameter(0, rpm);
        if (noise.GetHash() == onHash)
            noise.SetVolume(ToLevel(onLevel));
        else if (noise.GetHash() == offHash)
            noise.SetVolume(ToLevel(offLevel));
    });
}

void XoAL2_Part_Base::XFadePeakVolumeStabaliser(float x, float& initial, float& next)
{
    // The ends are handled apart because the logarithm of a sine or cosine near zero runs off
    // toward minus infinity.
    if (x <= 0.0001f) {
        initial = 0.0f;
        next = kXFadeFloor;
    } else if (x >= 0.9999f) {
        initial = kXFadeFloor;
        next = 0.0f;
    } else {
        const float angle = x * 1.5708f; // a quarter turn
        // The factor -2000 turns an amplitude into hundredths of a decibel of attenuation. At x =
        // 0.5 both layers get about 301, or 3 dB; at x = 0.25 the off layer gets about 69 and the
        // on layer about 834.
        initial = Xo_min(-2000.0f * Xo_log10f(Xo_cosf(angle)), kXFadeFloor);
        next = Xo_min(-2000.0f * Xo_log10f(Xo_sinf(angle)), kXFadeFloor);
    }
}

uint16_t XoAL2_Part_Base::ToLevel(float level)
{
    const int32_t whole = FloatToS32(level);
    // Holding the range before the cast prevents wrapping: 65536 would otherwise become 0, which
    // is full level.
    return static_cast<uint16_t>(whole < 0 ? 0 : (whole > 0xFFFF ? 0xFFFF : whole));
}
