#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "specialmoves/Revenge_Base.h"

class BKTDynamicObject;
class RacerEffectEvent;

// The avatar rush: escorted by up to four assistants the racer rides rails
// at a speed the player builds up by pressing the button or, with a motion
// controller configuration, by shaking the remote; the speed sets the
// camera's distance and field of view and the rails speed. Ramming a racer
// flips it and wraps the owner in a brawl cloud for at least two seconds.
class Revenge_Avatars : public Revenge_Base {
public:
    static constexpr uint32_t kAnimRide = 2;
    static constexpr uint32_t kAnimLeaveCloud = 3;
    static constexpr uint32_t kAnimCloud = 4;
    static constexpr uint32_t kNumAssistants = 4;
    static constexpr float kWaggleThreshold = 1.5f; // accelerometer units / 100
    // The motion inputs of a remote: its accelerometer axes.
    static constexpr int32_t kInputAccelX = 43;
    static constexpr int32_t kInputAccelY = 44;
    static constexpr int32_t kInputAccelZ = 45;

    void Create(Racer* owner) override;
    bool RestrictEnding() override;
    void OnMsg(Message* message) override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void OnEndEnding() override;
    void DebugRender() override;
    void AnimationStateChanged(uint32_t state, bool started) override;
    float GetRevengeBoostFOVMul() const override { return m_fBoostFOVMul; }
    bool GetDisplayVehicleTrails() override { return false; }

    // Whether two samples a step apart show a shake: one axis's change
    // differs by more than the threshold from each of the other two.
    static bool IsShake(const float x[2], const float y[2], const float z[2]);

    bool m_bInTustleCloudState = false;
    BKTDynamicObject* m_pAvatarAssistants[kNumAssistants] = {};
    uint32_t m_uiNumAssistants = 0;
    KoFloatInVec m_fvWiimoteWarmUpSpeed{60.0f};
    KoFloatInVec m_fvWiimoteCooldownSpeed{0.1f};
    bool m_bSwitchInputs = false;
    int32_t m_uiWaggleCounter = 0;
    float m_fxAccel[2] = {};
    float m_fyAccel[2] = {};
    float m_fzAccel[2] = {};
    KoFloatInVec m_fvWarmUpSpeed{20.0f};   // a second of pressing or shaking
    KoFloatInVec m_fvCooldownSpeed{2.0f};  // a second otherwise
    KoFloatInVec m_fvCurrentSpeed{0.0f};   // within (epsilon, m_fvMaxSpeed]
    KoFloatInVec m_fvMaxSpeed{3.0f};
    KoFloatInVec m_fvTustleCloudTime{2.0f}; // seconds the cloud lasts at least
    KoFloatInVec m_fvTimer{0.0f};           // seconds in the cloud
    float m_fBoostFOVMul = 1.0f;

private:
    void ResetSpeeds();
    // The effect event of the owner's set-up ("Avatar" or "Mii"); null for
    // any other.
    RacerEffectEvent* HitEffect() const;
    bool MotionConfiguration() const;
    // One step's build-up input: the button, or a shake of the remote.
    bool BuildsUp(const RevengeInput& input);
};
