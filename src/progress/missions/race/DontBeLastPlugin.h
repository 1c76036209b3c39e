#pragma once

#include "progress/missions/MissionPlugin.h"

class MissionRule;

// Don't Be Last's record of the racers knocked out, by racer index, and
// the rule whose scores a restart puts back to 100.
class DontBeLastPlugin final : public MissionPlugin {
public:
    static constexpr float kStartScore = 100.0f;

    void UpdateState() override {}
    void ResetState() override;
    void InitState() override;
    void DestructState() override {}
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;

    void SetRacerEliminated(int racer);
    bool IsRacerEliminated(int racer) const;

    MissionRule* mpRule = nullptr;

private:
    bool mbEliminated[kNumRacers] = {};
};
