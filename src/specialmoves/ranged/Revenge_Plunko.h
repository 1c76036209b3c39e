#pragma once

#include "foundation/maths/KoFloatInVec.h"
#include "specialmoves/Revenge_Base.h"

// The item drop: the racer rides rails with the move's boost, steered
// across the road by the move input, and every half second drops an item
// onto the road a few seconds ahead of a racer drawn at random among those
// in front (ahead of itself when it leads). Racers it rams are flipped;
// dropped items still lying there expire when the active phase ends.
class Revenge_Plunko : public Revenge_Base {
public:
    static constexpr uint32_t kDropAmmo = 0x67BDC430u;
    static constexpr float kDropInterval = 0.5f;     // seconds
    static constexpr float kMinDropDistance = 5.0f;  // metres along the racing line
    static inline const KoFloatInVec s_fvStartTimeAhead{5.0f}; // seconds of the target's travel
    // Animation states of the move's own clips.
    static constexpr uint32_t kAnimActive = 2;
    static constexpr uint32_t kAnimHitReaction = 3;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void AnimationStateChanged(uint32_t id, bool started) override;

    // A racer ahead in the race order, each equally likely (one draw); the
    // owner itself when it leads.
    Racer* ChooseTarget() const;
    // Drops an item ahead of `target` (nothing without one or its racing
    // line).
    void FireItem(Racer* target);

    float m_fDropTimer = 0.0f; // seconds until the next drop

private:
    void Steer(const KoFloatInVec& dt);
    void EnableSpeedBoostEffect(bool enabled) const;
};
