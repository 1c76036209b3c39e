#pragma once

#include "engine/tree/KoRenderInstance.h"
#include "specialmoves/Revenge_Base.h"

// The lead character's move: it turns into its super form (the kart goes,
// the driver shows its second skin), rides rails along the track steered
// across it by the move input, boosts on the special-move button (one
// boost at a time, 2.5 s each) and flips every racer it touches, each at
// most once in 2 s.
class Revenge_SuperKivo : public Revenge_Base {
public:
    static constexpr uint32_t kMaxHitRacers = 16; // racer ids with a cool-down
    static inline float s_RailsSteerSpeed = 1.25f; // tuned from the debug menu
    static constexpr float ms_fBoostDuration = 2.5f; // seconds
    static constexpr float kHitCoolDown = 2.0f;      // seconds before a racer can be hit again
    // Animation states of the move's own clips.
    static constexpr uint32_t kAnimSuperForm = 2;
    static constexpr uint32_t kAnimTransform = 3;
    static constexpr uint32_t kAnimBoost = 5;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void OnBeginEnding() override {}
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void DebugRender() override {}
    void AnimationStateChanged(uint32_t state, bool started) override;
    float GetRevengeBoostFOVMul() const override { return m_fBoostFOVMul; }
    void ControlRadialBlur(float& blur, int view) override;

    float m_fCollisionTimeout[kMaxHitRacers] = {}; // per racer id, seconds
    float m_fCurrAcrossTrack = 0.0f;               // the steered rails offset, -1 to 1
    bool m_bBraking = false;
    bool m_bHitSomeone = false;
    float m_fBoostTimer = 0.0f; // seconds left of the running boost
    float m_fBoostFOVMul = 1.0f;
    bool m_bChangeSkins = false;

private:
    // Rails steering from the move input (the active phase's step 3, which
    // the ending runs too).
    void SteerRails(const RevengeInput& input, const KoFloatInVec& dt);
    void HitRacer(Racer& other);
    // The driver model's skin branches: automatic, always on or always off.
    void SetSkin(uint32_t branch, KoRenderInstance::VisibilityOverideTypes visibility);
    void SetSkins(KoRenderInstance::VisibilityOverideTypes skin1, KoRenderInstance::VisibilityOverideTypes skin2);
    void PlaceSounds();
    void SetVehicleModels(bool on);
};
