#pragma once

#include "specialmoves/Revenge_Base.h"

// The avatar racers' move: for the active phase the kart rides rails 4
// units above their usual height at the special-move speed, steered across
// the road by the player's stick. A computer racer never steers and drifts
// back towards the middle. It has no attack: collisions stay ordinary.
class Revenge_Mii : public Revenge_Base {
public:
    static constexpr float kRailsVerticalOffset = 4.0f;
    static constexpr float kRailsAccelMul = 0.25f;
    static constexpr float kSteerRate = 2.0f; // rails offset a second at full stick
    static constexpr float kMaxRailsOffset = 0.9f;

    void Create(Racer* owner) override;
    void OnMsg(Message*) override {}
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void LaunchedWeaponHasBeenDeactivated(Item*) override {}
    void AnimationStateChanged(uint32_t, bool) override {}
};
