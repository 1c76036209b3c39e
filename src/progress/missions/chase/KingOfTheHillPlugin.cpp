/*
 * Keeps one zone live at a time and moves it when its share of the race is used up. Racers are
 * marked as parked through RacerEnteredZone and stay so until ResetRacerState clears the marks, so
 * the caller has to renew them for each count. UpdateState compares the number parked with that of
 * the step before to announce captures and conflicts, while UpdateScore pays a racer who is alone
 * in the zone. ShowZone keeps the zone's index, item, position and HUD arrows in step.
 */
#include "progress/missions/chase/KingOfTheHillPlugin.h"

#include "camera/cameras/RacerCamera.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"
#include "ui/scenes/SceneManager.h"

namespace {

constexpr uint32_t kKOTHHudElements[] = {0x0421D308, 0x00B8DC5C, 0x45A5B947, 0xB321E2A6, 0xC0B70A52};
// Shown to every view.
constexpr uint32_t kKOTHAllViews = 100;
// The race's length when its set-up gives none: the kind ends only by its
// time limit, so without one it would never end and its zone would move
// every step.
constexpr uint32_t kKOTHDefaultTimeLimit = 150;

void KOTHShowGroup(uint32_t group, bool show)
{
    ItemManager::ActivateAllItemsInLocatorGroup(group, show, false, true, true);
}

void KOTHNotice(const char* text, uint32_t duration, uint32_t otherRacer)
{
    RequestMissionInstruction(kKOTHAllViews, Hash(text), duration, otherRacer, true);
}

} // namespace

// Showing, hiding and looking up a zone all go through this name, so they agree on the same
// locator group.
uint32_t KingOfTheHillPlugin::ZoneGroup(uint32_t zone) { return MissionKind::NumberedGroup("MISSION1_KOTHZone", zone); }

void KingOfTheHillPlugin::InitState()
{
    eType = eKingOfTheHill_Plugin;
    // The table doubles as the mark that set-up has been done; a further call leaves the zone and
    // timers alone until DestructState frees it.
    if (lpKOTHData == nullptr) {
        if (Mission* mission = Mission::Get())
            MissionKind::FocusRandomRacer(*mission);
        iKOTHDataSize = static_cast<int>(MissionKind::NumActiveRacers());
        lpKOTHData = std::make_unique<KOTHData[]>(static_cast<size_t>(iKOTHDataSize));
        FillRacers();
        // Has to come before the limit is read. With the default of 150 seconds, each zone lasts
        // 150 / 5 = 30 seconds.
        MissionKind::NeedTimeLimit("King of the hill", kKOTHDefaultTimeLimit);
        fZoneDuration = static_cast<float>(RaceHandler::GetTimeLimit()) / 5.0f;
        fPlayTime = fZoneDuration;
        // Equal to fPlayTime, so the warning in UpdateState sees no threshold crossed before time
        // has passed.
        fOldPlayTime = fZoneDuration;
        SetupZones();
    }
    RacerCamera::ms_bUsePredictiveTilt = false;
}

// Reuses the table and zone length from InitState, but draws a new starting zone.
void KingOfTheHillPlugin::ResetState()
{
    FillRacers();
    fPlayTime = fZoneDuration;
    fOldPlayTime = fZoneDuration;
    SetupZones();
}

void KingOfTheHillPlugin::DestructState() { lpKOTHData.reset(); }

// Entry i belongs to the racer with ID i. An ID without a racer gets an empty entry, which the
// loops skip by its null pointer.
void KingOfTheHillPlugin::FillRacers()
{
    for (int i = 0; i < iKOTHDataSize; ++i) {
        Racer* racer = MissionKind::RacerOfId(static_cast<uint32_t>(i));
        lpKOTHData[i] = racer != nullptr ? KOTHData{racer, eKOTHState_NotParked} : KOTHData{};
    }
}

void KingOfTheHillPlugin::SetupZones()
{
    // Switching everything off comes first, then the zone groups are registered and hidden, and
    // last a single one is shown; showing it any earlier would hide it again.
    ItemManager::SetActivationAll(false, true, true);
    for (uint32_t zone = 0; zone < kNumZones; ++zone)
        ItemManager::AddAllLocatorItems(ZoneGroup(zone), false);
    MissionKind::PlaceGadgetBoxes();
    for (uint32_t zone = 0; zone < kNumZones; ++zone)
        KOTHShowGroup(ZoneGroup(zone), false);
    // The mask gives 0 to 3, so those four zone groups are the ones that can open the race.
    const uint32_t live = RandGame.getRandMT_uint32_t() & 3u;
    ShowZone(live);
    // With a last count of 0, the first racer to park is announced as a capture.
    iNumParkedCarsLastFrame = 0;
}

// Doesn't hide the zone shown before; MoveZone does that first.
void KingOfTheHillPlugin::ShowZone(uint32_t zone)
{
    KOTHShowGroup(ZoneGroup(zone), true);
    iZoneOn = static_cast<int>(zone);
    Item* first = ItemManager::GetItemsFromLocatorGroupByIndex(ZoneGroup(zone), 0);
    // A group without items still becomes the live zone, but position, item and arrows keep their
    // former values.
    if (first == nullptr)
        return;
    ZonePos = first->m_vPosition;
    m_pCurrentZone = first;
    for (uint32_t v = 0; v < m_uNumViews && v < kMaxViews; ++v)
        m_hudArrows[v][v].m_pCollidableBody = first;
}

void KingOfTheHillPlugin::MoveZone()
{
    KOTHNotice("ZONE_CHANGED", 120, 0xFFFFFFFFu);
    if (Mission* mission = Mission::Get())
        MissionKind::StartSound(mission->GetNoise_ZoneMoved());
    fPlayTime = fZoneDuration;
    fOldPlayTime = fZoneDuration;
    // Must precede ShowZone, which overwrites iZoneOn and with it the knowledge of which group to
    // hide.
    KOTHShowGroup(ZoneGroup(static_cast<uint32_t>(iZoneOn)), false);
    uint32_t next = RandGame.getRandMT_uint32_t() & 3u;
    // A repeated draw goes through OtherZone, so that a move announced to the players leads
    // somewhere else.
    if (next == static_cast<uint32_t>(iZoneOn))
        next = OtherZone(next);
    ShowZone(next);
}

int KingOfTheHillPlugin::CountParked() const
{
    int parked = 0;
    for (int i = 0; i < iKOTHDataSize; ++i)
        parked += lpKOTHData[i].lpRacer != nullptr && lpKOTHData[i].eRacerState == eKOTHState_Parked ? 1 : 0;
    return parked;
}

void KingOfTheHillPlugin::UpdateState()
{
    // Saved before the countdown, so the warning below can tell the step in which the threshold is
    // crossed.
    fOldPlayTime = fPlayTime;
    // The move comes in the step after the timer reaches zero or less, and MoveZone then refills
    // both times.
    if (fPlayTime > 0.0f)
        fPlayTime -= GameTime::ms_fLogicTime.v;
    else
        MoveZone();
    const float raceLeft = static_cast<float>(RaceHandler::GetTimeLimit()) - MissionKind::ElapsedRaceSeconds();
    // True in one step per zone: the old time lies above the threshold and the new one at or below
    // it. It stays quiet when too little of the race is left.
    if (raceLeft >= kWarningRaceLeft && fPlayTime <= kWarningSeconds && fOldPlayTime > kWarningSeconds)
        KOTHNotice("ZONE_CHANGE_INCOMING", 120, 0xFFFFFFFFu);
    const int parked = CountParked();
    // Announced when the count changes to another value above 1: 0 to 2, 2 to 3 and 3 to 2 each
    // give a notice, a steady 2 does not.
    if (parked > 1 && parked != iNumParkedCarsLastFrame) {
        KOTHNotice("ZONE_CONFLICTED", 60, 0xFFFFFFFFu);
    } else if (parked == 1 && iNumParkedCarsLastFrame != 1) {
        // Going from 2 parked to 1 counts as a capture just as 0 to 1 does, since the racer left
        // behind now holds the zone.
        if (Mission* mission = Mission::Get())
            MissionKind::StartSound(mission->GetNoise_ZoneTaken());
        for (int i = 0; i < iKOTHDataSize; ++i)
            if (lpKOTHData[i].lpRacer != nullptr && lpKOTHData[i].eRacerState == eKOTHState_Parked) {
                KOTHNotice("ZONE_CAPTURED", 60, lpKOTHData[i].lpRacer->m_uRacerID);
                // Just one racer is parked in this branch, so the search can stop.
                break;
            }
    }
    iNumParkedCarsLastFrame = parked;
}

void KingOfTheHillPlugin::UpdateScore()
{
    // An empty zone and a contested one both pay nothing.
    if (CountParked() != 1)
        return;
    const Mission* mission = Mission::Get();
    MissionRule* rule = mission != nullptr ? MissionKind::RuleOfType(*mission, kScoreType_KingOfTheHill) : nullptr;
    for (int i = 0; rule != nullptr && i < iKOTHDataSize; ++i) {
        Racer* racer = lpKOTHData[i].lpRacer;
        // Scaled by the step time, so a full second alone in the zone adds kPointsPerSecond
        // whatever the logic rate.
        if (racer != nullptr && lpKOTHData[i].eRacerState == eKOTHState_Parked)
            rule->SetScore(racer, rule->fGetScore(racer) + kPointsPerSecond * GameTime::ms_fLogicTime.v);
    }
}

// Has to run before racers are marked again, or one who has left the zone would still count as
// parked.
void KingOfTheHillPlugin::ResetRacerState()
{
    for (int i = 0; i < iKOTHDataSize; ++i)
        if (lpKOTHData[i].lpRacer != nullptr)
            lpKOTHData[i].eRacerState = eKOTHState_NotParked;
}

// Marking a racer twice changes nothing, so several contacts in one step count once.
void KingOfTheHillPlugin::RacerEnteredZone(Racer* racer)
{
    for (int i = 0; racer != nullptr && i < iKOTHDataSize; ++i)
        if (lpKOTHData[i].lpRacer == racer && lpKOTHData[i].eRacerState == eKOTHState_NotParked)
            lpKOTHData[i].eRacerState = eKOTHState_Parked;
}

KingOfTheHillPlugin::eKOTHRacerState KingOfTheHillPlugin::GetRacerState(const Racer* racer) const
{
    for (int i = 0; racer != nullptr && i < iKOTHDataSize; ++i)
        if (lpKOTHData[i].lpRacer == racer)
            return lpKOTHData[i].eRacerState;
    // Reached for a null racer and for one without an entry.
    return eKOTHState_None;
}

void KingOfTheHillPlugin::RequestHUD(int racer) { RequestHudElements(racer, kKOTHHudElements); }

void KingOfTheHillPlugin::SetupHudControllerObjects(int racer)
{
    SetupArrows(racer);
    for (uint32_t v = 0; v < m_uNumViews && v < kMaxViews; ++v) {
        g_scene_manager.SetNewTexture(m_hudArrows[v][v].m_arrowObjectHash, Hash("Map_head_Crown.tga"), Hash("HUD"));
        // ShowZone points the arrows when a zone comes up; arrows set up after that get the live
        // zone here.
        m_hudArrows[v][v].m_pCollidableBody = m_pCurrentZone;
    }
}
