#pragma once

#include <cstdint>
#include <memory>

#include "progress/missions/battle/MissionPluginArenaBase.h"

class Item;
class MissionRule;
class Racer;

// Battle Arena's state: racers destroyed become poltergeists that are
// handed a mine now and then, the health pickups reappear elsewhere when
// collected, and the status line names the last destruction.
class BattleArenaPlugin final : public MissionPluginArenaBase {
public:
    static constexpr uint32_t kStatusLength = 512;
    static constexpr uint32_t kFullHealth = 5;

    void UpdateState() override {}
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;
    void OnStartHud() override;
    void SetupHudControllerObjects(int racer) override { PointAtOtherPlayers(racer); }

    // Brings out the next absent health pickup, in ring order, other than
    // the one just collected.
    void RespawnHealthPickup(const Item* collected);
    const char* GetStatus() const { return mStatus; }
    void SetDestroyedStatus(const char* attacker, const char* victim);
    // Counts the poltergeist's steps and hands it a mine every 301.
    void UpdateRacer(Racer& racer);

    MissionRule* mpRule = nullptr;
    bool m_bIsPoltergeist[kNumRacers] = {};
    float m_fPoltergeistWeaponTimer[kNumRacers] = {};
    char mStatus[kStatusLength] = {};
    int mHealthPickupCount = 0;
    int mNextHealthPickupRespawn = 0;
    std::unique_ptr<Item*[]> mppHealthPickups;
    float mRespotTimer[kNumRacers] = {};
};
