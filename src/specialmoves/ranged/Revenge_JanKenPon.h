#pragma once

#include "specialmoves/Revenge_Base.h"

// The flying shooter: the racer takes its special-move craft and flies on
// rails. Each press of the special-move button pumps it higher (up to 5 m
// above the rails), quickens it toward the set-up's top-speed multiplier
// and its animation, and fires a shot forward when the firing interval
// allows (1.5 s at the bottom down to 0.5 s at the top); without presses
// it sinks back. A racer its shots hit is told it was hit by the move.
class Revenge_JanKenPon : public Revenge_Base {
public:
    static constexpr float ms_fSteerSpeed = 0.9f; // rails offset a second at full stick
    static constexpr uint32_t kShotAmmo = 0xC33889E7u;
    static constexpr float kLiftPerPress = 0.33f;
    static constexpr float kLiftTargetDecay = 0.95f; // a step without a press
    static constexpr float kLiftRate = 2.0f;         // the lift follows its target, a second
    static constexpr float kIntervalLow = 1.5f;      // seconds between shots at lift 0
    static constexpr float kIntervalHigh = 0.5f;     // at lift 1
    static constexpr float kMaxHeight = 5.0f;        // metres above the rails at lift 1
    static constexpr float kAnimSpeedLow = 0.5f;
    static constexpr float kAnimSpeedHigh = 2.0f;
    static constexpr uint32_t kAnimFly = 2;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void ResetRevenge() override;
    void DebugRender() override {}
    void AnimationStateChanged(uint32_t id, bool started) override;

    float m_fFiringTimer = 0.0f; // seconds until the next shot may go
    float m_fElevation = 0.0f;   // lift, 0 to 1
    float m_fElevationTarget = 0.0f;

private:
    // The shared steering of the active and ending phases; returns the input.
    RevengeInput Steer(const KoFloatInVec& dt);
    void Fire();
    // The lift's animation speed and height, and the rails speed with the
    // multiplier's share `boost` (0 to 1).
    void ApplyLift(float boost);
};
