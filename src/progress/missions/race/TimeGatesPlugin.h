#pragma once

#include <cstdint>
#include <memory>

#include "progress/missions/MissionPlugin.h"

class Item;
class MissionRule;

// Time gates: a race against the clock in which each gate restarts the race
// timer with the time left plus the gate's bonus.
class TimeGatesPlugin final : public MissionPlugin {
public:
    struct TimeGatesTarget {
        Item* mpTarget = nullptr;
        bool mbActive = false;
    };
    static constexpr uint32_t kMaxRacers = 8;
    // The time a gate grants is never less than this.
    static constexpr float kLeastGrant = 1.0f;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;

    // The starting time: the race timer restarts with it.
    void SetInitialTimer(float seconds);
    float GetCountdownTimer(int racer) const;
    bool EliminateRacer(int) { return false; }
    // Racer `racer` reported `gate` (null: none) this step: a new gate grants
    // its bonus. Its bonus when positive, -1 for a gate of no bonus or a
    // penalty, 0 when nothing was new.
    int ProcessTargets(int racer, Item* gate);

    MissionRule* mpRule = nullptr;
    float mInitialTimer = 0.0f;
    float mTimers[kMaxRacers] = {};
    float mTimeLimits[kMaxRacers] = {};
    Item* mLastTargetHit[kMaxRacers] = {};
    int mTargetTimeCount = 0;
    int mTargetCount = 0;
    std::unique_ptr<TimeGatesTarget[]> mpTargets;
};
