#pragma once

#include <cstdint>

#include "progress/missions/MissionPlugin.h"

class Item;

// The boss fight: watches the boss item for its defeat, then lets the win
// play out for up to eight seconds before grading the racer by the health
// it kept; a loss grades by how much of the boss's health was taken.
class BossBattlePlugin final : public MissionPlugin {
public:
    static constexpr uint32_t kDefeatedState = 0x69ECB501;
    static constexpr uint32_t kFullHealth = 3;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;
    void DeactivateBoss() override;

    // The boss's health, refreshed when the boss exists.
    float fGetBossHealth();
    // Ends the fight: grades a loss, empties every racer's health, stops
    // the race clock and sends the enemies (and, lost, the boss) away.
    void DoCompleteLogic(bool won);

    float fBossHealth = 30.0f;
    float fInitialHealth = 30.0f;
    uint32_t m_uSubState = 0; // 0 fighting, 1 boss defeated, 2 finished
    int m_iSlowDownCount = 0;
    Item* lpRobot = nullptr;
    uint32_t m_uRacerHealthAtMissionEnd = 0;
};
