/*
 * Gives the active racers six health when the mission is set up and arms racer 0 with an endless
 * shot when its HUD starts. ResetState is empty, so the health is set in InitState alone and a
 * later reset does not refill it.
 */
#include "progress/missions/battle/BattleRacePlugin.h"

#include "items/gadgets/RacerGadgets.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "racer/Racer.h"

namespace {

constexpr uint32_t kBattleRaceShot = 0x84418B5F;
constexpr uint32_t kBattleRaceHudElements[] = {0x63C3B7CF, 0x0421D308, 0x00B8DC5C,
                                               0x45A5B947, 0x86CB9C80, 0x45D83C8F};

} // namespace

void BattleRacePlugin::InitState()
{
    eType = eBattleRace_Plugin;
    MissionKind::ForEachActiveRacer([](Racer& racer) {
        racer.m_uMaxHealth = kDefaultHealth;
        racer.SetHealth(kDefaultHealth);
    });
    ResetState();
}

void BattleRacePlugin::OnStartHud()
{
    // The mission starts the HUD once for each racer; racer 0 is armed once.
    Racer* racer = MissionKind::HudStartRacer();
    if (racer != nullptr && racer->m_uRacerID == 0) {
        // The refire rate is a static of Mission read at this moment, so it must hold its value
        // before the HUD starts.
        RacerGadgets::AddGadgetsInfinite(*racer, kBattleRaceShot, Mission::ms_fInfiniteRefireRate);
        racer->m_bOnGadgetPickupNewOverridesOld = true;
    }
}

void BattleRacePlugin::RequestHUD(int racer) { RequestHudElements(racer, kBattleRaceHudElements); }
