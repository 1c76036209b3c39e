#pragma once

#include "progress/missions/MissionPlugin.h"

// Beat the Time's countdown per racer and the checkpoints each has passed.
// The countdowns count frame time: fixed on the virtual clock, so a run
// repeats (an online race would need it in lock-step).
class BeatTheTimePlugin final : public MissionPlugin {
public:
    static constexpr float kDefaultTimeLimit = 32.0f;
    static constexpr uint32_t kNumCheckpoints = 16;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override {}
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;

    // Racer `racer`'s countdown starts again from `seconds` (32 for 0).
    void ResetTimer(int racer, float seconds);
    // The warnings of the countdown's last five seconds, every step.
    void DisplayInstructions(int racer);
    // Whether the racer's countdown has run out.
    bool EliminateRacer(int racer) const;
    bool GetPassedCheckpoint(int racer, uint32_t checkpoint) const;
    void SetPassedCheckpoint(int racer, uint32_t checkpoint);
    float GetCountdownTimer(int racer) const;

private:
    static bool IsRacer(int racer) { return racer >= 0 && racer < static_cast<int>(kNumRacers); }

    float mTimers[kNumRacers] = {};     // seconds since the countdown started
    float mTimeLimits[kNumRacers] = {}; // the countdown's length
    bool mbCheckpointsPassed[kNumRacers][kNumCheckpoints] = {};
};
