#pragma once

#include <cstdint>
#include <memory>

#include "progress/missions/MissionPlugin.h"

class Item;
class MissionRule;

// Air time to score: gate targets on the track, each scoring its value when
// driven through; the mission is complete when none is left.
class AirTimeToScorePlugin final : public MissionPlugin {
public:
    struct AirTimeToScoreTarget {
        Item* mpTarget = nullptr;
        bool mbActive = false;
    };
    static constexpr uint32_t kMaxRacers = 8;

    void UpdateState() override {}
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;

    // Racer `racer` touched `hit` this step (null: nothing): a touch that
    // did not go on from its previous step scores the gate's value.
    void ProcessTargets(uint32_t racer, Item* hit);
    int GetActiveTargetCount() const;

    MissionRule* mpRule = nullptr;
    float mMultipliers[kMaxRacers] = {};
    Item* mLastTargetHit[kMaxRacers] = {};
    int mTargetScoreCount = 0;
    int mTargetCount = 0;
    std::unique_ptr<AirTimeToScoreTarget[]> mpTargets;
};
