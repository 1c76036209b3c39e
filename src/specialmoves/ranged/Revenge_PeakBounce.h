#pragma once

#include "foundation/maths/KoVector3.h"
#include "specialmoves/Revenge_Base.h"

// The ray-gun dance: as the active phase begins every racer ahead falls
// under a lasting status effect; the racer rides rails with a ray gun and
// each press (from its riding clip) shoots at the racer one place ahead
// when it is in front within 100 m, else straight down the track. A racer
// hit is released from the effect; the rest are released as the phase
// ends.
class Revenge_PeakBounce : public Revenge_Base {
public:
    static constexpr uint32_t kMaxAffected = 8; // racer ids; traffic is never affected
    static constexpr float kChooDist = 100.0f;  // metres
    static constexpr uint32_t kRayGunAmmo = 0x195BF3E4u;
    static constexpr uint32_t kShotAmmo = 0x67FA5939u;
    static constexpr float kSteerRate = 0.618f;
    // Animation states of the move's own clips.
    static constexpr uint32_t kAnimRide = 2;
    static constexpr uint32_t kAnimHitFirst = 3; // 3 to 5 after a hit
    static constexpr uint32_t kAnimShootStraight = 6;
    static constexpr uint32_t kAnimShootPositive = 7;
    static constexpr uint32_t kAnimShootNegative = 8;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void LaunchedWeaponHasBeenDeactivated(Item* item) override;
    void AnimationStateChanged(uint32_t state, bool started) override;
    float GetRevengeBoostFOVMul() const override { return 1.0f; }

    // The racer one place ahead when it is in front within kChooDist;
    // null otherwise (the leader has none).
    Racer* ChooseTarget() const;

    float m_fAimX = 0.0f;
    Racer* m_pAffectedRacers[kMaxAffected] = {};
    uint32_t m_uiNumAffectedRacers = 0;
    float m_fLean = 0.0f;
    KoVector3 m_dampRotVel{0.0f, 0.0f, 0.0f};
    Item* m_pGroovyRayGun = nullptr; // during the active phase

private:
    void Steer(const RevengeInput& input, const KoFloatInVec& dt);
    void Shoot();
    // The ray gun's own model shown and the driver's gun hidden, or back.
    void ShowRayGun(bool shown) const;
    void ReleaseAll();
};
