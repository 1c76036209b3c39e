/*
 * Loads payment rules and licence colours from a table, then pays miles for events and keeps the
 * breakdown of the last payment. The rules are zero until InitialiseVexaMilesParams has read them,
 * so it has to run before the first payment. UpdateMilesTracker resets the breakdown, picks the
 * rules by race type, fills in the parts, and writes the new total through SaveGameManager. Cup
 * races first add up in three accumulators, which PayCup moves into the breakdown once the cup is
 * complete. Awards given only once are remembered as bits in the current licence.
 */
#include "progress/VexaMilesTracker.h"

#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "platform/ConsoleArithmetic.h"
#include "progress/Licence.h"
#include "progress/ProgressOnlineHooks.h"
#include "progress/SaturatingAdd.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "progress/VexaMilesEvent.h"
#include "resources/formats/ExcelData.h"

VexaMilesTracker* VexaMilesTracker::s_pInstance = nullptr;

namespace {

// The sheet's column name of each game type, in the order of the types.
const char* const kGameTypeColumns[VMGT_NumGameTypes] = {"GrandPrix",   "SingleRace",  "TimeTrial",
                                                         "SplitScreen", "Multiplayer", "Mission"};

// The integer rows of the "Miles" sheet and the fields they fill.
struct MilesRow {
    const char* row;
    // A pointer to member lets one loop fill the setup of whichever game type the column belongs
    // to. A new integer rule needs a field and an entry in the table below.
    uint32_t VexaMilesSetup::*field;
};
const MilesRow kIntegerRows[] = {
    {"WinWithNoItems", &VexaMilesSetup::m_uNoItems},
    {"WinHavingHitOpponents", &VexaMilesSetup::m_uOpponentsWithItems},
    {"WinWithBestLap", &VexaMilesSetup::m_uWinWithBestLap},
    {"WinWithoutFallingOff", &VexaMilesSetup::m_uWinWithoutFallingOff},
    {"WinWithoutHitAnything", &VexaMilesSetup::m_uWinWithNoHit},
    {"WinWithoutDrifting", &VexaMilesSetup::m_uWinWithNoDrift},
    {"WinHavingUsedABoostStart", &VexaMilesSetup::m_uWinWithABoost},
    {"PositionMultiplier", &VexaMilesSetup::m_uPositionMultiplier},
    {"GhostBonus", &VexaMilesSetup::m_uGhostTimeBonus},
    {"PersonalBestBonus", &VexaMilesSetup::m_uPBBonus},
    {"NumOpponentsToHitWithItems", &VexaMilesSetup::m_uItemHitsRequired},
};

// The rows of the three-entry fields: first to third place, easy to hard,
// rank AAA to A.
struct MilesTriple {
    const char* rows[3];
    // Points to the whole array, so one index picks both the row name and the entry it fills. The
    // order of the names therefore decides which place, difficulty or rank gets the value.
    uint32_t (VexaMilesSetup::*field)[3];
};
const MilesTriple kTripleRows[] = {
    {{"Bonus1st", "Bonus2nd", "Bonus3rd"}, &VexaMilesSetup::m_uPositionBonus},
    {{"BonusEasy", "BonusMedium", "BonusHard"}, &VexaMilesSetup::m_uDifficultyBonus},
    {{"StarMissionAAA", "StarMissionAA", "StarMissionA"}, &VexaMilesSetup::m_uMissionRankingBonus},
};

// The column's game type, or VMGT_NumGameTypes for a name no type has.
uint32_t GameTypeOfColumn(uint32_t nameHash)
{
    // Matching by name hash leaves the sheet free to order its columns in its own way. The caller
    // must test for VMGT_NumGameTypes before using the result as an index, since it is one past
    // the last setup.
    uint32_t type = 0;
    while (type < VMGT_NumGameTypes && Hash(kGameTypeColumns[type]) != nameHash)
        ++type;
    return type;
}

// Race types and game types are numbered differently: kGrandPrixRace is 2 while VMGT_GrandPrix is
// 0, so a plain cast would pick the wrong rules. A code without a case is paid by the single-race
// rules.
VexaMilesGameTypes GameTypeOfRace(uint32_t raceType)
{
    switch (raceType) {
    case VexaMilesTracker::kTimeTrial:
        return VMGT_TimeTrial;
    case VexaMilesTracker::kGrandPrixRace:
        return VMGT_GrandPrix;
    case VexaMilesTracker::kSplitScreen:
        return VMGT_SplitScreen;
    case VexaMilesTracker::kMission:
        return VMGT_Mission;
    default:
        return VMGT_SingleRace;
    }
}

// Positions are zero-based, so this means first to third. The lower bound keeps out kNotFinished
// (-1), which makes a position that passes fit to index the three-entry bonus arrays and to shift
// by.
bool IsPodium(int32_t position) { return position >= 0 && position <= 2; }

// The once-only award bits beside the place bits (1 << (place + 4)): a
// track's staff ghost outrun, a cup with every race won.
constexpr uint32_t kGhostAward = 0x80;
// Places 0 to 2 use the bits 0x10, 0x20 and 0x40, so these two awards sit just above them and
// share no bit with a place.
constexpr uint32_t kPerfectCupAward = 0x100;

uint32_t SavedDifficulty()
{
    const auto difficulty = static_cast<uint32_t>(g_SaveData.m_OptionsData[g_SaveData.m_uCurrentLicence].m_RuleData.m_eDifficulty);
    // The result indexes three-entry arrays. A negative stored value turns into a large unsigned
    // one, so it falls back to 0 (easy) just as a value above 2 does.
    return difficulty < 3 ? difficulty : 0;
}

} // namespace

VexaMilesTracker::VexaMilesTracker()
{
    // Only one tracker may exist at a time; the destructor clears the pointer, after which another
    // can be made.
    KART_ASSERT(s_pInstance == nullptr);
    s_pInstance = this;
}

VexaMilesTracker::~VexaMilesTracker() { s_pInstance = nullptr; }

void VexaMilesTracker::InitialiseVexaMilesParams(const ExcelData& table)
{
    ReadMilesSheet(table);
    ReadLicenceColours(table);
}

void VexaMilesTracker::ReadMilesSheet(const ExcelData& table)
{
    const Worksheet* sheet = table.GetWorksheet("Miles");
    if (sheet == nullptr)
        return;
    for (uint32_t i = 0; i < sheet->num_columns; ++i) {
        const Column* column = sheet->Columns()[i].get();
        const uint32_t type = GameTypeOfColumn(column->hash_name);
        if (type == VMGT_NumGameTypes) {
            // A game type no race selects: its rules would never be paid.
            DebugTTYPrint(tty::kGame, "VexaMilesTracker: \"Miles\" column \"%.64s\" is no game type; skipped\n",
                          column->name);
            continue;
        }
        VexaMilesSetup& setup = m_VexaMilesSetup[type];
        for (const MilesRow& row : kIntegerRows)
            setup.*row.field = column->GetUint(row.row, 0);
        for (const MilesTriple& triple : kTripleRows)
            for (uint32_t k = 0; k < 3; ++k)
                (setup.*triple.field)[k] = column->GetUint(triple.rows[k], 0);
        setup.m_fMilesMultiplier = column->GetFloat("DistanceMultiplier", 0.0f);
        // The star multiplier and the perfect-cup bonus are kept once on the tracker, not per game
        // type, so each is taken from a single column and ignored in the others.
        if (type == VMGT_Mission)
            m_uStarPointsMultiplier = column->GetUint("StarPointsMultiplier", 0);
        if (type == VMGT_GrandPrix)
            m_uGPPerfectBonus = column->GetUint("PerfectGP", 0);
    }
}

void VexaMilesTracker::ReadLicenceColours(const ExcelData& table)
{
    const Worksheet* sheet = table.GetWorksheet("LicenceColours");
    if (sheet == nullptr || sheet->num_columns == 0)
        return;
    // The count and the array are replaced together, which keeps the loop in ColourForMiles within
    // bounds. A missing or empty sheet leaves both as they were.
    m_uNumVexaMilesLicenceColours = sheet->num_columns;
    m_pVexaMilesLicenceColours = std::make_unique<VexaMilesLicenceColour[]>(sheet->num_columns);
    // The entries keep the order of the sheet's columns. ColourForMiles takes the last one that is
    // reached, so the thresholds have to rise from first column to last.
    for (uint32_t i = 0; i < sheet->num_columns; ++i) {
        const Column* column = sheet->Columns()[i].get();
        VexaMilesLicenceColour& colour = m_pVexaMilesLicenceColours[i];
        colour.m_uColourHash = Hash(column->GetString("DisplayString", ""));
        colour.m_uMilesRequired = column->GetUint("MilesRequired", 0);
        colour.m_uLicenceImageHash = Hash(column->GetString("LicenceImage", ""));
    }
}

// Call this for the cup's last race before UpdateMilesTracker pays the cup: PayCup empties the
// accumulators, and miles added afterwards would miss that payment.
void VexaMilesTracker::UpdateMilesTrackerForGrandPrix(const VexaMilesEvent& event)
{
    const VexaMilesSetup& setup = m_VexaMilesSetup[VMGT_GrandPrix];
    const float distance = event.m_fTrackDistance > 0.0f ? event.m_fTrackDistance : 0.0f;
    // Each race is converted to whole miles on its own, so fractions do not carry over to the next
    // race.
    m_uGrandPrixMiles += FloatToU32(distance * setup.m_fMilesMultiplier);
    m_uGrandPrixPositionBonus += event.m_uPositionPoints * setup.m_uPositionMultiplier;
    if (IsPodium(event.m_iPosition))
        m_uGrandPrixRaceDifficultyBonus += setup.m_uDifficultyBonus[SavedDifficulty()];
}

void VexaMilesTracker::PayCup(const VexaMilesEvent& event, const VexaMilesSetup& setup)
{
    VexaMilesStruct& miles = sVexaMiles;
    if (IsPodium(event.m_iCupPosition)) {
        Licence& licence = g_SaveData.GetCurrentLicence();
        const int32_t difficulty = Licence::GetTournamentDifficultyFromHash();
        // A cup with every race won uses 0x100 in place of its place bit, so an earlier
        // first-place award does not block the perfect bonus. Otherwise second place, position 1,
        // gives 1 << 5 = 0x20.
        const uint32_t bit = event.m_bAllCupRacesWon ? kPerfectCupAward : 1u << (event.m_iCupPosition + 4);
        if (!licence.GetLicenceGPAwardedVexaMiles(event.m_uCupHash, difficulty, bit)) {
            // The perfect bonus replaces the place bonus and is not added to it. When the bit was
            // already set, the bonus stays at the 0 from the reset.
            miles.m_uGrand_prix_bonus =
                event.m_bAllCupRacesWon ? m_uGPPerfectBonus : setup.m_uPositionBonus[event.m_iCupPosition];
            licence.SetLicenceGPAwardedVexaMiles(event.m_uCupHash, difficulty, bit, true);
        }
    }
    // The accumulated miles are paid whatever the cup position. Plain assignment loses nothing,
    // since the caller leaves these three parts at 0 for a cup race.
    miles.m_uDistanceTraveled = m_uGrandPrixMiles;
    miles.m_uPosition_bonus = m_uGrandPrixPositionBonus;
    miles.m_uDifficultyBonus = m_uGrandPrixRaceDifficultyBonus;
    m_uGrandPrixMiles = m_uGrandPrixPositionBonus = m_uGrandPrixRaceDifficultyBonus = 0;
}

uint32_t VexaMilesTracker::UpdateMilesTracker(const VexaMilesEvent& event, uint32_t raceType)
{
    VexaMilesStruct& miles = sVexaMiles;
    // The values are matched to the fields by position, so reordering VexaMilesStruct would break
    // this line. The online miles are carried over because they add up across payments.
    miles = {miles.m_uCurrentTotalMiles, miles.m_uNewTotalMiles, 0, 0, 0, 0, 0, 0, 0, 0, 0, miles.m_uOnlineMiles};
    // A cup left unfinished is forgotten at the next other event.
    if (raceType != kGrandPrixRace)
        m_uGrandPrixMiles = m_uGrandPrixPositionBonus = m_uGrandPrixRaceDifficultyBonus = 0;

    SaveGameManager& progress = *SaveGameManager::s_pInstance;
    miles.m_uCurrentTotalMiles = progress.GetVexaMiles();
    if (!event.m_bHasRacer) {
        // No racer of the race to pay: the total stays as it was.
        miles.m_uNewTotalMiles = miles.m_uCurrentTotalMiles;
        return 0;
    }

    const VexaMilesGameTypes gameType = GameTypeOfRace(raceType);
    const VexaMilesSetup& setup = m_VexaMilesSetup[gameType];
    const uint32_t difficulty = SavedDifficulty();
    const int32_t position = event.m_iPosition;
    // A cup's distance is paid from its own accumulator after its last race.
    const float distance =
        raceType != kGrandPrixRace && event.m_fDistanceTravelled > 0.0f ? event.m_fDistanceTravelled : 0.0f;
    Licence& licence = g_SaveData.GetCurrentLicence();

    miles.m_uDistanceTraveled = FloatToU32(distance * setup.m_fMilesMultiplier);
    // This tests the mapped game type, so a race code without its own case gets these parts too,
    // while the first-time place bonus below is for kSingleRace alone.
    if (gameType == VMGT_SingleRace && IsPodium(position)) {
        miles.m_uDifficultyBonus = setup.m_uDifficultyBonus[difficulty];
        miles.m_uPosition_bonus = setup.m_uPositionMultiplier * event.m_uPositionPoints;
    }

    // Gates the bonuses for not falling off and not colliding. A time trial without a completed
    // lap turns it off, so that standing still does not earn them.
    bool cleanRaceBonuses = true;
    switch (raceType) {
    case kSingleRace:
        if (IsPodium(position)) {
            const uint32_t bit = 1u << (position + 4);
            if (!licence.GetLicenceAwardedVexaMilesForTrack(event.m_uTrackHash, bit)) {
                // Added to the points part set above: 10 points at a multiplier of 2 plus a
                // first-time bonus of 50 make 70.
                miles.m_uPosition_bonus += setup.m_uPositionBonus[position];
                licence.SetLicenceAwardedVexaMilesForTrack(event.m_uTrackHash, bit);
            }
        }
        break;
    case kTimeTrial:
        // A best lap of 0 means no lap was completed and would otherwise beat any saved time. The
        // comparison has to come before the new lap is saved, or the lap would be compared with
        // itself and earn nothing.
        if (event.m_uBestLap != 0 && event.m_uBestLap < progress.GetBestLap(event.m_uTrackHash, 0).m_uTime)
            miles.m_uPersonalBest_bonus = setup.m_uPBBonus;
        // Outrunning a staff ghost pays once per track.
        if (event.m_uBestLap != 0 && event.m_uFileGhostBestLap > event.m_uBestLap &&
            !licence.GetLicenceAwardedVexaMilesForTrack(event.m_uTrackHash, kGhostAward)) {
            // Without a ghost file the target is 0, which is never greater than a completed lap,
            // so this point needs a real ghost time.
            licence.SetLicenceAwardedVexaMilesForTrack(event.m_uTrackHash, kGhostAward);
            miles.m_uGhost_bonus = setup.m_uGhostTimeBonus;
        }
        cleanRaceBonuses = event.m_uBestLap != 0;
        break;
    case kGrandPrixRace:
        // Until the cup is complete, a cup race can earn only the winner bonus here, as its
        // distance was set to 0 above.
        if (event.m_bCupComplete)
            PayCup(event, setup);
        break;
    case kMission: {
        // Capping the rank at 7 keeps the unsigned subtraction below from wrapping. With a
        // multiplier of 10, rank 0 earns 70 star points, rank 2 earns 50 and rank 7 or worse earns
        // none.
        const uint32_t rank = event.m_uMissionRank < VexaMilesEvent::kNoRank ? event.m_uMissionRank
                                                                             : VexaMilesEvent::kNoRank;
        miles.m_uStar_points = (VexaMilesEvent::kNoRank - rank) * m_uStarPointsMultiplier;
        if (rank < 3) {
            const auto award = static_cast<VexaMilesAwardTypes>(1u << (rank + 4));
            if (!licence.GetLicenceMissionAwardedVexaMiles(m_uMissionHash, award)) {
                miles.m_uStar_mission_bonus = setup.m_uMissionRankingBonus[rank];
                licence.SetLicenceMissionAwardedVexaMiles(m_uMissionHash, award, true);
            }
        }
        // The hash serves one payment, so SetMissionHash has to be called again before the next
        // mission is paid.
        m_uMissionHash = 0;
        break;
    }
    default:
        break;
    }

    const uint32_t winnerBonus = position == 0 ? WinnerBonus(event, setup, cleanRaceBonuses) : 0;
    miles.m_uRaceTotalMiles = winnerBonus + miles.m_uStar_points + miles.m_uPersonalBest_bonus +
                              miles.m_uStar_mission_bonus + miles.m_uGhost_bonus + miles.m_uGrand_prix_bonus +
                              miles.m_uPosition_bonus + miles.m_uDistanceTraveled + miles.m_uDifficultyBonus;
    miles.m_uNewTotalMiles = SaturatingAdd(miles.m_uCurrentTotalMiles, miles.m_uRaceTotalMiles);
    progress.SetVexaMiles(miles.m_uNewTotalMiles);
    // Only the distance part counts as travelled, without bonuses; for a cup it arrives as one sum
    // after the last race.
    progress.UpdateMilesTravelled(miles.m_uDistanceTraveled);
    // A boost start is used up by this payment whether or not the player won.
    m_bBoostStart = false;
    if (ProgressOnlineIsMatchInitialised())
        miles.m_uOnlineMiles += miles.m_uRaceTotalMiles;
    return miles.m_uRaceTotalMiles;
}

uint32_t VexaMilesTracker::WinnerBonus(const VexaMilesEvent& event, const VexaMilesSetup& setup,
                                       bool cleanRaceBonuses) const
{
    uint32_t bonus = 0;
    if (event.m_bRaceLike && !event.m_bUsedGadget)
        bonus += setup.m_uNoItems;
    // The hits must exceed the setting: with 3 in the sheet, the fourth racer hit earns the bonus.
    if (event.m_bRaceLike && event.m_uRacersHitByItems > setup.m_uItemHitsRequired)
        bonus += setup.m_uOpponentsWithItems;
    // The event defaults, 0 and 0xFFFFFFFF, differ, so a race without any lap time does not match
    // by accident.
    if (event.m_uFastestLapOfRace == event.m_uBestLap)
        bonus += setup.m_uWinWithBestLap;
    if (cleanRaceBonuses && !event.m_bHasFallenOffTrack)
        bonus += setup.m_uWinWithoutFallingOff;
    if (cleanRaceBonuses && !event.m_bHasCollidedDuringRace)
        bonus += setup.m_uWinWithNoHit;
    if (event.m_bRaceLike && !event.m_bHasDrifted)
        bonus += setup.m_uWinWithNoDrift;
    if (m_bBoostStart)
        bonus += setup.m_uWinWithABoost;
    return bonus;
}

const VexaMilesLicenceColour* VexaMilesTracker::ColourForMiles(uint32_t miles) const
{
    // The loop runs to the end so that the last threshold reached wins: with 0, 1,000 and 5,000, a
    // total of 3,000 gives the second colour. The result stays null when no threshold is reached
    // or no colours are loaded.
    const VexaMilesLicenceColour* reached = nullptr;
    for (uint32_t i = 0; i < m_uNumVexaMilesLicenceColours; ++i)
        if (m_pVexaMilesLicenceColours[i].m_uMilesRequired <= miles)
            reached = &m_pVexaMilesLicenceColours[i];
    return reached;
}

uint32_t VexaMilesTracker::GetLicenceColourForMiles(uint32_t miles) const
{
    const VexaMilesLicenceColour* colour = ColourForMiles(miles);
    // A hash of 0 tells the caller that no colour applies.
    return colour != nullptr ? colour->m_uColourHash : 0;
}

uint32_t VexaMilesTracker::GetLicenceImageHashForMiles(uint32_t miles) const
{
    const VexaMilesLicenceColour* colour = ColourForMiles(miles);
    return colour != nullptr ? colour->m_uLicenceImageHash : 0;
}
