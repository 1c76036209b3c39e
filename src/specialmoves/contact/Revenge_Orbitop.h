#pragma once

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "specialmoves/Revenge_Base.h"

// The ball mode: the racer rolls as a ball along the track on rails,
// steered across it, with three assist balls launched around it and
// relaunched when lost; any racer that touches it is knocked over (each at
// most once in 0.2 s), and the button gives 1.5 s boosts that widen the
// view.
class Revenge_Orbitop : public Revenge_Base {
public:
    static constexpr uint32_t kNumBalls = 3;
    static constexpr uint32_t kMaxCoolDownRacers = 8; // racer ids; traffic is knocked over every time
    static constexpr uint32_t kBallAmmo[kNumBalls] = {0x4EF41B52u, 0xF257D0FCu, 0xDAF906E0u};
    static constexpr float kBallOffsetRadius[kNumBalls] = {0.5f, 0.25f, 1.75f};
    static constexpr float ms_fBoostDuration = 1.5f;   // seconds
    static constexpr float kRespawnTime = 0.5f;        // seconds before empty slots refill
    static constexpr float kKnockOverCoolDown = 0.2f;  // seconds
    static constexpr float kLaunchCoolDown = 0.75f;
    static constexpr float s_tiltCamMulLR = 0.2f;
    static constexpr float s_tiltCamMulUD = 0.15f;
    static constexpr float s_fTiltSpeed = 8.0f;
    static constexpr uint32_t kAnimRoll = 2;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void LaunchedWeaponHasBeenDeactivated(Item* item) override;
    void AnimationStateChanged(uint32_t state, bool started) override;
    float GetRevengeBoostFOVMul() const override { return m_fFOVMul; }
    bool GetDisplayVehicleTrails() override { return false; }
    virtual bool GetForceRevengeFOV() const { return true; }

    // Launches the ball of `slot` into it (it stays empty when none comes).
    void LaunchBall(uint32_t slot);

    KoFloatInVec m_fvTiltLRBlended{0.0f};
    KoFloatInVec m_fvTiltUDBlended{0.0f};
    Item* m_pBalls[kNumBalls] = {};
    uint32_t m_uiNumBalls = 0;
    float m_fCooldown = 0.0f;
    float m_fPrevTurningCircle = 0.0f;
    uint32_t m_uiDebugColour = 0xFFFFFFFFu;
    float m_afRacerCollisionCooldownTimes[kMaxCoolDownRacers] = {};
    KoVector3 m_vAccumDir{0.0f, 0.0f, 0.0f};
    float m_fBoostTimer = 0.0f;
    float m_fFOVMul = 1.0f;
    float m_fRespawnTimer = 0.0f;
};
