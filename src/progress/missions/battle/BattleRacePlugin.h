#pragma once

#include "progress/missions/MissionPlugin.h"

class MissionRule;

// Battle Race's state: the targets' health at the start and the player's
// endless shots.
class BattleRacePlugin final : public MissionPlugin {
public:
    static constexpr uint32_t kDefaultHealth = 6;

    void UpdateState() override {}
    void ResetState() override {}
    void InitState() override;
    void DestructState() override {}
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;
    void OnStartHud() override;

    MissionRule* mpRule = nullptr;
};
