/*
 * Passes the rpm to every noise the part holds as parameter 0, and crossfades two of them, picked
 * by name hash, with the throttle.
 */
#include "audio/al2/XoAL2_Part_Engine.h"

#include "audio/al2/XoAL2_Component_Mechanics.h"
#include "audio/al2/XoAL2_Noise.h"

uint32_t XoAL2_Part_Engine::Reset_Hard()
{
    XoAL2_Part_Base::Reset_Hard();
    return Reset_Soft();
}

uint32_t XoAL2_Part_Engine::Reset_Soft()
{
    m_EngMaxHash = 0;
    m_EngMinHash = 0;
    return 0;
}

uint32_t XoAL2_Part_Engine::Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                                   const XoVector3& top, const XoVector3& front)
{
    if (!RunBaseUpdate(elapsedMs, position, velocity, top, front))
        return 0;
    const float rpm = Param(XoAL2_MechanicsParam_Rpm);
    float offLevel;
    float onLevel;
    XFadePeakVolumeStabaliser(Param(XoAL2_MechanicsParam_Throttle), offLevel, onLevel);
    for (XoAL2_Noise* noise : m_NoiseEntries) {
        noise->SetParameter(0, rpm);
        // The on-throttle hash is tested first, so a noise named by both hashes gets the on level
        // only; noises matching neither keep their volume.
        if (noise->GetHash() == m_EngMaxHash)
            noise->SetVolume(ToLevel(onLevel));
        else if (noise->GetHash() == m_EngMinHash)
            noise->SetVolume(ToLevel(offLevel));
    }
    return 0;
}
