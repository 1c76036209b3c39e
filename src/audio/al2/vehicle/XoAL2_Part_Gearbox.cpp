/*
 * Shapes rpm and throttle during a gear change by writing over the component's lerped values. A
 * change of the gear parameter starts the drop phase; EndPhase then moves on to the restore phase
 * with the clunk, and finally to none. Each phase interpolates from an initial to a target value
 * by its share of elapsed time. Outside a shift the update writes nothing.
 */
#include "audio/al2/vehicle/XoAL2_Part_Gearbox.h"

#include "audio/al0/XoAL0_Misc.h"
#include "audio/al2/vehicle/XoAL2_Component_Mechanics.h"
#include "audio/al2/XoAL2_Noise.h"

uint32_t XoAL2_Part_Gearbox::Reset_Hard()
{
    XoAL2_Part_Base::Reset_Hard();
    Reset_Soft();
    // The clunk is forgotten here, so it must be set after Init. With the current gear back at 0,
    // a first update that finds another gear counts as a shift.
    m_pGearClunk = nullptr;
    m_CurrentGear = 0.0f;
    m_CalcRPM = true;
    m_CalcThrottle = true;
    return 0;
}

uint32_t XoAL2_Part_Gearbox::Reset_Soft()
{
    m_TransitionPhase = eTransitionPhase_None;
    m_InitialRPM = m_TargetRPM = 0.0f;
    m_InitialThrottle = m_TargetThrottle = 0.0f;
    m_ElapsedTime = 0.0f;
    return 0;
}

uint32_t XoAL2_Part_Gearbox::Init(float rpmDropValue, float throttleDropValue, float transitionTime1,
                                  float transitionTime2)
{
    Reset_Hard();
    m_RPMDropValue = rpmDropValue;
    m_ThrottleDropValue = throttleDropValue;
    m_TransitionTime1 = transitionTime1;
    m_TransitionTime2 = transitionTime2;
    // The flags are set after Reset_Hard, which turns both on.
    m_CalcRPM = rpmDropValue != 0.0f;
    m_CalcThrottle = throttleDropValue != 0.0f;
    return 0;
}

void XoAL2_Part_Gearbox::EndPhase()
{
    m_ElapsedTime = 0.0f;
    if (m_TransitionPhase == eTransitionPhase_Drop) {
        m_TransitionPhase = eTransitionPhase_Restore;
        if (m_pGearClunk != nullptr)
            m_pGearClunk->Start();
        if (m_CalcRPM) {
            // The restore starts from the present lerped values and aims at the targets as they
            // are now; later target changes do not alter this blend.
            m_InitialRPM = Param(XoAL2_MechanicsParam_Rpm);
            m_TargetRPM = Param(XoAL2_MechanicsParam_TargetRpm);
        }
        if (m_CalcThrottle) {
            m_InitialThrottle = Param(XoAL2_MechanicsParam_Throttle);
            m_TargetThrottle = Param(XoAL2_MechanicsParam_TargetThrottle);
        }
    } else {
        m_TransitionPhase = eTransitionPhase_None;
        // With initial equal to target, the last write in Update lands on the target although t is
        // 0.
        m_InitialRPM = m_TargetRPM;
        m_InitialThrottle = m_TargetThrottle;
    }
}

uint32_t XoAL2_Part_Gearbox::Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                                    const XoVector3& top, const XoVector3& front)
{
    if (!RunBaseUpdate(elapsedMs, position, velocity, top, front))
        return 0;
    const float gear = Param(XoAL2_MechanicsParam_Gear);
    if (gear != m_CurrentGear) {
        if (m_CalcRPM) {
            // The drop starts from the target rpm, not the lerped one. With a target of 6000, a
            // drop of 1500 and a first time of 100 ms, the rpm written at 50 ms is 5250.
            m_InitialRPM = Param(XoAL2_MechanicsParam_TargetRpm);
            m_TargetRPM = m_InitialRPM - m_RPMDropValue;
        }
        if (m_CalcThrottle) {
            m_InitialThrottle = Param(XoAL2_MechanicsParam_TargetThrottle);
            // Unlike the rpm, the throttle moves to the drop value itself, not down by it.
            m_TargetThrottle = m_ThrottleDropValue;
        }
        m_TransitionPhase = eTransitionPhase_Drop; // the elapsed time runs on
    }
    m_CurrentGear = gear;
    if (m_TransitionPhase == eTransitionPhase_None)
        return 0;
    m_ElapsedTime += static_cast<float>(elapsedMs);
    // A phase ends on the first update at or past its time, so neither an
    // update landing exactly on it nor a shift during Restore (whose elapsed
    // time is already past the drop's) leaves it running for ever.
    const float phaseTime = m_TransitionPhase == eTransitionPhase_Drop ? m_TransitionTime1 : m_TransitionTime2;
    if (m_ElapsedTime >= phaseTime)
        EndPhase();
    float t = 0.0f;
    if (m_TransitionPhase != eTransitionPhase_None) {
        // The time is chosen again because EndPhase may have changed the phase. A time of 0 gives
        // t = 1 and avoids dividing by zero.
        const float time = m_TransitionPhase == eTransitionPhase_Drop ? m_TransitionTime1 : m_TransitionTime2;
        t = time > 0.0f ? Xo_min(m_ElapsedTime / time, 1.0f) : 1.0f;
    }
    // Holding the rpm at 0 or above is enough here, as the component applies its own range after
    // its lerp.
    if (m_CalcRPM)
        SetParam(XoAL2_MechanicsParam_Rpm, Xo_max(m_InitialRPM + t * (m_TargetRPM - m_InitialRPM), 0.0f));
    if (m_CalcThrottle)
        SetParam(XoAL2_MechanicsParam_Throttle,
                 Xo_clamp(m_InitialThrottle + t * (m_TargetThrottle - m_InitialThrottle), 0.0f, 1.0f));
    return 0;
}
