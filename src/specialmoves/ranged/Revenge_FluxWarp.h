#pragma once

#include <cstdint>

#include "foundation/VornHash.h"
#include "specialmoves/Revenge_Base.h"

// The warp and throw: the kart vanishes and the character rides rails in
// its warp skin, throws a projectile far down the track on each fresh
// press (at most one every 0.5 s) and flips every racer it touches, each
// at most once in 2 s.
class Revenge_FluxWarp : public Revenge_Base {
public:
    static constexpr uint32_t kMaxHitRacers = 16; // racer ids with a cool-down
    static constexpr float s_RailsSteerSpeed = 0.5f;
    static constexpr float s_fFireDelay = 0.5f;    // seconds between throws
    static constexpr float kHitCoolDown = 2.0f;    // seconds before a racer can be hit again
    static constexpr uint32_t kProjectileAmmo = 0xD0D38B75u;
    static constexpr uint32_t kThrowHand = Hash("RightHand");
    static constexpr uint32_t kNormalSkin = Hash("Skin1");
    static constexpr uint32_t kWarpSkin = Hash("Skin2");
    static constexpr float kDefaultLift = 2.45f;   // without the projectile's set-up
    static constexpr float kMaxLiftSine = 0.99999f;
    static constexpr uint32_t kAnimRide = 2;
    static constexpr uint32_t kAnimThrowRight = 5;
    static constexpr uint32_t kAnimThrowLeft = 6;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void OnBeginEnding() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void AnimationStateChanged(uint32_t state, bool started) override;
    float GetRevengeBoostFOVMul() const override { return 1.1f; }
    void ControlRadialBlur(float& blur, int view) override;

    // A throw on a fresh press once the firing delay has run out.
    void UpdateAttack(bool pressed, float leftRight, float upDown, float dt);
    // The upward part of a throw of `ammo` at `speed` metres a step: from
    // its set-up's mass, the range and the step time.
    static float ThrowLift(uint32_t ammo, float speed, float upDown, float dt);

    float m_fCollisionTimeout[kMaxHitRacers] = {}; // per racer id, seconds
    bool m_bHitSomeone = false;
    float m_fFiringTimer = 0.0f;

private:
    void Steer(const KoFloatInVec& dt);
    void SetSkins(KoRenderInstance::VisibilityOverideTypes normal, KoRenderInstance::VisibilityOverideTypes warp) const;
    // A sound placed at `racer`, moving with it.
    static void PlaceSoundAt(XoAL2_Noise* noise, Racer& racer);
    void SetWarpEffect(bool on) const;
};
