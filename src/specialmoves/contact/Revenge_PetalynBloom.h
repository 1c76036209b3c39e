#pragma once

#include <cstdint>

#include "foundation/VornHash.h"
#include "specialmoves/Revenge_Base.h"

class KoRenderInstance;

// The hammer swing: a hammer rides with the racer from the cut-scene; in
// the active phase the racer drives on rails and each press swings the
// hammer, to alternate sides or toward a racer a side or front trigger has
// just reported. Shortly after each swing starts the hammer can hit; a hit
// shows on the victim, on the hammer and in the character's celebration.
class Revenge_PetalynBloom : public Revenge_Base {
public:
    static constexpr uint32_t kHammerAmmo = 0x3A4E7871u;
    static constexpr uint32_t kAnimRide = 2;
    static constexpr uint32_t kAnimSwingRight = 3;
    static constexpr uint32_t kAnimSwingLeft = 4;
    static constexpr uint32_t kAnimSwingForward = 5;
    static constexpr uint32_t kAnimCelebrate = 6;
    static constexpr uint32_t kAnimRideAlt = 7;
    static constexpr float kSwingAnimSpeed = 1.5f;
    static constexpr int32_t kCollisionDelaySteps = 5;   // from the swing's start
    static constexpr int32_t kCollisionSteps = 18;       // the hammer can hit this long
    static constexpr float kForcedSwingTime = 1.5f;      // seconds a trigger's swing stays valid
    static constexpr uint32_t kWobble = 0xDBA943F1u;
    static constexpr float kStrikeWobble = 1.0f;
    static constexpr float kHitWobble = 2.0f;
    static constexpr int32_t kAIPressChance = 80;        // one step in this many swings
    static constexpr uint32_t kSmallHitTree = Hash("Small_Hit");
    static constexpr uint32_t kBigHitTree = Hash("Big_Hit");

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void DebugRender() override;
    void LaunchedWeaponHasBeenDeactivated(Item* item) override;
    void AnimationStateChanged(uint32_t id, bool started) override;

    Item* m_pHammerItem = nullptr;
    float m_fAltAnimTimer = 0.0f;
    bool m_bCelebrate = false;
    bool m_bEnding = false;
    bool m_bPrevHitDirection = false;
    int32_t m_iActivateTimerFrames = 0; // >0 steps to the hammer's collision, <0 steps it stays on
    uint32_t m_uiForceHitDirection = 0;
    float m_fForceHitTimer = 0.0f;
    KoRenderInstance* m_pHitEffectInst = nullptr;        // the "Small_Hit" model
    KoRenderInstance* m_pSuccessHitEffectInst = nullptr; // the "Big_Hit" model

private:
    void Steer(const RevengeInput& input, const KoFloatInVec& dt);
    void SetHammerCollision(bool on) const;
    // Both hit models shown (at automatic visibility) or hidden; the one
    // given, only when both exist.
    void ShowHitEffect(KoRenderInstance* effect, bool show) const;
    void Wobble(float magnitude) const;
};
