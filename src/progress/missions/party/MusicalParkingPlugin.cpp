/*
 * Runs the parking game as a state machine over a table of racers. UpdateState takes the music
 * from Waiting to Running, counts the play time down to Stopped and, once enough racers have
 * parked, asks for Done. SetMusicState does the work of entering a state: zones open on Stopped,
 * and EndCycle settles the round on Done, then either starts the music again or ends the mission.
 * RacerEnteredZone and RacerExitedZone change the racers' entries between steps, and UpdateState
 * learns of it through CountParked. InitState must have built the table before a round can start.
 */
#include "progress/missions/party/MusicalParkingPlugin.h"

#include "engine/debug/KoDebugPrims.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"

namespace {

void ParkingShowZone(uint32_t zone, bool show)
{
    ItemManager::ActivateAllItemsInLocatorGroup(MusicalParkingPlugin::ZoneGroup(zone), show, false, true, true);
}

} // namespace

MusicalParkingPlugin::MusicalParkingPlugin() : ValidCollectible(Hash("Fruit")) {}

uint32_t MusicalParkingPlugin::ZoneGroup(uint32_t zone) { return MissionKind::NumberedGroup("MISSION1_ParkingZone", zone); }

void MusicalParkingPlugin::InitState()
{
    eType = eMusicalParking_Plugin;
    // An existing table means the game is already set up: a repeated call changes nothing but the
    // type.
    if (lpParkingData != nullptr)
        return;
    if (Mission* mission = Mission::Get())
        MissionKind::FocusRandomRacer(*mission);
    iParkingDataSize = static_cast<int>(MissionKind::NumActiveRacers());
    lpParkingData = std::make_unique<ParkingData[]>(static_cast<size_t>(iParkingDataSize));
    // Entry i belongs to racer id i. An id without a racer keeps a null lpRacer, which the loops
    // over the table skip.
    for (int i = 0; i < iParkingDataSize; ++i)
        if (Racer* racer = MissionKind::RacerOfId(static_cast<uint32_t>(i)))
            lpParkingData[i] = {racer, eMPState_NotParked};
    iPlayersLeftIn = static_cast<int>(RaceHandler::GetNumRacers());
    // Comes last, as entering Waiting calls OpenZones, which reads both the table and
    // iPlayersLeftIn.
    SetMusicState(eMPMusicState_Waiting);
}

// Empties the entries but keeps the allocation and the music state. With no racer listed,
// HasRacers holds a waiting game back from starting.
void MusicalParkingPlugin::ResetState()
{
    for (int i = 0; i < iParkingDataSize; ++i)
        lpParkingData[i] = {};
    iPlayersLeftIn = 0;
    for (Item*& zone : pParkingZones)
        zone = nullptr;
    iZonesInUse = 0;
}

// InitState returns early while a table exists, so this release is what lets it build a new one.
void MusicalParkingPlugin::DestructState() { lpParkingData.reset(); }

// Gives null for a null racer and for one that is not in the table; the callers then do nothing or
// answer eMPState_None.
MusicalParkingPlugin::ParkingData* MusicalParkingPlugin::Entry(const Racer* racer) const
{
    for (int i = 0; racer != nullptr && i < iParkingDataSize; ++i)
        if (lpParkingData[i].lpRacer == racer)
            return &lpParkingData[i];
    return nullptr;
}

int MusicalParkingPlugin::CountParked() const
{
    int parked = 0;
    for (int i = 0; i < iParkingDataSize; ++i)
        parked += lpParkingData[i].lpRacer != nullptr && lpParkingData[i].eRacerState == eMPState_Parked ? 1 : 0;
    return parked;
}

bool MusicalParkingPlugin::HasRacers() const
{
    for (int i = 0; i < iParkingDataSize; ++i)
        if (lpParkingData[i].lpRacer != nullptr)
            return true;
    return false;
}

void MusicalParkingPlugin::SetMusicState(eMPMusicState state)
{
    // Asking for the current state again must not refill the play time or open further zones.
    if (state == eMusicState)
        return;
    // Stored before the switch because EndCycle calls back into this method: its request for
    // Running has to find Done here, and must still stand when the outer call returns.
    eMusicState = state;
    switch (state) {
    case eMPMusicState_Running: fPlayTime = kMusicSeconds; break;
    case eMPMusicState_Done: EndCycle(); break;
    case eMPMusicState_Waiting:
    case eMPMusicState_Stopped:
        fPlayTime = 0.0f;
        OpenZones();
        break;
    case eMPMusicState_Unset: break;
    }
}

// Traced with four racers, three of them parked: the fourth goes out, iPlayersLeftIn falls from 4
// to 3, the three return to NotParked and the music runs again, so the next stop opens two zones.
void MusicalParkingPlugin::EndCycle()
{
    Mission* mission = Mission::Get();
    // With one racer left no zone opened: it has nothing to lose.
    const bool contested = iPlayersLeftIn > 1;
    for (int i = 0; i < iParkingDataSize; ++i) {
        ParkingData& entry = lpParkingData[i];
        if (entry.lpRacer == nullptr)
            continue;
        if (entry.eRacerState == eMPState_NotParked && contested) {
            entry.eRacerState = eMPState_Out;
            --iPlayersLeftIn;
            if (mission != nullptr)
                mission->bEliminateCarFromMission(entry.lpRacer);
        } else if (entry.eRacerState == eMPState_Parked) {
            entry.eRacerState = eMPState_NotParked;
            if (mission != nullptr)
                mission->ResumeRacer(entry.lpRacer);
        }
    }
    // Closes all ten groups, since which ones were opened is not kept after OpenZones returns.
    for (uint32_t zone = 0; zone < kNumZones; ++zone)
        ParkingShowZone(zone, false);
    for (Item*& zone : pParkingZones)
        zone = nullptr;
    iZonesInUse = 0;
    if (iPlayersLeftIn <= 1 && mission != nullptr)
        LastOneStanding(*mission);
    else
        SetMusicState(eMPMusicState_Running);
}

// Another cycle would only put the winner out: the mission is over, and
// won by the racer still in play, whose grade says so (the kind keeps no
// score of its own).
void MusicalParkingPlugin::LastOneStanding(Mission& mission)
{
    MissionRule* rule = MissionKind::RuleOfType(mission, kScoreType_MusicalParking);
    // EndCycle has already put a parked winner back to NotParked and the losers are Out, so this
    // state picks out the winner. Without a rule the score is skipped, but the mission still ends.
    for (int i = 0; rule != nullptr && i < iParkingDataSize; ++i)
        if (lpParkingData[i].lpRacer != nullptr && lpParkingData[i].eRacerState == eMPState_NotParked)
            rule->SetScore(lpParkingData[i].lpRacer, MissionKind::Threshold(*rule, RANK_AAA));
    RaceHandler::SetGameResult(eResult_MissionComplete);
    MissionKind::PostMissionMessage(mission, MissionOver);
}

void MusicalParkingPlugin::OpenZones()
{
    bool opened[kNumZones] = {};
    int count = 0;
    for (int i = 0; i < iParkingDataSize; ++i) {
        // The limit is one zone fewer than the racers left in, and at most ten. A lone racer gives
        // a limit of 0, so nothing opens.
        if (lpParkingData[i].lpRacer == nullptr || lpParkingData[i].eRacerState != eMPState_NotParked ||
            count >= iPlayersLeftIn - 1 || count >= static_cast<int>(kNumZones))
            continue;
        uint32_t zone = (RandGame.getRandMT_uint32_t() & 0xFFFFu) % kNumZones;
        // Draws again until the zone is a new one. This ends because fewer than ten are open
        // whenever a draw is made.
        while (opened[zone])
            zone = (RandGame.getRandMT_uint32_t() & 0xFFFFu) % kNumZones;
        opened[zone] = true;
        ++count;
        ParkingShowZone(zone, true);
    }
}

void MusicalParkingPlugin::UpdateState()
{
    // The step that starts the music does not count down, so the full ten seconds are left for the
    // steps after it.
    const bool justStarted = eMusicState == eMPMusicState_Waiting && RaceHandler::GetIsRacing() && HasRacers();
    if (justStarted)
        SetMusicState(eMPMusicState_Running);
    if (eMusicState == eMPMusicState_Running && !justStarted) {
        if (fPlayTime >= 0.0f)
            fPlayTime -= GameTime::ms_fLogicTime.v;
        // Entering Stopped opens the zones, and the test below already runs in the same step.
        if (fPlayTime < 0.0f)
            SetMusicState(eMPMusicState_Stopped);
    }
    // With one racer left this is 0 == 0 at once, which leads straight through EndCycle to the end
    // of the mission.
    if (eMusicState == eMPMusicState_Stopped && CountParked() == iPlayersLeftIn - 1)
        SetMusicState(eMPMusicState_Done);
}

void MusicalParkingPlugin::RacerEnteredZone(Racer* racer, Item* zone)
{
    // A zone holds one racer: a second one entering it is turned away before its entry is looked
    // at.
    for (int z = 0; z < iZonesInUse; ++z)
        if (pParkingZones[z] == zone)
            return;
    ParkingData* entry = Entry(racer);
    // Racers that are parked, out or not in the table cannot take a zone.
    if (entry == nullptr || entry->eRacerState != eMPState_NotParked)
        return;
    entry->eRacerState = eMPState_Parked;
    if (Mission* mission = Mission::Get())
        mission->bParkCar(racer);
    // The list has eight places. A zone beyond them is not recorded, though its racer still counts
    // as parked.
    if (iZonesInUse < static_cast<int>(kMaxTakenZones))
        pParkingZones[iZonesInUse++] = zone;
    if (zone != nullptr)
        zone->SetEmCollisionObjectActiveFlag(Hash("TRIG"), false);
}

// Affects a parked racer alone, so one that is out cannot come back into play by leaving a zone.
// CountParked drops by one with it.
void MusicalParkingPlugin::RacerExitedZone(Racer* racer)
{
    if (ParkingData* entry = Entry(racer); entry != nullptr && entry->eRacerState == eMPState_Parked)
        entry->eRacerState = eMPState_NotParked;
}

MusicalParkingPlugin::eMPRacerState MusicalParkingPlugin::GetRacerState(const Racer* racer) const
{
    const ParkingData* entry = Entry(racer);
    return entry != nullptr ? entry->eRacerState : eMPState_None;
}

void MusicalParkingPlugin::DebugRender(int, int)
{
    for (int i = 0; i < iParkingDataSize; ++i) {
        const ParkingData& entry = lpParkingData[i];
        if (entry.lpRacer == nullptr || entry.eRacerState == eMPState_None)
            continue;
        const uint32_t colour = entry.eRacerState == eMPState_Out      ? 0xFFFF00FFu
                                : entry.eRacerState == eMPState_Parked ? 0x0000FFFFu
                                                                       : 0xFF0000FFu;
        const KoVector3& at = entry.lpRacer->m_vPosition;
        Debug_DrawSphere3d(at.x, at.y, at.z, 4.0f, colour);
    }
}
