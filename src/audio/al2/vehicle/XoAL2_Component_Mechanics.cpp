/*
 * Keeps the shared float parameters of an engine sound and eases rpm and throttle toward their
 * targets once per update. The base update runs first, so the lerps work on what the parts have
 * just written into the array. Init sets the range that later updates hold the rpm to.
 */
#include "audio/al2/vehicle/XoAL2_Component_Mechanics.h"

#include "audio/al0/XoAL0_Misc.h"

XoAL2_Component_Mechanics::XoAL2_Component_Mechanics(const char* name, XoAL1_AudioManager* manager)
    : XoAL2_Component_Base(name, manager)
{
    // The inherited pointer refers to this object's own array, so access through it and the
    // indexed access below share one storage.
    m_pFParamList = m_FParamArray;
    m_MaxItemsFParams = XoAL2_MechanicsParam_Count;
}

uint32_t XoAL2_Component_Mechanics::Reset_Hard()
{
    XoAL2_Component_Base::Reset_Hard();
    Reset_Soft();
    m_FParamArray[XoAL2_MechanicsParam_Free] = 0.0f;
    return 0;
}

uint32_t XoAL2_Component_Mechanics::Reset_Soft()
{
    for (float& value : m_FParamArray)
        value = 0.0f;
    m_FParamArray[XoAL2_MechanicsParam_RpmLerp] = 1.0f;
    m_FParamArray[XoAL2_MechanicsParam_ThrottleLerp] = 1.0f;
    return 0;
}

uint32_t XoAL2_Component_Mechanics::Init(float minRpm, float maxRpm)
{
    XoAL2_Component_Base::Init();
    // The reset has to come before the range is stored, because it zeroes the whole array, MinRpm
    // and MaxRpm included.
    Reset_Hard();
    m_FParamArray[XoAL2_MechanicsParam_MinRpm] = minRpm;
    m_FParamArray[XoAL2_MechanicsParam_MaxRpm] = maxRpm;
    return 0;
}

uint32_t XoAL2_Component_Mechanics::Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity,
                                           const XoVector3& top, const XoVector3& front)
{
    XoAL2_Component_Base::Update(elapsedMs, position, velocity, top, front);
    float* p = m_FParamArray;
    // The ratio applies per update, whatever elapsedMs is: at 0.25, an rpm of 2000 with a target
    // of 4000 becomes 2500, then 2875.
    p[XoAL2_MechanicsParam_Rpm] += p[XoAL2_MechanicsParam_RpmLerp] * (p[XoAL2_MechanicsParam_TargetRpm] - p[XoAL2_MechanicsParam_Rpm]);
    p[XoAL2_MechanicsParam_Throttle] += p[XoAL2_MechanicsParam_ThrottleLerp] *
                                        (p[XoAL2_MechanicsParam_TargetThrottle] - p[XoAL2_MechanicsParam_Throttle]);
    if (p[XoAL2_MechanicsParam_Rpm] < p[XoAL2_MechanicsParam_MinRpm])
        p[XoAL2_MechanicsParam_Rpm] = p[XoAL2_MechanicsParam_MinRpm];
    else if (p[XoAL2_MechanicsParam_Rpm] > p[XoAL2_MechanicsParam_MaxRpm])
        p[XoAL2_MechanicsParam_Rpm] = p[XoAL2_MechanicsParam_MaxRpm];
    p[XoAL2_MechanicsParam_Throttle] = Xo_clamp(p[XoAL2_MechanicsParam_Throttle], 0.0f, 1.0f);
    return 0;
}

uint32_t XoAL2_Component_Mechanics::SetLerpRatio_Rpm(float ratio)
{
    m_FParamArray[XoAL2_MechanicsParam_RpmLerp] = ratio;
    return 0;
}

uint32_t XoAL2_Component_Mechanics::SetLerpRatio_Throttle(float ratio)
{
    m_FParamArray[XoAL2_MechanicsParam_ThrottleLerp] = ratio;
    return 0;
}
