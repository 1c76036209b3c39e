#pragma once

#include <cstdint>

#include "audio/al2/vehicle/XoAL2_Component_Base.h"

// Indices of the mechanics component's parameters. The vehicle writes the
// targets each frame; the update eases the lerped values toward them.
enum XoAL2_MechanicsParam : uint32_t {
    XoAL2_MechanicsParam_TargetRpm = 0,
    XoAL2_MechanicsParam_TargetThrottle = 1, // 0 .. 1
    XoAL2_MechanicsParam_Gear = 2,
    XoAL2_MechanicsParam_Free = 3,
    XoAL2_MechanicsParam_Rpm = 4,      // lerped; a gearbox shift pulls it down
    XoAL2_MechanicsParam_Throttle = 5, // lerped, 0 .. 1
    XoAL2_MechanicsParam_RpmLerp = 6,  // share of the distance closed per update
    XoAL2_MechanicsParam_ThrottleLerp = 7,
    XoAL2_MechanicsParam_MinRpm = 8,
    XoAL2_MechanicsParam_MaxRpm = 9,
    XoAL2_MechanicsParam_Count = 10,
};

// The engine-sound component: ten shared parameters that its parts turn
// into levels, pitches and triggers.
class XoAL2_Component_Mechanics : public XoAL2_Component_Base {
public:
    XoAL2_Component_Mechanics(const char* name, XoAL1_AudioManager* manager);
    ~XoAL2_Component_Mechanics() override = default;

    using XoAL2_Component_Base::Init;
    using XoAL2_Component_Base::Update;
    uint32_t Reset_Hard() override;
    // Every parameter 0, but both lerp ratios 1 (targets reached at once).
    uint32_t Reset_Soft() override;
    uint32_t Destroy() override { return 0; }
    // The parts (which read last update's lerped values), then the lerps;
    // the rpm is held to its range and the throttle to 0 .. 1.
    uint32_t Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity, const XoVector3& top,
                    const XoVector3& front) override;
    uint32_t Init(float minRpm, float maxRpm);
    uint32_t SetLerpRatio_Rpm(float ratio);
    uint32_t SetLerpRatio_Throttle(float ratio);

private:
    float m_FParamArray[XoAL2_MechanicsParam_Count] = {};
};
