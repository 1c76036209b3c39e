#pragma once

#include <cstdint>

#include "progress/missions/MissionPlugin.h"

class Item;
class Racer;

// Treasure shunt: eight rings along the road, back 15 seconds after they
// are taken, each worth a point; a racer bumped hard enough spills up to
// eight of its points as rings round it.
class TreasureShuntPlugin final : public MissionPlugin {
public:
    static constexpr uint32_t kNumTreasures = 8;
    static constexpr uint32_t kMaxRacers = 32;
    static constexpr float kRespawnSeconds = 15.0f;
    static constexpr float kTagLockout = 1.5f;
    static constexpr float kSpillLife = 10.0f;
    static constexpr float kSpillRadius = 15.0f;
    static constexpr uint32_t kMaxSpill = 8;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override {}
    void DebugRender(int, int) override {}

    // Racer `racer`'s score drops by up to eight whole points, each put
    // down as a ring round it.
    void Spill(Racer& racer);

    Item* m_pTreasure[kNumTreasures] = {};
    float m_RespawnTimer[kNumTreasures] = {};
    float m_TagLockoutTimer[kMaxRacers] = {};
};
