#pragma once

#include "specialmoves/Revenge_Base.h"

// The charged punch: the character rides the rails in the kart's place;
// holding the special-move button charges a punch through three levels
// (at once, at 1.25 s and at 3.0 s) and letting go strikes every racer
// ahead in the race order at once: slowed and shunted at levels 1 and 2,
// flipped at level 3, each with a camera wobble. A tap still charges for a
// quarter second; after a punch the button rests for half a second.
class Revenge_Ridgeclaw : public Revenge_Base {
public:
    static constexpr float ms_fMinimumBuildTime = 0.25f;
    static constexpr float ms_fBuildTimeLower = 1.25f;
    static constexpr float ms_fBuildTimeUpper = 3.0f;
    static constexpr float ms_fFiringCooldownDelay = 0.5f;
    // Animation states: riding, starting to charge, charging, the big and
    // the small punch.
    static constexpr uint32_t kAnimRide = 2;
    static constexpr uint32_t kAnimChargeStart = 3;
    static constexpr uint32_t kAnimCharge = 4;
    static constexpr uint32_t kAnimBigPunch = 5;
    static constexpr uint32_t kAnimSmallPunch = 6;

    void Create(Racer* owner) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void AnimationStateChanged(uint32_t id, bool started) override;

    uint32_t m_ePowerLevel = 0; // 0 none to 3
    float m_fFiringCooldownTimer = 0.0f;
    float m_fBuildTime = 0.0f;
    float m_fAiButtonDownTime = ms_fBuildTimeUpper;
    float m_fAiButtonTimer = 0.0f;
    BKTDynamicObject* m_pRevengeVFX = nullptr; // the glowing-fist model

private:
    bool IsComputerDriven() const;
    void ReleasePunch();
    void SetFistVisibility(bool on);
    // The kart's look for the ride (effects, shadow, drifting, tyre marks)
    // or back to normal.
    void SetRidingLook(bool riding);
};
