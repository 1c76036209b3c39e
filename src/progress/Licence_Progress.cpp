// Profile operations: missions, grand prix, best times, miles awards and
// the completion percentages.
#include <span>

#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "progress/AchievementProgress.h"
#include "progress/Licence.h"
#include "progress/LicenceRanges.h"

using namespace licence_ranges;

namespace {

// Keeps and answers for progress in missions, grand prix, best times and miles awards, and turns
// it into completion percentages. Most calls go from a hash to a record in the profile, and
// several then use that record's position as an index into other data. This relies on the layout
// InitialiseLicence makes, with regular tracks first and each grand prix in the same slot of all
// three difficulty blocks. The totals come from ms_Shared, so that call has to come before any
// percentage is asked for. For mission ranks and finishing positions, the lower number is the
// better one.
constexpr uint32_t kPerDifficulty = LicenceStruct::kGrandPrixPerDifficulty;
// The highest rank number that still counts as played.
constexpr uint8_t kRankE = 6;

// Returned by reference when a lap or race asked for is out of range, so it has to live as long as
// the program.
const BestTime kNoBestTime{0, BestTime::kNoTime, false};
const TournamentInfo kNoTournament;

// Points into the caller's array, which lets the award methods subtract the array's start to get
// the mission's position.
const MissionData* FindMission(std::span<const MissionData> missions, uint32_t hash)
{
    return FindBy(missions, &MissionData::hMissionNameHash, hash);
}

// The block of one difficulty, empty outside 0-2.
template <typename Records>
auto Block(Records& tournaments, int32_t difficulty)
{
    using Record = std::remove_reference_t<decltype(tournaments[0])>;
    if (difficulty < 0 || difficulty > 2)
        return std::span<Record>();
    // Blocks lie end to end: with 8 per difficulty, difficulty 1 covers records 8 to 15. The empty
    // span given for other values makes searches find nothing rather than read past the array.
    return std::span<Record>(&tournaments[static_cast<uint32_t>(difficulty) * kPerDifficulty], kPerDifficulty);
}

// The difficulties a change of `difficulty` applies to: all three when it
// is negative.
std::span<const int32_t> Difficulties(const int32_t& difficulty)
{
    // The result is a view, so the list is static and `difficulty` comes by reference: for one
    // difficulty the span points at the caller's own variable, which must outlive the loop.
    static constexpr int32_t kAll[] = {0, 1, 2};
    return difficulty < 0 ? std::span<const int32_t>(kAll) : std::span<const int32_t>(&difficulty, 1);
}

// Null for an unknown name and for an empty block, so callers need no separate test of the
// difficulty.
template <typename Range>
auto FindByName(Range block, uint32_t hash)
{
    return FindBy(block, &TournamentInfo::m_uNameHash, hash);
}

// Mission records that take part in a requirement, and which of them are
// complete to the rank.
struct MissionCount {
    uint32_t total = 0;
    uint32_t complete = 0;
};

// Any and All consider each position that has a mission, the starring and standard types a part of
// those. Specific considers one hash and refuses 0, which would otherwise match the empty
// positions.
MissionCount CountMissions(std::span<const MissionData> missions, uint8_t rank, MissionTypeRequired type,
                           uint32_t hash)
{
    MissionCount count;
    for (const MissionData& m : missions) {
        bool counted = m.hMissionNameHash != 0;
        if (type == kMissionType_AllStarring)
            counted = counted && m.bStarringMission;
        else if (type == kMissionType_AllStandard)
            counted = counted && !m.bStarringMission;
        else if (type == kMissionType_Specific)
            counted = hash != 0 && m.hMissionNameHash == hash;
        if (!counted)
            continue;
        ++count.total;
        // At or better than the rank: for rank 2, best ranks of 0, 2 and 4 count as two complete.
        count.complete += m.eBestRank <= rank ? 1 : 0;
    }
    return count;
}

// Rounds down, so 199 of 200 is 99 and 100 is reached only when nothing is missing. An empty whole
// gives 0 instead of dividing by zero.
uint32_t Percent(uint32_t part, uint32_t whole)
{
    return whole == 0 ? 0 : 100 * part / whole;
}

} // namespace

void Licence::SetLicenceMissionUnlocked(uint32_t hash, bool unlocked)
{
    for (MissionData& m : m_LicenceData.m_MissionData)
        if (m.hMissionNameHash == hash)
            m.UnlockRule(unlocked, false);
}

bool Licence::GetLicenceMissionUnlocked(uint32_t hash) const
{
    const MissionData* m = FindMission(m_LicenceData.m_MissionData, hash);
    return m != nullptr && m->bGetIsUnlocked();
}

bool Licence::GetLicenceMissionUnlockedFromIndex(uint32_t index) const
{
    // The bound is tested first, so an index past the array answers false without being read.
    return index < LicenceStruct::kMissions && m_LicenceData.m_MissionData[index].bGetIsUnlocked();
}

bool Licence::GetLicenceMissionJustUnlocked(uint32_t hash) const
{
    const MissionData* m = FindMission(m_LicenceData.m_MissionData, hash);
    return m != nullptr && m->bGetIsJustUnlocked();
}

int32_t Licence::GetLicenceMissionFirstUnplayed() const
{
    for (uint32_t i = 0; i < LicenceStruct::kMissions; ++i)
        if (m_LicenceData.m_MissionData[i].bGetIsJustUnlocked())
            return static_cast<int32_t>(i);
    return -1;
}

int32_t Licence::GetLicenceMissionLastUnplayed() const
{
    // The test uses i before lowering it, so the body sees the last index down to 0 and the
    // unsigned counter never wraps inside the loop.
    for (uint32_t i = LicenceStruct::kMissions; i-- > 0;)
        if (m_LicenceData.m_MissionData[i].bGetIsJustUnlocked())
            return static_cast<int32_t>(i);
    return -1;
}

// Goes by position in the pyramid, not by time: the furthest mission that has a rank is returned,
// even if an earlier one was played since.
int32_t Licence::GetLicenceMissionLastPlayed() const
{
    for (uint32_t i = LicenceStruct::kMissions; i-- > 0;)
        if (m_LicenceData.m_MissionData[i].eBestRank <= kRankE)
            return static_cast<int32_t>(i);
    return -1;
}

uint8_t Licence::GetLicenceMissionRank(uint32_t hash) const
{
    const MissionData* m = FindMission(m_LicenceData.m_MissionData, hash);
    // An unknown mission gives the same rank as one finished at the lowest, so this cannot tell
    // whether the mission exists.
    return m != nullptr ? m->eBestRank : kRankE;
}

void Licence::UpdateMissionScore(uint32_t hash, uint32_t rank, float score)
{
    for (MissionData& m : m_LicenceData.m_MissionData) {
        if (m.hMissionNameHash == hash) {
            // Only the first record with the hash is updated. The rank is narrowed to eight bits
            // and so must be below 256.
            m.Synchronise(hash, static_cast<uint8_t>(rank), score);
            return;
        }
    }
}

// Any and Specific need one complete mission, the All types need every one considered. With none
// to consider, an All type is met, since 0 equals 0.
bool Licence::AllMissionsCompleteToRank(uint8_t rank, MissionTypeRequired type, uint32_t hash) const
{
    const MissionCount count = CountMissions(m_LicenceData.m_MissionData, rank, type, hash);
    switch (type) {
    case kMissionType_Any:
    case kMissionType_Specific:
        return count.complete != 0;
    case kMissionType_AllStarring:
    case kMissionType_AllStandard:
    case kMissionType_All:
        return count.complete == count.total;
    }
    return true;
}

// Puts the same count in the form of progress; `progress` must not be null. Specific reports 0 of
// 0 for a mission without a record.
bool Licence::GetNumMissionsCompleteToRank(uint8_t rank, MissionTypeRequired type, uint32_t hash,
                                           AchievementProgress* progress) const
{
    const MissionCount count = CountMissions(m_LicenceData.m_MissionData, rank, type, hash);
    switch (type) {
    case kMissionType_Any:
        // One mission is enough for Any, so its progress is 0 of 1 or 1 of 1, however many are
        // complete.
        progress->m_iTotal = 1;
        progress->m_iNumComplete = count.complete != 0 ? 1 : 0;
        return true;
    case kMissionType_AllStarring:
    case kMissionType_AllStandard:
    case kMissionType_All:
    case kMissionType_Specific:
        progress->m_iTotal = static_cast<int32_t>(count.total);
        progress->m_iNumComplete = static_cast<int32_t>(count.complete);
        return true;
    }
    // Both fields are written here too, so the caller does not read old numbers along with the
    // false.
    progress->m_iTotal = 0;
    progress->m_iNumComplete = 0;
    return false;
}

// A negative difficulty opens the grand prix in all three blocks, one above 2 in none. The last
// argument is not used.
void Licence::SetLicenceTournamentUnlocked(uint32_t hash, int32_t difficulty, bool)
{
    for (const int32_t d : Difficulties(difficulty))
        if (TournamentInfo* record = FindByName(Block(m_LicenceData.m_Tournaments, d), hash))
            record->m_bUnlocked = true;
}

// Keeps the better position: a 3 followed by a 5 stays 3. For a first result to be stored,
// kNeverFinished has to be above any real position.
void Licence::SetTournamentResult(uint32_t hash, int32_t difficulty, uint8_t position)
{
    for (const int32_t d : Difficulties(difficulty))
        if (TournamentInfo* record = FindByName(Block(m_LicenceData.m_Tournaments, d), hash))
            record->m_uBestPosition = position < record->m_uBestPosition ? position : record->m_uBestPosition;
    // Set from the hash alone, whether or not a record changed, and kept in the data all profiles
    // share.
    ms_Shared.m_bIsFinalRound = IsProperGP(hash);
}

// A difficulty outside 0 to 2 gives the blank record, but an unknown name gives the first record
// of the block. Compare m_uNameHash where the difference matters.
const TournamentInfo& Licence::GetLicenceTournamentInfo(uint32_t hash, int32_t difficulty) const
{
    const auto block = Block(m_LicenceData.m_Tournaments, difficulty);
    if (block.empty())
        return kNoTournament;
    const TournamentInfo* record = FindByName(block, hash);
    return record != nullptr ? *record : block[0];
}

uint8_t Licence::GetLicenceTournamentBestPosition(uint32_t hash, int32_t difficulty) const
{
    const TournamentInfo* record = FindByName(Block(m_LicenceData.m_Tournaments, difficulty), hash);
    return record != nullptr ? record->m_uBestPosition : TournamentInfo::kNeverFinished;
}

// The index counts from the start of the difficulty's block, not of the whole array. -1 means none
// is left or the difficulty is out of range.
int32_t Licence::GetLicenceTournamentFirstUnplayed(int32_t difficulty) const
{
    const auto block = Block(m_LicenceData.m_Tournaments, difficulty);
    for (uint32_t i = 0; i < block.size(); ++i)
        if (block[i].m_uBestPosition == TournamentInfo::kNeverFinished)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t Licence::GetLicenceTournamentLastUnplayed(int32_t difficulty) const
{
    const auto block = Block(m_LicenceData.m_Tournaments, difficulty);
    for (uint32_t i = static_cast<uint32_t>(block.size()); i-- > 0;)
        if (block[i].m_uBestPosition == TournamentInfo::kNeverFinished)
            return static_cast<int32_t>(i);
    return -1;
}

bool Licence::IsProperGP(uint32_t hash) const
{
    // The first block is enough, because a blank profile gets each grand prix in all three.
    return FindByName(Block(m_LicenceData.m_Tournaments, 0), hash) != nullptr;
}

int32_t Licence::GetTournamentDifficultyFromHash()
{
    // The setting holds the hash of the chosen option as a signed number. The hashes are cast to
    // match, since one with its top bit set reads as negative.
    const int32_t hash = g_GameSettings.Get(Hash("GameSetup.Difficulty")).get<int>();
    if (hash == static_cast<int32_t>(Hash("GS_Medium")))
        return 1;
    if (hash == static_cast<int32_t>(Hash("GS_Hard")))
        return 2;
    return 0; // GS_Easy and anything else
}

// The index is good for m_TrackInfo as well, where regular tracks come first. kStageLastValid
// means not found, and callers must test for it before indexing.
uint32_t Licence::StageHashToIndex(uint32_t hash) const
{
    const auto tracks = RegularTracks(*this);
    for (uint32_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].m_uHash == hash)
            return i;
    return kStageLastValid;
}

// Keeps the laps sorted from fastest to slowest. If the list held 50, 60 and 70, a 55 would take
// the second place, move 60 to the third and push 70 out.
void Licence::UpdateBestLap(uint32_t track, uint32_t time, uint32_t racer)
{
    const uint32_t index = StageHashToIndex(track);
    if (index >= kStageLastValid)
        return;
    TrackInfo& t = m_LicenceData.m_TrackInfo[index];
    for (uint32_t i = 0; i < TrackInfo::kBestLaps; ++i) {
        BestTime& entry = t.m_BestLap[i];
        if (time < entry.m_uTime) {
            // Set for a lap that enters the list at any place, not just the first.
            t.m_uFlags |= kOwned_PersonalBestLap;
            // Runs from the end backwards, so each entry is copied before it is overwritten.
            for (uint32_t j = TrackInfo::kBestLaps - 1; j > i; --j)
                t.m_BestLap[j] = t.m_BestLap[j - 1];
            entry = BestTime{racer, time, true};
            return;
        }
        // The same time by the same racer is not stored twice. An equal time by another racer goes
        // on and lands behind the one already held.
        if (time == entry.m_uTime && racer == entry.m_uRacerHash)
            return;
    }
}

void Licence::UpdateBestRaceTime(uint32_t track, uint32_t time, uint32_t racer, uint32_t laps)
{
    const uint32_t index = StageHashToIndex(track);
    if (laps < 1 || laps > TrackInfo::kBestRaces || index >= kStageLastValid)
        return;
    // One best time for each race length: a race of 3 laps uses entry 2. Unlike a lap, it sets no
    // personal best flag.
    BestTime& entry = m_LicenceData.m_TrackInfo[index].m_BestRaces[laps - 1];
    if (time < entry.m_uTime)
        entry = BestTime{racer, time, true};
}

const BestTime& Licence::GetBestLap(uint32_t track, uint32_t index) const
{
    if (index >= TrackInfo::kBestLaps)
        return kNoBestTime;
    const TrackInfo* t = Find(RegularTracks(*this), track);
    // An unknown track reads the first track's laps here, whereas GetBestRaceTime gives the empty
    // entry.
    return (t != nullptr ? *t : m_LicenceData.m_TrackInfo[0]).m_BestLap[index];
}

const BestTime& Licence::GetBestRaceTime(uint32_t track, uint32_t laps) const
{
    const TrackInfo* t = Find(RegularTracks(*this), track);
    if (t == nullptr || laps < 1 || laps > TrackInfo::kBestRaces)
        return kNoBestTime;
    return t->m_BestRaces[laps - 1];
}

uint32_t Licence::GetLicenceNumPersonalBests() const { return CountWith(RegularTracks(*this), kOwned_PersonalBestLap); }

bool Licence::GetLicencePersonalBestAchieved(bool all) const
{
    const auto tracks = RegularTracks(*this);
    const uint32_t n = CountWith(tracks, kOwned_PersonalBestLap);
    // With `all` every regular track needs a personal best, otherwise one is enough.
    return all ? n == tracks.size() : n != 0;
}

void Licence::SetLicenceTimeTrialBeaten(uint32_t hash)
{
    for (TrackInfo& t : RegularTracks(*this))
        if (t.m_uHash == hash)
            t.m_uFlags |= kOwned_StaffGhostBeaten;
}

bool Licence::GetLicenceTimeTrialBeaten(uint32_t hash) const
{
    const TrackInfo* t = Find(RegularTracks(*this), hash);
    return t != nullptr && (t->m_uFlags & kOwned_StaffGhostBeaten) != 0;
}

// True when at least one of the given bits is set, not necessarily all of them.
bool Licence::GetLicenceAwardedVexaMilesForTrack(uint32_t hash, uint32_t flags) const
{
    const uint32_t index = StageHashToIndex(hash);
    return index < kStageLastValid && (m_LicenceData.m_TrackInfo[index].m_uFlags & flags) != 0;
}

void Licence::SetLicenceAwardedVexaMilesForTrack(uint32_t hash, uint32_t flags)
{
    const uint32_t index = StageHashToIndex(hash);
    // The award bits share m_uFlags with ownership and use, so other bits passed in would change
    // those too.
    if (index < kStageLastValid)
        m_LicenceData.m_TrackInfo[index].m_uFlags |= flags;
}

bool Licence::GetLicenceGPAwardedVexaMiles(uint32_t hash, int32_t difficulty, uint32_t flags) const
{
    const TournamentInfo* easy = FindByName(Block(m_LicenceData.m_Tournaments, 0), hash);
    const auto block = Block(m_LicenceData.m_Tournaments, difficulty);
    if (easy == nullptr || block.empty())
        return false;
    // The slot found in the first block is used in the asked one. The subtraction gives that slot
    // because the first block starts where the array does: slot 3 there is entry 3 of the hard
    // block.
    return (block[static_cast<uint32_t>(easy - m_LicenceData.m_Tournaments)].m_uVexaMilesAwarded & flags) != 0;
}

// Adds the bits or, with `set` false, takes them away. A negative difficulty does not mean all
// three here; it changes nothing.
void Licence::SetLicenceGPAwardedVexaMiles(uint32_t hash, int32_t difficulty, uint32_t flags, bool set)
{
    const TournamentInfo* easy = FindByName(Block(m_LicenceData.m_Tournaments, 0), hash);
    const auto block = Block(m_LicenceData.m_Tournaments, difficulty);
    if (easy == nullptr || block.empty())
        return;
    uint32_t& awarded = block[static_cast<uint32_t>(easy - m_LicenceData.m_Tournaments)].m_uVexaMilesAwarded;
    awarded = set ? awarded | flags : awarded & ~flags;
}

bool Licence::GetLicenceMissionAwardedVexaMiles(uint32_t hash, VexaMilesAwardTypes type) const
{
    const MissionData* m = FindMission(m_LicenceData.m_MissionData, hash);
    // Awards sit in an array beside the records, one entry for each position, so the record's
    // place gives the index.
    return m != nullptr && (m_LicenceData.m_uMissionVexaMilesAwarded[m - m_LicenceData.m_MissionData] & type) != 0;
}

void Licence::SetLicenceMissionAwardedVexaMiles(uint32_t hash, VexaMilesAwardTypes type, bool set)
{
    const MissionData* m = FindMission(m_LicenceData.m_MissionData, hash);
    if (m == nullptr)
        return;
    uint8_t& awarded = m_LicenceData.m_uMissionVexaMilesAwarded[m - m_LicenceData.m_MissionData];
    // The bit operations work in int, hence the cast back to one byte; a type above 255 would be
    // lost.
    awarded = static_cast<uint8_t>(set ? awarded | type : awarded & ~type);
}

uint32_t Licence::GetNumMissionsAtSuccess() const
{
    uint32_t n = 0;
    // Empty positions are left out, as they are from m_uNumMissions, which this count is divided
    // by.
    for (const MissionData& m : m_LicenceData.m_MissionData)
        n += m.hMissionNameHash != 0 && m.eBestRank <= MissionData::kSuccessRank ? 1 : 0;
    return n;
}

// A grand prix counts once, however many difficulties it was placed in. The same slot is read in
// each block, and only slots below the shared count are looked at.
uint32_t Licence::GetNumGrandPrixPlaced() const
{
    uint32_t n = 0;
    for (uint32_t k = 0; k < ms_Shared.m_uNumGrandPrix && k < kPerDifficulty; ++k) {
        bool placed = false;
        for (int32_t d = 0; d < 3; ++d)
            placed = placed || Block(m_LicenceData.m_Tournaments, d)[k].m_uBestPosition <= 2;
        n += placed ? 1 : 0;
    }
    return n;
}

uint32_t Licence::GetNumPurchased() const
{
    return CountPurchased(Drivers(*this)) + CountPurchased(RegularTracks(*this)) + CountPurchased(Music(*this)) +
           CountPurchased(Movies(*this)) + CountPurchased(Pictures(*this));
}

// What the tables give from the start is not for sale: 30 tracks with 12 open leave 18. Bonus
// drivers and arenas never entered these totals.
uint32_t Licence::GetNumPurchasable()
{
    const StaticLicenceData& n = ms_Shared;
    return (n.m_uNumRacers - n.m_uNumInitialRacers) + (n.m_uNumTracks - n.m_uNumInitialTracks) +
           (n.m_uNumMusicItems - n.m_uNumInitialMusicItems) + (n.m_uNumMovieItems - n.m_uNumInitialMovieItems) +
           (n.m_uNumPictureItems - n.m_uNumInitialPictureItems);
}

uint32_t Licence::GetLicenceMissionPercentageUnlocked() const
{
    return Percent(GetNumMissionsAtSuccess(), ms_Shared.m_uNumMissions);
}

uint32_t Licence::GetLicenceGrandPrixPercentageUnlocked() const
{
    return Percent(GetNumGrandPrixPlaced(), ms_Shared.m_uNumGrandPrix);
}

uint32_t Licence::GetLicenceTimeTrialPercentageBeaten() const
{
    return Percent(CountWith(RegularTracks(*this), kOwned_StaffGhostBeaten), ms_Shared.m_uNumTracks);
}

// Adds the parts before dividing instead of averaging percentages: 50 of 100 missions, 5 of 10
// grand prix and 0 of 90 purchases make 55 of 200, so 27. Time trials are not part of it.
uint32_t Licence::GetLicencePercentageUnlocked() const
{
    return Percent(GetNumMissionsAtSuccess() + GetNumGrandPrixPlaced() + GetNumPurchased(),
                   ms_Shared.m_uNumMissions + ms_Shared.m_uNumGrandPrix + GetNumPurchasable());
}

bool Licence::GetLicenceShoppingProgress(AchievementProgress* progress) const
{
    progress->m_iNumComplete = static_cast<int32_t>(GetNumPurchased());
    progress->m_iTotal = static_cast<int32_t>(GetNumPurchasable());
    return true;
}

// The argument is not used, so all five families are judged together. SetOwned asks this after
// each purchase; with nothing to buy the answer is true.
bool Licence::GetLicenceAreAllItemsPurchased(uint32_t) const
{
    return static_cast<int32_t>(GetNumPurchased()) >= static_cast<int32_t>(GetNumPurchasable());
}
