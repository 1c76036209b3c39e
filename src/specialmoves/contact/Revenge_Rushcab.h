#pragma once

#include "specialmoves/Revenge_Base.h"

// The cab's move: on rails with the special-move boost, it dashes on the
// special-move button (one 1.5 s dash at a time, the field of view and the
// rails speed easing from their peak back to rest as it runs out), leans
// its body into the steering and flips every racer it touches while
// active. It plays one of three driving clips, drawn at random.
class Revenge_Rushcab : public Revenge_Base {
public:
    static constexpr float ms_FakeJumpTime = 0.75f;
    static constexpr float ms_TurningSpeed = 1.5f;   // rails offset a second at full stick
    static constexpr float ms_fBoostDuration = 1.5f; // seconds of one dash
    static constexpr float s_fTiltSpeed = 8.0f;      // lean a second at full stick
    static constexpr float s_tiltMulLR = 0.175f;     // the racer's lean at full lean
    static constexpr float fSteeringTilt = -0.1f;
    // Animation states: three driving clips and the dash.
    static constexpr uint32_t kAnimDrive = 2;
    static constexpr uint32_t kAnimDash = 3;
    static constexpr uint32_t kAnimDriveB = 4;
    static constexpr uint32_t kAnimDriveC = 5;

    void Create(Racer* owner) override;
    bool RestrictEnding() override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnEndCutscene() override {}
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void OnBeginEnding() override {}
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void AnimationStateChanged(uint32_t id, bool started) override;
    float GetRevengeBoostFOVMul() const override { return m_fBoostFOVMul; }

    // The fake-jump and stomp values are kept as the move's record has
    // them; nothing reads them yet.
    bool m_bStomping = false;
    float m_fStopHeight = 0.0f;
    bool m_bStartRailsFakeJump = false;
    float m_fCurrentFakeJumpTime = 0.0f;
    float m_fCurrentHeightOffSet = 0.0f;
    float m_fFakeJumpTimeToPeak = ms_FakeJumpTime * 0.5f;
    float m_fFakeJumpTimeFromPeak = ms_FakeJumpTime * 0.5f;
    bool m_bFakeJumpPeaked = false;
    // Seconds of dash left; rests at 0.001 (no dash), the value the boost
    // easing leaves, from the first use on.
    float m_fBoostTimer = 0.001f;
    float m_fBoostFOVMul = 1.0f;
    bool m_bEnding = false;
    float m_fCurrOffset = 0.0f;
    Racer* m_pTraff = nullptr;
    KoFloatInVec m_fvTiltLRBlended{0.0f}; // the cab's lean, -1 to 1

private:
    void ResetMembers();
};
