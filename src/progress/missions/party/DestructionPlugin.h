#pragma once

#include <memory>

#include "progress/missions/MissionPlugin.h"

class Racer;

// A racer's damage in three zones, each 0 to 100.
struct DestructionDamageEntry {
    enum DamageZone_Type : uint32_t { kZone0 = 0, kZone1 = 1, kZone2 = 2, kNumZones = 3 };
    float DamageZones[kNumZones] = {};
};

struct DestructionData {
    DestructionDamageEntry DamageInfo;
    Racer* lpRacer = nullptr;
    float flockouttime = 0.0f; // seconds since the last damage that counted
};

// Demolition's damage table, one entry per active racer slot: collisions
// add damage, at most about once a second per racer, and a racer whose
// average damage reaches 100 is eliminated.
class DestructionPlugin final : public MissionPlugin {
public:
    static constexpr float kMaxDamage = 100.0f;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override {}

    // Adds `amount` to every zone of the racer's entry (capped at 100) when
    // its last counted damage is more than a second old. `zone`, where the
    // hit landed, is not read: a collision message carries no place, so
    // every hit damages the whole kart.
    void UpdateDamage(const Racer* racer, float amount, DestructionDamageEntry::DamageZone_Type zone);
    // The racer's entry; null when it has none.
    const DestructionData* GetData(const Racer* racer) const;

private:
    DestructionData* Find(const Racer* racer);

    std::unique_ptr<DestructionData[]> lpDestructionData;
    int iDestructionDataSize = 0;
};
