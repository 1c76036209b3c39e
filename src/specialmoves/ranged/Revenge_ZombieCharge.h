#pragma once

#include "specialmoves/Revenge_Base.h"

// The zombie charge: the racer charges along the track on rails with its
// own jump and landing clips, and each press of the special-move button
// (from idle, 0.5 s after the last attack) attacks, dropping an item onto
// the road 40 m ahead. Hits its items report shake the owner's view and
// play the hit effect on the racer hit.
class Revenge_ZombieCharge : public Revenge_Base {
public:
    static constexpr uint32_t kDropItem = 0x13C5C35Cu;
    static constexpr float ms_fAttackCooldown = 0.5f; // seconds
    static constexpr float kDropSpeed = 5.0f;
    static constexpr float kDropAhead = 40.0f;  // metres down the racing line
    static constexpr float kDropHeight = 2.0f;  // metres above the surface
    static constexpr float kDropScale = 2.0f;
    // Animation states of the move's own clips.
    static constexpr uint32_t kAnimIdle = 2;
    static constexpr uint32_t kAnimAirborne = 3;
    static constexpr uint32_t kAnimTakeOff = 4;
    static constexpr uint32_t kAnimLanding = 5;
    static constexpr uint32_t kAnimAttack = 6;
    static constexpr uint32_t kAnimFollowThrough = 7;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void AnimationStateChanged(uint32_t state, bool started) override;
    bool GetDisplayVehicleTrails() override { return false; }
    float GetRevengeBoostFOVMul() const override { return 1.1f; }

    // Drops the attack's item 40 m down the racing line (nothing when no
    // item can be had).
    void DropItem();

    float m_fTimer = 0.0f;
    float m_fRand = 0.0f;
    float m_fAttackCooldown = 0.0f; // seconds until the next attack may start

private:
    void Steer(const RevengeInput& input, const KoFloatInVec& dt);
    void UpdateJump();
};
