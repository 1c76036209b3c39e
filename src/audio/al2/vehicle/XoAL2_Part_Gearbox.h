#pragma once

#include <cstdint>

#include "audio/al2/vehicle/XoAL2_Part_Base.h"

enum eTransitionPhase : int32_t {
    eTransitionPhase_None = 0,
    eTransitionPhase_Drop = 1,    // pulling rpm and throttle down
    eTransitionPhase_Restore = 2, // blending back to the live targets
};

// The gearbox plays no layer of its own: on a gear change it pulls the
// component's lerped rpm down by a drop value and its throttle to a drop
// value over the first transition time, sounds the clunk, and blends both
// back to the targets over the second.
class XoAL2_Part_Gearbox : public XoAL2_Part_Base {
public:
    explicit XoAL2_Part_Gearbox(const char* name) : XoAL2_Part_Base(name) {}
    ~XoAL2_Part_Gearbox() override = default;

    using XoAL2_Part_Base::Init;
    using XoAL2_Part_Base::Update;
    uint32_t Reset_Hard() override;
    uint32_t Reset_Soft() override;
    uint32_t Destroy() override { return 0; }
    uint32_t Update(uint32_t elapsedMs, const XoVector3& position, const XoVector3& velocity, const XoVector3& top,
                    const XoVector3& front) override;
    // Starts no noise: the clunk sounds at each shift.
    uint32_t Start() override { return MarkStarted(); }
    // Times in ms. A drop value of 0 leaves that parameter to the component.
    uint32_t Init(float rpmDropValue, float throttleDropValue, float transitionTime1, float transitionTime2);

    bool m_CalcRPM = true;
    bool m_CalcThrottle = true;
    float m_CurrentGear = 0.0f;
    float m_InitialRPM = 0.0f;
    float m_InitialThrottle = 0.0f;
    float m_TargetRPM = 0.0f;
    float m_TargetThrottle = 0.0f;
    float m_ElapsedTime = 0.0f;
    float m_RPMDropValue = 0.0f;
    float m_ThrottleDropValue = 0.0f;
    float m_TransitionTime1 = 0.0f;
    float m_TransitionTime2 = 0.0f;
    eTransitionPhase m_TransitionPhase = eTransitionPhase_None;
    XoAL2_Noise* m_pGearClunk = nullptr; // the owner's

private:
    void EndPhase();
};
