/*
 * Reads and updates the current player's progress in g_SaveData for the running game, mostly by
 * forwarding to the current Licence or its record. After a load, UpdateGameAfterLoad hands the
 * stored unlocks, options and time played to the live systems; UpdateLicenceBeforeSave carries the
 * time back before a save. In between, events reported with a racer or an item pass
 * IsPrimaryLocalHuman before they count. Missions are searched as an ordered array, and grand prix
 * as three equal blocks, one per difficulty. Nothing here writes to storage: ForceSave updates the
 * record and posts a message asking for the save.
 */
#include "progress/SaveGameManager.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "items/Item.h"
#include "progress/AchievementProgress.h"
#include "progress/Licence.h"
#include "progress/MissionPyramid.h"
#include "progress/ProgressHooks.h"
#include "progress/SaturatingAdd.h"
#include "progress/SaveData.h"
#include "progress/achievements/AchievementManager.h"
#include "race/GhostData.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

SaveGameManager* SaveGameManager::s_pInstance = nullptr;

namespace {

// Looked up anew on each call, so a change of profile takes effect at once. Don't keep the
// reference, or a pointer derived from it, across such a change.
Licence& Current() { return g_SaveData.GetCurrentLicence(); }

MissionData* Missions() { return Current().m_LicenceData.m_MissionData; }

constexpr uint32_t kMissions = LicenceStruct::kMissions;
constexpr uint32_t kGrandPrix = LicenceStruct::kGrandPrixPerDifficulty;

LicenceStruct& Record() { return Current().m_LicenceData; }

// Index of the first locked record, or kMissions when none is locked, so callers must test the
// result before using it as an index. Records behind the first locked one are not looked at.
uint32_t FirstLockedMission()
{
    uint32_t i = 0;
    while (i < kMissions && Missions()[i].bGetIsUnlocked())
        ++i;
    return i;
}

// The profile a signed index names: negative for the current one; an index
// past the last profile names none.
LicenceStruct* LicenceAt(int32_t index)
{
    if (index < 0)
        return &Current().m_LicenceData;
    // Negative values are gone by here, so the unsigned compare only has to reject the top: with
    // four profiles, 0 to 3 pass and 4 gives null.
    return static_cast<uint32_t>(index) < SaveData::kLicences ? &g_SaveData.m_Licence[index].m_LicenceData : nullptr;
}

// The passes of the next-mission search, in order of preference.
bool IsJustUnlocked(const MissionData& m) { return m.bGetIsJustUnlocked(); }
// A lower rank is a better one, so a mission at exactly kSuccessRank counts as done.
bool IsNotYetDone(const MissionData& m) { return m.eBestRank > MissionData::kSuccessRank; }
bool IsAny(const MissionData&) { return true; }

// The ghost slot of a track; null for a track that has none.
GhostSaveDataStruct* GhostSlot(uint32_t track)
{
    // The current profile serves only to turn the track hash into an index; the slot itself comes
    // from the array all profiles share. An index of kSlots or more is how a track without a slot
    // shows up.
    const uint32_t index = Current().StageHashToIndex(track);
    return index < GhostSaveData::kSlots ? &g_SaveData.m_GhostSaveData.m_GhostSaveData[index] : nullptr;
}

} // namespace

SaveGameManager::SaveGameManager()
{
    // One manager at a time: the destructor clears the pointer, so another can be constructed
    // afterwards.
    KART_ASSERT(s_pInstance == nullptr);
    s_pInstance = this;
}

SaveGameManager::~SaveGameManager() { s_pInstance = nullptr; }

// The timer holds the running total and the record only a copy. After a change of profile,
// UpdateGameAfterLoad has to run before this, or the previous profile's time would be written into
// the new one.
void SaveGameManager::UpdateLicenceBeforeSave() { Record().m_iTimePlayed = m_TimePlayedTimer.m_uTime; }

void SaveGameManager::UpdateGameAfterLoad()
{
    // Must come before the loop, which only adds unlocks: those taken over from the previously
    // current profile would otherwise remain.
    TournamentHandler::ClearTournamentUnlocks(-1);
    for (int32_t difficulty = 0; difficulty < 3; ++difficulty) {
        // The grand prix of difficulty d start at d * kGrandPrix, so entry i of difficulty 2 is
        // record 2 * kGrandPrix + i.
        const TournamentInfo* block = &Record().m_Tournaments[static_cast<uint32_t>(difficulty) * kGrandPrix];
        // Stops at the first locked grand prix of the difficulty; an unlocked one behind it is not
        // passed on.
        for (uint32_t i = 0; i < kGrandPrix && block[i].m_bUnlocked; ++i)
            TournamentHandler::UnlockTournamentByHash(block[i].m_uNameHash, difficulty);
    }
    Current().UpdateAfterLoad();
    const SaveOptionsData& options = g_SaveData.m_OptionsData[g_SaveData.m_uCurrentLicence];
    options.m_AudioData.ApplyOptions();
    options.m_DisplayData.ApplyOptions();
    m_TimePlayedTimer.m_uTime = Record().m_iTimePlayed;
}

void SaveGameManager::ForceSave()
{
    // Done before the autosave test, so the record has the current time played even when no save
    // is requested. A missing hook counts as autosave off.
    UpdateLicenceBeforeSave();
    const ProgressHooks& hooks = GetProgressHooks();
    if (hooks.isAutosaveEnabled == nullptr || !hooks.isAutosaveEnabled())
        return;
    VrnScriptVM::VMValue value;
    // The message carries an array with the single element 0. If the array can't be created, the
    // message is still posted, with the value as it stands.
    if (VrnScriptVMArrayTypeHandler::CreateArray(&value, 1)) {
        VrnScriptVM::VMValue zero;
        zero = 0;
        VrnScriptVMArrayTypeHandler::Set(value, 0, zero);
    }
    DebugTTYPrint(tty::kGame, "Adding the Memcard Save Message\n");
    FEMessagePort::Post(Hash("SaveGameManager"), Hash("bkt_memcard"), Hash("MEMCARD_SAVE"), value);
}

bool SaveGameManager::ShouldPlayCredits(bool asked) const
{
    // Only reads the played flag, so the answer can stay true on repeated calls until other code
    // sets it.
    return asked && GetTournamentsWon() == 6 && Licence::GetIsFinalRoundofGP() && !Record().m_bGPCreditsPlayed;
}

uint32_t SaveGameManager::UnlockNextMission()
{
    const uint32_t index = FirstLockedMission();
    if (index == kMissions)
        return 0;
    MissionData& mission = Missions()[index];
    mission.UnlockRule(true, true);
    return mission.hMissionNameHash;
}

bool SaveGameManager::IsNextMissionToUnlockTheLast() const
{
    const uint32_t index = FirstLockedMission();
    // With 10 blocks, a first locked index of 9 gives true and 8 gives false. When everything is
    // unlocked the index is kMissions and the answer is false, as nothing is left to unlock.
    return index < kMissions && index + 1 >= MissionPyramid::GetNumBlocks();
}

uint32_t SaveGameManager::GetNumMissionsUnlockedBelowSuccessLevel(uint8_t rank) const
{
    // The shared count is capped at the array size, so the loop can't run past the records.
    const uint32_t missions = std::min(Licence::GetSharedCounts().m_uNumMissions, kMissions);
    uint32_t below = 0;
    for (uint32_t i = 0; i < missions && Missions()[i].bGetIsUnlocked(); ++i)
        if (Missions()[i].eBestRank > rank)
            ++below;
    return below;
}

uint32_t SaveGameManager::GetNextUnlockedMission(uint32_t missionHash) const
{
    // Each pass searches all the other records before the next begins, so a just-unlocked mission
    // far away beats a nearer one that is merely unfinished.
    constexpr bool (*kPasses[])(const MissionData&) = {IsJustUnlocked, IsNotYetDone, IsAny};
    const MissionData* missions = Missions();
    for (uint32_t i = 0; i < kMissions; ++i) {
        if (missions[i].hMissionNameHash != missionHash)
            continue;
        for (const auto pass : kPasses)
            for (uint32_t j = (i + 1) % kMissions; j != i; j = (j + 1) % kMissions)
                if (missions[j].bGetIsUnlocked() && missions[j].hMissionNameHash != 0 && pass(missions[j]))
                    return missions[j].hMissionNameHash;
    }
    return 0;
}

void SaveGameManager::ClearMissionJustUnlockedFlags(uint32_t missionHash)
{
    // Goes on after a match, so every record with this hash is handled. The first argument stays
    // true, as in UnlockNextMission; only the second, the just-unlocked flag, is dropped.
    for (uint32_t i = 0; i < kMissions; ++i)
        if (Missions()[i].hMissionNameHash == missionHash)
            Missions()[i].UnlockRule(true, false);
}

void SaveGameManager::UpdateMissionScore(uint32_t missionHash, uint32_t rank, float score)
{
    Current().UpdateMissionScore(missionHash, rank, score);
}

void SaveGameManager::SetLicenceValue(uint32_t key, int32_t value, int32_t licence)
{
    // A profile index out of range is ignored in silence, like an unknown key.
    if (LicenceStruct* data = LicenceAt(licence); data != nullptr && key == SD_LICENCE_RACE_POINTS)
        data->m_iRacePoints = static_cast<uint32_t>(value);
}

int32_t SaveGameManager::GetLicenceValue(uint32_t key, int32_t licence) const
{
    const LicenceStruct* data = LicenceAt(licence);
    if (data == nullptr)
        return 0;
    switch (key) {
    case SD_LICENCE_RACE_POINTS:
        return static_cast<int32_t>(data->m_iRacePoints);
    case SD_LICENCE_TOTAL_SOLO_EVENTS:
        return static_cast<int32_t>(data->m_iSoloEvents);
    case SD_LICENCE_TOTAL_GROUP_EVENTS:
        return static_cast<int32_t>(data->m_iGroupEvents);
    case SD_LICENCE_TOTAL_RACES_PLAYED:
        // The key's name says races, but the games played are what it reads.
        return static_cast<int32_t>(data->m_iGamesPlayed);
    default:
        return 0;
    }
}

uint32_t SaveGameManager::GetVexaMiles() const { return Current().GetLicenceVexaMiles(); }

void SaveGameManager::SetVexaMiles(uint32_t total) { Current().SetLicenceVexaMiles(total); }

void SaveGameManager::UpdateMilesTravelled(uint32_t distance)
{
    Licence& licence = Current();
    // A saturating add, so a total near the top of its range does not wrap round to a small one.
    licence.SetLicenceDistanceTravelled(SaturatingAdd(licence.GetLicenceDistanceTravelled(), distance));
}

const BestTime& SaveGameManager::GetBestLap(uint32_t track, uint32_t index) const
{
    return Current().GetBestLap(track, index);
}

void SaveGameManager::TransferAchievementsFromSaveGame(uint8_t* achieved, uint8_t* written)
{
    const GameProgressDataStuct& record =
        g_SaveData.m_GameProgressSaveData[g_SaveData.m_uCurrentLicence].m_GameProgressSaveData;
    // Both arrays need room for kAchievements bytes. They receive the same values, so straight
    // after a load they show no difference between achieved and written.
    for (uint32_t i = 0; i < GameProgressDataStuct::kAchievements; ++i)
        achieved[i] = written[i] = static_cast<uint8_t>(record.bAchievementComplete[i]);
}

// The second array is not used; the achieved bytes alone are copied into the record, unchanged.
void SaveGameManager::TransferAchievementsToSaveGame(const uint8_t* achieved, const uint8_t*)
{
    GameProgressDataStuct& record = g_SaveData.m_GameProgressSaveData[g_SaveData.m_uCurrentLicence].m_GameProgressSaveData;
    for (uint32_t i = 0; i < GameProgressDataStuct::kAchievements; ++i)
        record.bAchievementComplete[i] = static_cast<int8_t>(achieved[i]);
}

bool SaveGameManager::IsPrimaryLocalHuman(const Racer* racer)
{
    // The null tests guard the accesses that follow them, so keep their order. Remote racers are
    // turned away even when a human drives them.
    if (racer == nullptr || !racer->IsControlType_Human() || racer->IsControlType_Remote() || racer->m_pControl == nullptr)
        return false;
    // Without a master-controller callback, pad 0 is taken as the master.
    const int32_t master = RaceManager::ms_pfnMasterController != nullptr ? RaceManager::ms_pfnMasterController() : 0;
    return racer->m_pControl->m_ControlData.m_uiPadNum == static_cast<uint32_t>(master);
}

void SaveGameManager::GimmickDestroyed(const Item* item)
{
    // The launch racer may be null; IsPrimaryLocalHuman answers false for it.
    if (item != nullptr && IsPrimaryLocalHuman(item->GetLaunchRacer()))
        Current().IncrementGimmicksDestroyed();
}

void SaveGameManager::IncrementItemsCollected(const Racer* racer)
{
    if (IsPrimaryLocalHuman(racer))
        Current().IncrementItemsCollected();
}

void SaveGameManager::IncrementValtorMoves(const Racer* racer)
{
    if (IsPrimaryLocalHuman(racer))
        Current().IncrementValtorMoves();
}

void SaveGameManager::OpponentHit(const Racer* racer, uint32_t weapon)
{
    if (!IsPrimaryLocalHuman(racer) || std::find(std::begin(m_aWeaponRing), std::end(m_aWeaponRing), weapon) !=
                                           std::end(m_aWeaponRing))
        return;
    // Overwrites the oldest entry once the ring is full: the index runs from 9 back to 0, so the
    // eleventh different weapon replaces the first, which could then count again. Weapons rejected
    // above are not entered. The ring belongs to the manager, not to the profile, and a load does
    // not clear it.
    m_aWeaponRing[m_uWeaponCounter] = weapon;
    m_uWeaponCounter = (m_uWeaponCounter + 1) % kWeaponRing;
    Current().IncrementOpponentHits();
}

void SaveGameManager::IncrementNetworkKills() { Current().IncrementNetworkKills(); }
uint32_t SaveGameManager::GetNumNetworkKills() const { return Current().GetNumNetworkKills(); }
void SaveGameManager::IncrementItemKills() { Current().IncrementItemKills(); }
uint32_t SaveGameManager::GetNumItemKills() const { return Current().GetNumItemKills(); }
void SaveGameManager::ClearHighSpeedStartCounter() { Current().ClearHighSpeedStartCounter(); }
uint32_t SaveGameManager::GetHighSpeedStartCounter() const { return Record().m_iHighSpeedStartCounter; }
uint32_t SaveGameManager::IncHighSpeedStartCounter() {
    CountOne(Record().m_iHighSpeedStartCounter);
    return Record().m_iHighSpeedStartCounter;
}

bool SaveGameManager::UpdateRacerZentrixMoveUsed(uint32_t racerHash)
{
    return Current().UpdateRacerZentrixMoveUsed(racerHash);
}

bool SaveGameManager::PersonalBestAchieved(bool all) const { return Current().GetLicencePersonalBestAchieved(all); }
void SaveGameManager::UpdateStaffGhostBeaten(uint32_t trackHash) { Current().SetLicenceTimeTrialBeaten(trackHash); }
bool SaveGameManager::AllStaffGhostsBeaten() const { return Current().GetLicenceTimeTrialPercentageBeaten() == 100; }

void SaveGameManager::UpdatePlayersUsed(uint32_t racerHash)
{
    Current().SetRacerUsed(racerHash);
    // Tested on each call, so the notification goes out again whenever this runs after the set is
    // complete.
    if (Current().AllRacersUsed())
        g_achievementManager.AchievementNotification(eAllRacers, nullptr, nullptr, nullptr);
}

bool SaveGameManager::UpdateTracksUsed(uint32_t trackHash)
{
    Current().SetTrackUsed(trackHash);
    return Current().AllTracksUsed();
}

bool SaveGameManager::GetTracksUsedProgress(AchievementProgress* progress) const
{
    progress->m_iNumComplete = static_cast<int32_t>(Current().GetNumTracksUsed());
    progress->m_iTotal = static_cast<int32_t>(Licence::GetNumTracks());
    return true;
}

bool SaveGameManager::GetPlayersUsedProgress(AchievementProgress* progress) const
{
    progress->m_iNumComplete = static_cast<int32_t>(Current().GetLicenceRacersThatHaveWon());
    progress->m_iTotal = static_cast<int32_t>(Licence::GetNumRacers());
    return true;
}

bool SaveGameManager::GetShoppingProgress(AchievementProgress* progress) const
{
    return Current().GetLicenceShoppingProgress(progress);
}

uint32_t SaveGameManager::UpdateTournamentsWon(uint32_t grandPrixHash)
{
    // Used directly as a block index, so it has to be 0, 1 or 2.
    const int32_t difficulty = Licence::GetTournamentDifficultyFromHash();
    TournamentInfo* block = &Record().m_Tournaments[static_cast<uint32_t>(difficulty) * kGrandPrix];
    for (uint32_t i = 0; i < kGrandPrix; ++i)
        if (block[i].m_uNameHash == grandPrixHash)
            block[i].m_uBestPosition = 0;
    return GetTournamentsWon();
}

uint32_t SaveGameManager::GetTournamentsWon() const
{
    const TournamentInfo* records = Record().m_Tournaments;
    uint32_t won = 0;
    // Entry i names the same grand prix in each block, so a win at several difficulties counts
    // once: entry 1 won at difficulties 0 and 2 and entry 3 won at difficulty 1 give 2.
    for (uint32_t i = 0; i < kGrandPrix; ++i)
        if (records[i].m_uBestPosition == 0 || records[kGrandPrix + i].m_uBestPosition == 0 ||
            records[2 * kGrandPrix + i].m_uBestPosition == 0)
            ++won;
    return won;
}

uint32_t SaveGameManager::UpdateTournamentsParticipatedIn() {
    CountOne(Record().m_iNumCupsRaced);
    return Record().m_iNumCupsRaced;
}
uint32_t SaveGameManager::GetTournamentsParticipatedIn() const { return Record().m_iNumCupsRaced; }

uint32_t SaveGameManager::GetBestGhostTime(uint32_t track) const
{
    const GhostSaveDataStruct* slot = GhostSlot(track);
    // A clip shorter than its header is treated as no ghost, so the header is not read from bytes
    // the clip doesn't have.
    if (slot == nullptr || slot->m_uiCompressedSize < sGhostDataHeader::kSize)
        return kNoRaceTime;
    sGhostDataHeader header;
    header.Read(slot->m_CompressedGhostClip);
    // The race time only helps to decide whether the header is valid; the value returned is the
    // best lap.
    const bool timed = header.race_time != 0 && header.best_lap != 0 && header.best_lap != kNoRaceTime;
    return timed ? header.best_lap : kNoRaceTime;
}

void SaveGameManager::SaveGhostData(const GhostData& ghost, uint32_t track)
{
    GhostSaveDataStruct* slot = GhostSlot(track);
    const uint8_t* clip = ghost.GetGameClip();
    const uint32_t size = ghost.GetGameClipSize();
    // All checks come before the first write, so a rejected ghost leaves the slot intact; the size
    // limit keeps the copy inside the slot's buffer. Times are not compared, so a slower ghost
    // replaces a faster one unless the caller decides otherwise.
    if (slot == nullptr || clip == nullptr || size == 0 || size > GhostSaveDataStruct::kClipBytes)
        return;
    std::memcpy(slot->m_CompressedGhostClip, clip, size);
    // Bytes of a longer earlier clip stay behind the new one, so readers must go by this size and
    // not by the buffer's.
    slot->m_uiCompressedSize = size;
    slot->m_uiRacerNameHash = ghost.GetRacerNameHash();
}

bool SaveGameManager::GetGhostClipExists(uint32_t track) const { return GetGhostClipDataSize(track) != 0; }

uint32_t SaveGameManager::GetGhostClipRacerName(uint32_t track) const
{
    const GhostSaveDataStruct* slot = GhostSlot(track);
    return slot != nullptr ? slot->m_uiRacerNameHash : 0;
}

const uint8_t* SaveGameManager::GetGhostClipData(uint32_t track) const
{
    const GhostSaveDataStruct* slot = GhostSlot(track);
    // Not null for a slot that is merely empty, so ask GetGhostClipExists or the size first. The
    // pointer leads into the slot itself, and the next SaveGhostData for this track changes the
    // bytes behind it.
    return slot != nullptr ? slot->m_CompressedGhostClip : nullptr;
}

uint32_t SaveGameManager::GetGhostClipDataSize(uint32_t track) const
{
    const GhostSaveDataStruct* slot = GhostSlot(track);
    return slot != nullptr ? slot->m_uiCompressedSize : 0;
}
