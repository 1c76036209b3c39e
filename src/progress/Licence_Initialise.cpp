// Building a blank profile from the tuning tables.
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "progress/Licence.h"
#include "progress/MissionPyramid.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"

namespace {

// Fills a profile with its starting state from the shop, driver, track and grand prix worksheets
// and from the mission pyramid. InitialiseLicence walks each sheet in turn, takes records front to
// back through NextRecord and marks what the tables give from the start. Its first run also counts
// the totals into ms_Shared, which every profile shares and the completion percentages divide by.
// NewMissionRecord builds the record of one pyramid position, both for a blank profile and when a
// loaded profile is matched to the pyramid. UpdateAfterLoad opens missions from a setting and is
// bounded by the mission count, so it does nothing until that count has been made.
constexpr uint32_t kAllPlatformsHash = Hash("All");
constexpr uint32_t kThisPlatformHash = Hash("Wii");
// Both bits mark what a profile starts with; a purchase through SetOwned sets Owned without Given.
constexpr uint32_t kGivenAndOwned = kOwned_Owned | kOwned_Given;
// What the pyramid names a position it has no mission for.
constexpr uint32_t kUnknownMissionHash = Hash("Unknown");

// The rows of a worksheet whose records are its columns (one column per
// driver, track or shop item); an absent worksheet has none.
class Rows {
public:
    explicit Rows(const Worksheet* sheet) : m_sheet(sheet) {}
    // Zero for a missing sheet keeps callers' loops from reaching operator[], which reads through
    // m_sheet without a test. An index must stay below this count.
    uint32_t Count() const { return m_sheet != nullptr ? m_sheet->num_columns : 0; }
    // Null for a row the table leaves out.
    const Column* operator[](uint32_t i) const { return m_sheet->Columns()[i].get(); }

private:
    // Borrowed, so the worksheet has to outlive the Rows.
    const Worksheet* m_sheet;
};

// Used for the log text only. Whatever is neither music nor image reads as "movie", which holds
// because the caller has already matched the type against the three kinds.
const char* KindName(uint32_t itemType)
{
    return itemType == Hash("Music") ? "music" : itemType == Hash("Image") ? "picture" : "movie";
}

// Entries fill a record array from its start; one past its end is refused.
template <typename Record>
Record* NextRecord(Record* records, uint32_t capacity, uint32_t* used, const char* kind)
{
    // Tested before the slot is taken: with room for 3 and 3 used, records[3] would lie past the
    // array.
    if (*used == capacity) {
        DebugTTYPrint(tty::kGame, "Licence: the profile holds %u %s records; the next one is left out\n", capacity,
                      kind);
        return nullptr;
    }
    // Hands out the slot at the old count and moves the count on: with 2 used the caller gets
    // records[2] and the count becomes 3. The slot is not cleared, so the caller sets its fields.
    return &records[(*used)++];
}

// The first shop row unlocking `hash` is offered on this console.
bool OnThisPlatform(const Rows& shop, uint32_t hash)
{
    // The scan ends at the first row with the hash, so a later row that names this console does
    // not change the answer.
    for (uint32_t i = 0; i < shop.Count(); ++i) {
        const Column* row = shop[i];
        if (row == nullptr || row->GetUint("UnlockID", 0u) != hash)
            continue;
        const uint32_t platform = row->GetUint("Platform", 0u);
        return platform == kAllPlatformsHash || platform == kThisPlatformHash;
    }
    // A driver or track the shop never mentions counts as not offered and gets no record.
    return false;
}

// Taking the array by reference keeps its length in the type; with a plain pointer sizeof would
// give the pointer's size.
void CopyName(char (&to)[LicenceStruct::kNameChars], const char* from)
{
    // strncpy writes no terminator when the source fills the space, hence the zero put in the last
    // place by hand.
    std::strncpy(to, from, sizeof to - 1);
    to[sizeof to - 1] = '\0';
}

} // namespace

// Overwrites the profile in place. The worksheets have to be available before the first call: a
// sheet absent then leaves its totals at zero, and later calls do not count again.
void Licence::InitialiseLicence()
{
    LicenceStruct& d = m_LicenceData;
    StaticLicenceData& n = ms_Shared;
    // Read once at the top, because the flag is set only at the end. Without it a second profile
    // would double the totals: 10 music items would read as 20.
    const bool count = !n.m_bInitialised;
    if (count)
        n = StaticLicenceData();

    const ResourceManager* rm = ResourceManager::s_pResourceManager;
    CopyName(d.m_LicenceName, DefaultPlayerName(rm != nullptr ? rm->GetLanguage() : English));
    d.m_bBlankLicence = true;
    d.m_hPortrait = 0;
    d.m_iWins = 0;
    d.m_iLosses = 0;
    d.m_iDriveTime = 0;
    // This console reports no country and no user name: the nationality
    // stays unknown and the name the default.
    d.m_hNationality = 0;

    // Music, pictures and movies from the shop list.
    const Rows shop(SetupManager::GetShoppingList().GetWorksheet("Sheet1"));
    // Ties one item type to its record array, its room and its two shared totals, so one pass over
    // the shop fills all three arrays. `used` is the next free index of that array.
    struct Kind {
        uint32_t itemType;
        BaseOwnedObject* records;
        uint32_t capacity;
        uint32_t used;
        uint32_t* total;
        uint32_t* initial;
    };
    Kind kinds[] = {
        {Hash("Music"), d.m_MusicInfo, LicenceStruct::kMusic, 0, &n.m_uNumMusicItems, &n.m_uNumInitialMusicItems},
        {Hash("Image"), d.m_PictureInfo, LicenceStruct::kPictures, 0, &n.m_uNumPictureItems,
         &n.m_uNumInitialPictureItems},
        {Hash("Movie"), d.m_MovieInfo, LicenceStruct::kMovies, 0, &n.m_uNumMovieItems, &n.m_uNumInitialMovieItems},
    };
    for (uint32_t i = 0; i < shop.Count(); ++i) {
        const Column* row = shop[i];
        if (row == nullptr)
            continue;
        const uint32_t itemType = row->GetUint("ItemType", 0u);
        for (Kind& kind : kinds) {
            if (kind.itemType != itemType)
                continue;
            // A full array ends only the search for this row's kind; later rows of other kinds
            // still find their place.
            BaseOwnedObject* record = NextRecord(kind.records, kind.capacity, &kind.used, KindName(itemType));
            if (record == nullptr)
                break;
            const bool unlocked = row->GetInt("Unlocked", 0) != 0;
            record->m_uHash = row->GetUint("UnlockID", 0u);
            record->m_uFlags = unlocked ? kGivenAndOwned : 0;
            // Counted after the record is secured, so an item left out for want of room is not in
            // the totals either.
            if (count) {
                ++*kind.total;
                *kind.initial += unlocked ? 1 : 0;
            }
        }
    }

    // Drivers: the regular ones the shop offers on this console, then the
    // bonus drivers, outside the totals.
    const Rows racers(SetupManager::GetRacerParams().GetWorksheet("Settings"));
    // Each row belongs to exactly one of the two passes and yields at most one record, so with
    // this limit the array cannot run out.
    const uint32_t racerRows = racers.Count() < LicenceStruct::kRacers ? racers.Count() : LicenceStruct::kRacers;
    uint32_t usedRacers = 0;
    // Two passes put regular drivers ahead of bonus ones: rows regular, bonus, regular become
    // records in the order 0, 2, 1.
    for (const bool bonusPass : {false, true}) {
        for (uint32_t i = 0; i < racerRows; ++i) {
            const Column* row = racers[i];
            if (row == nullptr || (row->GetInt("BonusDriver", 0) != 0) != bonusPass)
                continue;
            const uint32_t hash = Hash(row->GetString("HashName", ""));
            if (!OnThisPlatform(shop, hash))
                continue;
            PlayerInfo* record = NextRecord(d.m_RacerInfo, LicenceStruct::kRacers, &usedRacers, "driver");
            if (record == nullptr)
                break;
            const bool unlocked = row->GetInt("Unlocked", 0) != 0;
            record->m_uHash = hash;
            record->m_uTimesUsed = 0;
            // A bonus driver is owned whatever its Unlocked column says. The Extra bit lets
            // AllRacersUsed and UpdateRacerZentrixMoveUsed pass over it.
            record->m_uFlags = bonusPass ? kOwned_Extra | kGivenAndOwned : unlocked ? kGivenAndOwned : 0;
            if (count) {
                // The total takes in bonus drivers, the other two do not: 8 regular and 2 bonus
                // drivers give 10 and 8.
                ++n.m_uNumTotalRacers;
                n.m_uNumRacers += bonusPass ? 0 : 1;
                n.m_uNumInitialRacers += !bonusPass && unlocked ? 1 : 0;
            }
        }
    }

    // Tracks: the three difficulties' regular tracks the shop offers here,
    // then every arena.
    const ExcelData& trackTable = SetupManager::GetTrackParams();
    uint32_t usedTracks = 0;
    // Arenas have to come last. StageHashToIndex finds an index among the regular tracks and its
    // callers use it on the whole m_TrackInfo, so the regular tracks must fill the front.
    for (const char* sheetName : {"Easy", "Medium", "Hard", "Arenas"}) {
        const bool arena = std::strcmp(sheetName, "Arenas") == 0;
        const Rows tracks(trackTable.GetWorksheet(sheetName));
        for (uint32_t i = 0; i < tracks.Count(); ++i) {
            const Column* row = tracks[i];
            if (row == nullptr)
                continue;
            const uint32_t hash = Hash(row->GetString("Name", ""));
            if (!arena && !OnThisPlatform(shop, hash))
                continue;
            TrackInfo* record = NextRecord(d.m_TrackInfo, LicenceStruct::kTracks, &usedTracks, "track");
            if (record == nullptr)
                break;
            const bool unlocked = row->GetInt("Unlocked", 0) != 0;
            record->m_uHash = hash;
            // Unlike a bonus driver, an arena still depends on its Unlocked column.
            record->m_uFlags = (unlocked ? kGivenAndOwned : 0) | (arena ? kOwned_Extra : 0);
            // An empty entry needs kNoTime rather than 0, because UpdateBestLap and
            // UpdateBestRaceTime store only a time below the one held, and nothing is below 0.
            for (BestTime& t : record->m_BestLap)
                t = BestTime{0, BestTime::kNoTime, false};
            for (BestTime& t : record->m_BestRaces)
                t = BestTime{0, BestTime::kNoTime, false};
            record->m_uTimesUsed = 0;
            if (count) {
                ++n.m_uNumTotalTracks;
                n.m_uNumTracks += arena ? 0 : 1;
                n.m_uNumInitialTracks += !arena && unlocked ? 1 : 0;
            }
        }
    }

    // Missions: one record per pyramid position, for the mission the
    // pyramid names there.
    for (uint32_t i = 0; i < LicenceStruct::kMissions; ++i) {
        // A position without a mission still gets a record, with hash 0, so that record index and
        // pyramid position stay the same number.
        d.m_MissionData[i] = NewMissionRecord(i);
        n.m_uNumMissions += count && d.m_MissionData[i].hMissionNameHash != 0 ? 1 : 0;
    }

    // Grand prix: each the player can choose, in every difficulty block.
    const Rows grandPrix(SetupManager::GetMissionParams().GetWorksheet("TournamentParams"));
    uint32_t usedGrandPrix = 0;
    for (uint32_t i = 0; i < grandPrix.Count(); ++i) {
        const Column* row = grandPrix[i];
        if (row == nullptr || row->GetInt("UserSelectable", 0) == 0)
            continue;
        // Stops at the first grand prix too many, so the later rows are dropped with this single
        // message.
        if (usedGrandPrix == LicenceStruct::kGrandPrixPerDifficulty) {
            DebugTTYPrint(tty::kGame, "Licence: the profile holds %u grand prix per difficulty; \"%s\" is left out\n",
                          LicenceStruct::kGrandPrixPerDifficulty, row->GetString("Name", ""));
            break;
        }
        const uint32_t hash = Hash(row->GetString("Name", ""));
        // Each grand prix takes the same slot in all three blocks. With 8 per block, slot 2 fills
        // records 2, 10 and 18. The miles awards find the slot in the first block and use it in
        // the others.
        for (uint32_t block = 0; block < 3; ++block)
            d.m_Tournaments[block * LicenceStruct::kGrandPrixPerDifficulty + usedGrandPrix] =
                TournamentInfo{hash, TournamentInfo::kNeverFinished, false, 0};
        ++usedGrandPrix;
        // Counted before the unlock test, so a locked grand prix is part of the total.
        n.m_uNumGrandPrix += count ? 1 : 0;
        if (row->GetInt("bUnlocked", 0) == 0)
            continue;
        // Opened by name: if two rows share one, the earlier slot is the one unlocked.
        for (uint32_t block = 0; block < 3; ++block) {
            TournamentInfo* records = &d.m_Tournaments[block * LicenceStruct::kGrandPrixPerDifficulty];
            for (uint32_t k = 0; k < LicenceStruct::kGrandPrixPerDifficulty; ++k) {
                if (records[k].m_uNameHash == hash) {
                    records[k].m_bUnlocked = true;
                    break;
                }
            }
        }
    }

    d.m_iVexaMiles = 0;
    d.m_iNetworkKills = 0;
    d.m_iGamesPlayed = 0;
    d.m_iItemKills = 0;
    d.m_iNumCupsRaced = 0;
    d.m_iLicenceColour = 0;
    d.m_iTimePlayed = 0;
    d.m_iVexaMilesCash = 0;
    // Pointers to members let one loop clear them all. A counter added to the profile has to be
    // listed here or cleared by itself, or it keeps its old value.
    static constexpr uint32_t LicenceStruct::*kCounters[] = {
        &LicenceStruct::m_iRacePoints,         &LicenceStruct::m_iSoloEvents,
        &LicenceStruct::m_iSoloWins,           &LicenceStruct::m_iGroupEvents,
        &LicenceStruct::m_iGroupWins,          &LicenceStruct::m_iRacesPlayed,
        &LicenceStruct::m_iTimeTrialsPlayed,   &LicenceStruct::m_iMissionsPlayed,
        &LicenceStruct::m_iOtherEventsPlayed,  &LicenceStruct::m_iDistanceTravelled,
        &LicenceStruct::m_iLongestDrift,       &LicenceStruct::m_iLongestWheelie,
        &LicenceStruct::m_iLongestJump,        &LicenceStruct::m_iNumTricksPerformed,
        &LicenceStruct::m_iItemsCollectedCount, &LicenceStruct::m_iOpponentHits,
        &LicenceStruct::m_iItemsUsed,          &LicenceStruct::m_iGimmicksDestroyed,
    };
    for (uint32_t LicenceStruct::*counter : kCounters)
        d.*counter = 0;
    d.m_iHighSpeedStartCounter = 0;
    d.m_bGPCreditsPlayed = false;
    d.m_bMissionCreditsPlayed = false;
    d.m_uFirstTimeFlags = 0;
    d.m_bBlankLicence = true;
    d.m_bTutorialPlayed = false;
    std::memset(d.m_OnlineId, 0, sizeof d.m_OnlineId);
    d.m_iMiiDatabaseIndex = 0;
    d.m_iMiiDatabase = 0;
    std::memset(d.m_iMiiCreateId, 0, sizeof d.m_iMiiCreateId);
    // Set last, after the totals are complete; from here on they stay fixed for later profiles.
    n.m_bInitialised = true;
}

MissionData Licence::NewMissionRecord(uint32_t position)
{
    MissionData mission;
    const uint32_t hash = Hash(MissionPyramid::GetMissionName(position));
    // The pyramid's "Unknown" becomes hash 0, the mark for "no mission" that the counts and
    // searches test for.
    mission.Create(hash != kUnknownMissionHash ? hash : 0);
    // An empty position and a mission open from the start both get unlocked, told apart by the
    // second argument. Any other mission stays as Create left it.
    if (mission.hMissionNameHash == 0)
        mission.UnlockRule(true, false);
    else if (MissionPyramid::GetIsInitiallyUnlocked(position))
        mission.UnlockRule(true, true);
    mission.bStarringMission = false;
    return mission;
}

// Opens missions up to the number in the setting, and up to three beyond it. With 5 and 20
// missions, positions 0 to 4 are opened at the success rank, 5 to 7 are opened without a rank, and
// the rest are untouched.
void Licence::UpdateAfterLoad()
{
    const int32_t unlockTo = g_GameSettings.Get(Hash("cmdline_miss_unlock")).get<int>();
    // Values below 3, negative ones included, change nothing, which also keeps the cast to
    // unsigned from wrapping.
    if (unlockTo < 3)
        return;
    const uint32_t n = static_cast<uint32_t>(unlockTo);
    const uint32_t missions = ms_Shared.m_uNumMissions;
    for (uint32_t m = 0; m < missions && m < LicenceStruct::kMissions; ++m) {
        if (Hash(MissionPyramid::GetMissionName(m)) == kUnknownMissionHash)
            continue;
        MissionData& mission = m_LicenceData.m_MissionData[m];
        // Past this test m is at least n, so the unsigned m - n in the next branch cannot wrap.
        // That branch also leaves out the last counted position: with 7 missions and n at 5 it
        // opens 5 but not 6.
        if (m < n) {
            mission.UnlockRule(true, false);
            mission.eBestRank = MissionData::kSuccessRank;
        } else if (m - n < 3 && m + 1 < missions) {
            mission.UnlockRule(true, true);
        }
    }
}
