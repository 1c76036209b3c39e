#pragma once

#include <cstdint>
#include <memory>

#include "control/mission/State_Control_Mission_Base.h"

// A mission driver that shoots the mission's target items: it picks the
// nearest target ahead, steers straight at it, fires once it lies on its
// line of travel and never shoots the same target twice. It never drifts.
class State_Control_Mission_Shoot : public State_Control_Mission_Base {
public:
    struct TargetInfo {
        Item* pItem = nullptr;
        bool bShotAt = false;
    };
    enum EFireState : uint32_t {
        kFIRE_OFF = 0,
        kFIRE_ON = 1,
        kFIRE_NEEDS_TO_TURN_OFF = 2,
        kFIRE_COOL_DOWN = 3,
        kFIRE_WANTED_AFTER_COOL_DOWN = 4,
    };
    // The fire button: one-step presses at least kCoolDown seconds apart.
    struct FireInfo {
        EFireState m_eFireState = kFIRE_OFF;
        float m_fFireCounter = 0.0f;
    };
    static constexpr uint32_t kMaxTargets = 128;
    static constexpr float kCoolDown = 2.0f;
    // A target is chosen strictly between these distances ahead and dropped
    // when it comes nearer than kDropDist.
    static constexpr float kChooseMin = 15.0f;
    static constexpr float kChooseMax = 125.0f;
    static constexpr float kDropDist = 20.0f;
    // The line of travel checked for a lined-up target, and how near it
    // (squared) the target must be.
    static constexpr float kAimLength = 50.0f;
    static constexpr float kAimToleranceSq = 1.0f;

    State_Control_Mission_Shoot();

    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    KoVector3 GetSteeringTarget() override;
    void InitateDrift() override {}

    // Fires as soon as the button allows.
    void RequestShot();

    std::unique_ptr<TargetInfo[]> m_aTarget; // kMaxTargets
    std::unique_ptr<FireInfo> m_pFireInfo;
    TargetInfo* m_pCurrentlyTargeting = nullptr;
    uint32_t m_uNumTargets = 0;
    uint32_t m_uTargetHashToShoot = kMissionTargetHash;

private:
    void UpdateFireButton();
    void UpdateTarget();
    void ChooseTarget();
};
