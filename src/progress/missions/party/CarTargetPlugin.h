#pragma once

#include <cstdint>
#include <memory>

#include "progress/missions/MissionPlugin.h"

class Racer;

// Car target: in each heat every racer jumps and lands once, as close as it
// can to one of the track's three target markers; when all have landed each
// scores by its distance to the nearest, and the heat starts again.
class CarTargetPlugin final : public MissionPlugin {
public:
    enum eCarTargetState : uint32_t {
        eCarTargetState_Start = 0,
        eCarTargetState_Running = 1,
        eCarTargetState_Scoring = 2,
        eCarTargetState_Restart = 3,
    };
    enum eRacerTargetState : uint32_t {
        eRacerTargetState_Running = 0,
        eRacerTargetState_Landed = 1,
        eRacerTargetState_Waiting = 2,
        eRacerTargetState_Ignore = 3,
    };
    struct CarTargetData {
        Racer* lpRacer = nullptr;
        eRacerTargetState eCurrentState = eRacerTargetState_Running;
        float fLandedTime = kLandedSeconds;
    };
    static constexpr float kLandedSeconds = 10.0f;
    static constexpr float kPauseSeconds = 3.0f;
    // The HUD element a landed racer shows.
    static constexpr uint32_t kLandedHudElement = 0xE20DFF59;
    static constexpr uint32_t kNumTargets = 3;
    // The blind words (the brake on landing and the base points, then each
    // target's multiplier) run from 0 to this.
    static constexpr float kMostBlindValue = 10000.0f;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override {}

    // The racer landed: counted in a running heat only.
    bool UpdateLanded(const Racer* racer);
    // Each racer of the heat scores by its distance to the nearest target.
    void UpdateScore();
    // The points of a landing `distance` from a target worth `base`.
    static float PointsAt(float distance, float base);

    std::unique_ptr<CarTargetData[]> lpCarTargetData;
    int iCarTargetDataSize = 0;
    eCarTargetState eCurrentState = eCarTargetState_Start;
    float m_fScoreTimer = 0.0f;
    float m_fStartTimer = kPauseSeconds;
    int iRacersLanded = 0;

private:
    void FillRacers();
    void RestartHeat();
};
