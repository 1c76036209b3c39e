/*
 * Keeps the arena's state outside the rule: which health pickups are out, who is a poltergeist and
 * when a poltergeist gets its next mine. InitState collects the pickups of one locator group and
 * brings out up to two, and RespawnHealthPickup later walks the same array as a ring. UpdateRacer
 * copies a racer's poltergeist flag into the plugin before it starts counting steps. OnStartHud
 * gives the endless shot and has to follow InitState, which clears the racers' gadgets.
 */
#include "progress/missions/battle/BattleArenaPlugin.h"

#include <algorithm>
#include <cstdio>

#include "camera/cameras/RacerCamera.h"
#include "foundation/VornHash.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/gadgets/RacerGadgets.h"
#include "progress/missions/MissionKindHelpers.h"
#include "racer/Racer.h"
#include "resources/formats/LogicDataImage.h"

namespace {

constexpr uint32_t kArenaHealthGroup = Hash("MISSION1_BA_Health");
constexpr uint32_t kArenaPickupsOut = 2;
constexpr uint32_t kArenaShot = 0x84418B5F;
constexpr uint32_t kArenaMine = 0x805C3C3B;
constexpr float kArenaShotReuse = 0.75f;
constexpr float kArenaMineEverySteps = 300.0f;
constexpr uint32_t kArenaGhostFlag = 0x800;
constexpr float kArenaAcceleration = 0.8f;
constexpr float kArenaFieldOfView = 0.8f;
constexpr uint32_t kArenaHudElements[] = {0x63C3B7CF, 0x0421D308, 0x00B8DC5C, 0x45A5B947, 0xC0B70A52, 0xB321E2A6};

void ArenaBringOut(Item& pickup)
{
    // A pickup without a logic locator has no name hash to activate it by, so it only gets the
    // hold below.
    if (pickup.m_pLogicLocator != nullptr)
        ItemManager::ActivateItemByHash(pickup.m_pLogicLocator->m_uLocatorNameHash, true);
    MissionKind::HoldRespawnUntilActivated(pickup);
}

} // namespace

void BattleArenaPlugin::InitState()
{
    eType = eBattleArena_Plugin;
    ResetState();
    mHealthPickupCount = static_cast<int>(ItemManager::GetGroupItemCount(kArenaHealthGroup));
    ItemManager::ActivateAllItemsInLocatorGroup(kArenaHealthGroup, false, false, true, true);
    if (mHealthPickupCount > 0) {
        // The array starts out all null, so a slot that GetGroupItems leaves unfilled is caught by
        // the null tests here and in RespawnHealthPickup.
        mppHealthPickups = std::make_unique<Item*[]>(static_cast<size_t>(mHealthPickupCount));
        ItemManager::GetGroupItems(kArenaHealthGroup, mppHealthPickups.get(),
                                   static_cast<uint32_t>(mHealthPickupCount));
    }
    // With five pickups this is 2, with one it is 1, and with none the loop does not run and the
    // null array is not read.
    const int out = std::min<int>(mHealthPickupCount, kArenaPickupsOut);
    for (int i = 0; i < out; ++i)
        if (mppHealthPickups[i] != nullptr)
            ArenaBringOut(*mppHealthPickups[i]);
    MissionKind::ForEachActiveRacer([](Racer& racer) {
        racer.m_bOnGadgetPickupNewOverridesOld = false;
        racer.m_bPoltergeist = false;
        racer.ClearGadgets(true);
        // Clears this one bit and leaves the racer's other invulnerability flags as they are; the
        // rule sets the same bit when a racer is destroyed.
        racer.m_uInvulnerabilityFlags &= ~kArenaGhostFlag;
    });
    mNextHealthPickupRespawn = out;
}

void BattleArenaPlugin::ResetState()
{
    std::fill(std::begin(m_bIsPoltergeist), std::end(m_bIsPoltergeist), false);
    std::fill(std::begin(m_fPoltergeistWeaponTimer), std::end(m_fPoltergeistWeaponTimer), 0.0f);
    MissionKind::ForEachActiveRacer([](Racer& racer) {
        racer.m_uMaxHealth = kFullHealth;
        racer.SetHealth(kFullHealth);
        racer.m_fRetardAcceleration = KoFloatInVec(kArenaAcceleration);
    });
    RacerCamera::ms_bUsePredictiveTilt = false;
    RacerCamera::ms_fFOVOverride = kArenaFieldOfView;
}

void BattleArenaPlugin::DestructState()
{
    // Frees the array of pointers, not the items. The count goes to zero with it, so a later
    // RespawnHealthPickup makes no tries and does not touch the null array.
    mppHealthPickups.reset();
    mHealthPickupCount = 0;
}

void BattleArenaPlugin::RespawnHealthPickup(const Item* collected)
{
    // Makes at most one try per pickup, so the search ends with nothing brought out when no
    // candidate fits.
    for (int tries = 0; tries < mHealthPickupCount; ++tries) {
        Item* candidate = mppHealthPickups[mNextHealthPickupRespawn];
        mNextHealthPickupRespawn = (mNextHealthPickupRespawn + 1) % mHealthPickupCount;
        // The collected pickup is ruled out by its pointer, so it cannot come straight back even
        // if its active flag is already cleared.
        if (candidate != nullptr && candidate != collected && !candidate->GetFlag(CollidableBody::kActive)) {
            ArenaBringOut(*candidate);
            return;
        }
    }
}

void BattleArenaPlugin::SetDestroyedStatus(const char* attacker, const char* victim)
{
    // A line longer than the buffer is cut to 511 characters and still terminated.
    std::snprintf(mStatus, sizeof mStatus, "%s DESTROYED %s!", attacker, victim);
}

void BattleArenaPlugin::UpdateRacer(Racer& racer)
{
    const uint32_t id = racer.m_uRacerID;
    if (id >= kNumRacers)
        return;
    // The call that first sees the flag only records it, and counting starts with the next one.
    // The record stays set until ResetState.
    if (!m_bIsPoltergeist[id]) {
        m_bIsPoltergeist[id] = racer.m_bPoltergeist;
        return;
    }
    m_fPoltergeistWeaponTimer[id] += 1.0f;
    // The test is strict: counts 1 to 300 pass, and the call that reaches 301 hands out the mine
    // and restarts the count.
    if (m_fPoltergeistWeaponTimer[id] > kArenaMineEverySteps) {
        racer.AddGadgets(kArenaMine, 0, 0.25f, true);
        m_fPoltergeistWeaponTimer[id] = 0.0f;
    }
}

// The mission starts the HUD once for each racer: each arms its own racer,
// so the race's event window is not flooded with eight racers' gadgets
// eight times over.
void BattleArenaPlugin::OnStartHud()
{
    if (Racer* racer = MissionKind::HudStartRacer()) {
        RacerGadgets::AddGadgetsInfinite(*racer, kArenaShot, kArenaShotReuse);
        racer->m_bOnGadgetPickupNewOverridesOld = true;
    }
}

void BattleArenaPlugin::RequestHUD(int racer) { RequestHudElements(racer, kArenaHudElements); }
