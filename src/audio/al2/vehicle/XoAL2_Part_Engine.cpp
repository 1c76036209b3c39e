/*
 * Passes the component's lerped rpm and throttle to the shared layer cross-fade on each update in
 * which the part is enabled and has a parent.
 */
#include "audio/al2/vehicle/XoAL2_Part_Engine.h"

#include "audio/al2/vehicle/XoAL2_Component_Mechanics.h"

uint32_t XoAL2_Part_Engine::Reset_Hard()
{
    XoAL2_Part_Base::Reset_Hard();
    return Reset_Soft();
}

uint32_t XoAL2_Part_Engine::Reset_Soft()
{
    // Init reaches this through Reset_Hard, so the layer hashes must be assigned after it.
    m_EngMaxHash = 0;
    m_EngMinHash = 0;
    return 0;
}

uint32_t XoAL2_Part_Engine::Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                                   const XoVector3& top, const XoVector3& front)
{
    if (!RunBaseUpdate(elapsedMs, position, velocity, top, front))
        return 0;
    DriveLayers(Param(XoAL2_MechanicsParam_Rpm), Param(XoAL2_MechanicsParam_Throttle), m_EngMaxHash, m_EngMinHash);
    return 0;
}
