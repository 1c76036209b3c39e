/*
 * Turns the vehicle's velocity into an attenuation and a pitch, and applies them on each update to
 * the noises whose hash matches m_SuperchargerHash. Init resets the part, which zeroes that hash,
 * so the hash has to be set after Init.
 */
#include "audio/al2/vehicle/XoAL2_Part_Supercharger.h"

#include "audio/al0/XoAL0_Misc.h"
#include "audio/al2/XoAL2_Noise.h"

uint32_t XoAL2_Part_Supercharger::Reset_Hard()
{
    XoAL2_Part_Base::Reset_Hard();
    return Reset_Soft();
}

uint32_t XoAL2_Part_Supercharger::Reset_Soft()
{
    m_SuperchargerHash = 0;
    return 0;
}

uint32_t XoAL2_Part_Supercharger::Init(float volume, float intensity)
{
    Reset_Hard();
    m_Volume = volume;
    m_Intensity = intensity;
    return 0;
}

uint32_t XoAL2_Part_Supercharger::Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                                         const XoVector3& top, const XoVector3& front)
{
    if (!RunBaseUpdate(elapsedMs, position, velocity, top, front))
        return 0;
    const float speed = Xo_sqrt(Dot(velocity, velocity));
    // Maps speed from 0 at rest towards 1 without reaching it; cubing keeps the whine down until
    // the vehicle is fast. With m_Intensity * speed at 9 this gives 0.9, cubed 0.729: level 2710,
    // pitch 0.458.
    const float normSpeed = 1.0f - 1.0f / (1.0f + m_Intensity * speed);
    const float powSpeed = normSpeed * normSpeed * normSpeed;
    const float level = 10000.0f * (1.0f - powSpeed);
    float pitch = 2.0f * powSpeed - 1.0f;
    if (pitch <= 0.0f)
        pitch = 0.1f;
    for (XoAL2_Noise* noise : m_NoiseEntries) {
        if (noise->GetHash() != m_SuperchargerHash)
            continue;
        if (!noise->IsPlaying())
            noise->Start();
        noise->SetBaseVolume(ToLevel(m_Volume));
        noise->SetVolume(ToLevel(level));
        noise->SetFrequencyOffset(pitch);
    }
    return 0;
}
