#pragma once

#include <cstdint>

#include "specialmoves/Revenge_Base.h"

// The cat chase: after the cut-scene the kart and its passengers give way
// to a cat running on rails with the move's vehicle, under a pulled-back
// view. The racers ahead as the phase begins are chased until the owner
// overtakes them; any racer the cat touches is eaten: spun out and
// respotted.
class Revenge_SqueakMania : public Revenge_Base {
public:
    enum CameraState : uint32_t { kCameraNormal = 1, kCameraCat = 2 };
    static constexpr float ms_TurningSpeed = 1.5f;
    static constexpr float ms_fSqueakCatCameraMinDistOffset = 8.0f;
    static constexpr float ms_fSqueakCatCameraElevation = 0.0f;
    static constexpr uint32_t kAnimRun = 2;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void AnimationStateChanged(uint32_t id, bool started) override;
    bool GetDisplayVehicleTrails() override { return false; }

    // The view of m_uSqueakCatCameraState on the owner's camera.
    void ApplyCameraState() const;

    uint32_t m_uSqueakCatState = 0; // 1 once the cat shows
    uint32_t m_uSqueakCatCameraState = kCameraNormal;
    bool m_bUserControlled = false;
};
