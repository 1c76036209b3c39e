#pragma once

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "specialmoves/Revenge_Base.h"

class SimpleTargetCamera;

// The fighter's stop-and-dash: in the cut-scene the kart brakes evenly to
// a standstill while the fighter figure plays its entry beside it; near
// the entry's end the view freezes on a fixed camera, the passenger
// vanishes, an effect goes off behind the kart and it starts on rails with
// a boost that fades over the active phase. Every racer that touches it
// while active is flipped, however often.
class Revenge_Arenafist : public Revenge_Base {
public:
    static constexpr float fvMaxBoostMultiplier = 1.3f;
    static constexpr float fvCutToRacerCamTime = 0.5f; // seconds from the early start to the racer camera
    static constexpr float fvSlowDownTime = 1.0f;      // seconds of braking to a standstill
    static constexpr float fvVerticalFootOffest = 0.08f;
    // Frames before the entry's end at which the dash starts.
    static constexpr float kEarlyStartFrames = 40.0f;

    ~Revenge_Arenafist() override;
    void Create(Racer* owner) override;
    bool RestrictBegin() override;
    void OnMsg(Message* message) override;
    void OnBeginCutscene() override;
    void UpdateCutscene(const KoFloatInVec& dt) override;
    void OnEndCutscene() override {}
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void OnBeginEnding() override {}
    void OnEndEnding() override;
    void ResetRevenge() override;
    void DebugRender() override {}
    void AnimationStateChanged(uint32_t id, bool started) override;
    float GetRevengeBoostFOVMul() const override { return m_fBoostFOV; }

    // The boost factor over the top speed: fading from 1.3 to 0 over the
    // phase, held at 0.65 while the rails catch up.
    float GetBoostFactor();

    float m_fBoostFOV = 1.0f;
    BKTDynamicObject* m_pRuvekModels[2] = {}; // the passenger and the fighter figure
    bool m_bInRacerCam = false;
    bool m_bStartBoostEarly = false;
    KoVector3 m_vCutSceneVel{0.0f, 0.0f, 0.0f}; // velocity x logic step when the cut-scene began
    KoFloatInVec m_fvVelTimer{0.0f};
    SimpleTargetCamera* m_pRuvekCam = nullptr; // owned

private:
    void SlowDown(const KoFloatInVec& dt);
    void StartEarly();
    float RemainingFraction() const;
};
