/*
 * Collects damage per racer and has the mission eliminate those that reach the limit. UpdateDamage
 * adds a hit only while the racer's lockout clock is past one second, and then sets the clock back
 * to zero. UpdateState moves the clocks on and checks the damage, so an elimination follows in the
 * update after the hit, not in the hit itself.
 */
#include "progress/missions/party/DestructionPlugin.h"

#include <algorithm>

#include "framework/GameTime.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "race/manager/RaceManager.h"

namespace {

// A racer's damage counts again once its last counted damage is this old.
constexpr float kDestructionLockout = 1.0f;
// The lockout clock stops a little past it.
constexpr float kDestructionLockoutClockLimit = 1.1f;

} // namespace

void DestructionPlugin::InitState()
{
    eType = eDestructionDerby_Plugin;
    if (lpDestructionData != nullptr)
        return;
    iDestructionDataSize = static_cast<int>(MissionKind::NumActiveRacers());
    lpDestructionData = std::make_unique<DestructionData[]>(static_cast<size_t>(iDestructionDataSize));
    const RaceManager* race = RaceManager::s_pInstance;
    for (int i = 0; i < iDestructionDataSize; ++i)
        lpDestructionData[i].lpRacer = race != nullptr ? race->GetRacer(static_cast<uint32_t>(i)) : nullptr;
}

void DestructionPlugin::ResetState()
{
    for (int i = 0; i < iDestructionDataSize; ++i) {
        lpDestructionData[i].DamageInfo = DestructionDamageEntry{};
        // A clock at zero means locked out: damage counts only after more than a second of
        // updates, here as after InitState.
        lpDestructionData[i].flockouttime = 0.0f;
    }
}

void DestructionPlugin::DestructState()
{
    lpDestructionData.reset();
    // Cleared along with the table, so that the loops and Find do not index a null pointer.
    iDestructionDataSize = 0;
}

void DestructionPlugin::UpdateState()
{
    Mission* mission = Mission::Get();
    for (int i = 0; i < iDestructionDataSize; ++i) {
        DestructionData& entry = lpDestructionData[i];
        if (entry.lpRacer == nullptr)
            continue;
        // The limit must lie above the lockout, since UpdateDamage asks for strictly more than it.
        if (entry.flockouttime < kDestructionLockoutClockLimit)
            entry.flockouttime += GameTime::ms_fLogicTime.v;
        const float* zones = entry.DamageInfo.DamageZones;
        // Hits of 40 bring each zone to 40, 80 and then a capped 100; the third makes the average
        // 100 and eliminates the racer.
        if ((zones[0] + zones[1] + zones[2]) / 3.0f >= kMaxDamage && mission != nullptr)
            mission->bEliminateCarFromMission(entry.lpRacer);
    }
}

void DestructionPlugin::UpdateDamage(const Racer* racer, float amount, DestructionDamageEntry::DamageZone_Type)
{
    DestructionData* entry = Find(racer);
    if (entry == nullptr || entry->flockouttime <= kDestructionLockout)
        return;
    for (float& zone : entry->DamageInfo.DamageZones)
        zone = std::min(zone + amount, kMaxDamage);
    entry->flockouttime = 0.0f;
}

const DestructionData* DestructionPlugin::GetData(const Racer* racer) const
{
    return const_cast<DestructionPlugin*>(this)->Find(racer);
}

DestructionData* DestructionPlugin::Find(const Racer* racer)
{
    // A null racer is turned away because it would match an empty slot.
    for (int i = 0; i < iDestructionDataSize && racer != nullptr; ++i)
        if (lpDestructionData[i].lpRacer == racer)
            return &lpDestructionData[i];
    return nullptr;
}
