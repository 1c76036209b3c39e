/*
 * Adjusts two emitter settings when they are loaded.
 */
#include "engine/KoEmitterData.h"

void KoField::Load()
{
    // A value inside the band, even a negative one, becomes +kMinAttenuation.
    if (m_type == kRadial && m_attenuation > -kMinAttenuation && m_attenuation < kMinAttenuation)
        m_attenuation = kMinAttenuation;
}

void KoRamp::Load()
{
    // 20 becomes 4, while 16 stays.
    if (m_Shift > 16)
        m_Shift -= 16;
}
