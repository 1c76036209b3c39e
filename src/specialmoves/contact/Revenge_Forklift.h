#pragma once

#include "specialmoves/Revenge_Base.h"

// The forklift's move: on rails with the special-move boost and a wider
// view, each button press swings the forks. A racer touched during the
// swing is flipped and sees its screen upside down for 2 s (and the driver
// celebrates once the swing is over); one touched at any other time of
// the active phase spins out. With m_bChangeVehicle the usual vehicle is
// swapped for the forklift models for the move; without it the racer
// already drives the forklift.
class Revenge_Forklift : public Revenge_Base {
public:
    static constexpr float kBoostFOVMul = 1.45f;
    static constexpr float kScreenFlipSeconds = 2.0f;
    // Animation states: driving, the fork attack, the celebration.
    static constexpr uint32_t kAnimDrive = 2;
    static constexpr uint32_t kAnimAttack = 3;
    static constexpr uint32_t kAnimCelebrate = 4;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void DebugRender() override {}
    void AnimationStateChanged(uint32_t id, bool started) override;
    float GetRevengeBoostFOVMul() const override { return kBoostFOVMul; }

    bool m_bChangeVehicle = false;
    bool m_bCelebrate = false; // a racer was hit during the running attack

private:
    // Plays `animHash` on special-move model `model`.
    void PlayOnModel(uint32_t animHash, uint32_t loopCount, uint32_t model);
};
