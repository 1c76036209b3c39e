/*
 * Decides which gadget kind a racer is awarded. A worksheet's weights become one list of
 * cumulative ranges per column, kept in static tables: table 0 for the mission or racer count,
 * table 1 for the AI sheet. AwardRandomGadget reads the racer's state into a DrawRules, and Draw
 * throws a random number into the ranges of the chosen column. A table must be set up before it
 * can be drawn from, and cleaned up before another sheet can replace it. The gadget groups are a
 * separate path with fixed lists that need no table.
 */
#include "items/gadgets/GadgetWeighting.h"

#include <algorithm>
#include <span>
#include <utility>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/Settings.h"
#include "items/gadgets/GadgetKinds.h"
#include "platform/DebugChannels.h"
#include "race/BKTHost.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/RevengeManagerBase.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/SetupManager.h"

// Each non-null slot owns an array made with new[], which CleanupGadgetWeightingArray frees. Null
// marks a column with nothing to draw from.
RandomGadgetWeightingEntry* GadgetWeighting::s_GadgetWeightingArray[kNumTables][kNumColumns + 1] = {};
// The sum of the column's positive weights, without any heat bonus; Draw adds that for itself.
int32_t GadgetWeighting::s_iGadgetWeightingMaxVal[kNumTables][kNumColumns] = {};
uint32_t GadgetWeighting::s_uGadgetWeightingNumVals[kNumTables][kNumColumns] = {};
// Kept per table, not per column: one column listing the special move sets it for the whole table,
// so Draw also looks at the column's own last entry.
bool GadgetWeighting::s_bGadgetWeightingContainsRevenge[kNumTables] = {};
bool GadgetWeighting::s_bGadgetWeightingSetup[kNumTables] = {};

namespace {

// Indexed by racer count less one, so three racers take index 2.
constexpr uint32_t kSheetsByRacers[] = {
    Hash("GadgetWeights_1Player"),  Hash("GadgetWeights_2Players"), Hash("GadgetWeights_3Players"),
    Hash("GadgetWeights_4Players"), Hash("GadgetWeights_5Players"), Hash("GadgetWeights_6Players"),
    Hash("GadgetWeights_7Players"), Hash("GadgetWeights_8Players"),
};
constexpr uint32_t kSheetAI = Hash("GadgetWeights_8Player_AI");

// The missions with a worksheet of their own, by game set-up.
constexpr std::pair<uint32_t, uint32_t> kMissionSheets[] = {
    {0xE149886F, Hash("GadgetWeights_Battle")},      // Mission_BattleArena
    {0x5EA4127F, Hash("GadgetWeights_KoTHWeights")}, // Mission_KingOfTheHill
    {0x36083A0B, Hash("GadgetWeights_FluxGemGrab")}, // Mission_Grab
    {0x7BAF90D8, Hash("GadgetWeights_CTF")},         // Mission_CaptureTheFlag
};

// Cells of these row names are no gadget.
constexpr uint32_t kPositionRow = Hash("Position");

// The largest sum of weights a column may have: draws are signed 16-bit.
constexpr int32_t kMaxSum = 32767;

constexpr uint32_t kGroupRandom = Hash("GadgetGroup_Random");
constexpr uint32_t kGroupRocketsBombs = Hash("GadgetGroup_Rockets_Bombs");
constexpr uint32_t kGroupSpeed = Hash("GadgetGroup_Speed");
constexpr uint32_t kGroupRicochet = Hash("GadgetGroup_Ricochet");
constexpr uint32_t kGroupBumperCars = Hash("GadgetGroup_Bumper_Cars");
constexpr uint32_t kGroupOffensive = Hash("GadgetGroup_Offensive");
constexpr uint32_t kGroupDefensive = Hash("GadgetGroup_Defensive");
constexpr uint32_t kGroupArena = Hash("GadgetGroup_Arena");
constexpr uint32_t kGroupMissionSpecific = Hash("GadgetGroup_MissionSpecific");
// Stops the build if a group name or the hash function changes, since the values must stay as they
// are.
static_assert(kGroupRandom == 0x831B7E2D && kGroupRocketsBombs == 0x896FE445 && kGroupSpeed == 0xA615604B &&
              kGroupRicochet == 0xA0F549AB && kGroupBumperCars == 0xABA52842 && kGroupOffensive == 0x82A8D794 &&
              kGroupDefensive == 0xA99DE4A3 && kGroupArena == 0xCBE6B9D8 && kGroupMissionSpecific == 0x4D0FA62F);

// A group's draw: one kind per value of (rand mod the list's length); a
// group of one kind draws nothing.
using namespace Gadget;
// Repeats are the weights: of thirteen places the single rocket and the single mine have four
// each, the three-shot kinds two each and the manual rocket one.
constexpr uint32_t kRocketsBombs[] = {kRocketSingle, kRocketSingle, kRocketSingle, kRocketSingle, kMineSingle,
                                      kMineSingle,   kMineSingle,   kMineSingle,   kRocket3Shot,  kRocket3Shot,
                                      kMine3Shot,    kMine3Shot,    kRocketManual};
constexpr uint32_t kSpeed[] = {kDashSingle, kDashSingle, kDashSingle, kDashSingle, kDash3Shot, kDash3Shot, kDashSuper};
constexpr uint32_t kRicochet[] = {kShield,       kShield,       kShield,       kShield,      kBullitSingle,
                                  kBullitSingle, kBullitSingle, kBullitSingle, kBullit3Shot, kBullit3Shot};
constexpr uint32_t kBumperCars[] = {kShield};
constexpr uint32_t kOffensive[] = {kRocketSingle};
constexpr uint32_t kDefensive[] = {kMineSingle};
// Nine different kinds, each listed once, so all are equally likely.
constexpr uint32_t kArena[] = {kBullitSingle, kBullit3Shot, kMineSingle, kMine3Shot,      kRainbowSingle,
                               kDashSingle,   kDash3Shot,   kShield,     kSuperHornSingle};
// The random and mission-specific groups have no list here, because PickRandomGadgetFromGroup
// deals with them before it searches this table.
constexpr std::pair<uint32_t, std::span<const uint32_t>> kGroups[] = {
    {kGroupRocketsBombs, kRocketsBombs}, {kGroupSpeed, kSpeed},           {kGroupRicochet, kRicochet},
    {kGroupBumperCars, kBumperCars},     {kGroupOffensive, kOffensive},   {kGroupDefensive, kDefensive},
    {kGroupArena, kArena},
};

uint32_t CurrentGameSetupHash()
{
    const uint32_t key = Hash("GameSetup.SetupObjectHash");
    return g_GameSettings.Exists(key) ? g_GameSettings.Get(key).get<uint32_t>() : 0;
}

// The race-position, health or first column of `racer`.
uint32_t ColumnOf(const Racer& racer, GadgetAwardType_t type)
{
    switch (type) {
    case kGadgetAward_RacePosition: {
        const RacerInfo* info = RaceHandler::GetRacerInfo(racer.m_uRacerID);
        return info != nullptr ? info->m_uCurrentPosition : 0;
    }
    case kGadgetAward_Health:
        // Health 1 gives column 0, health 2 column 1, and 3 or more column 2. Health 0 wraps round
        // in unsigned arithmetic and is capped to column 2 too.
        return std::min(racer.m_uHealth - 1u, 2u);
    default:
        return 0;
    }
}

// The share of the column's sum the special move gains at this heat.
float HeatFactor(float heat)
{
    // Tested from the highest step down, so a heat of 2.5 stops at the second test and gives 3.
    if (heat >= 3.0f)
        return 5.0f;
    if (heat >= 2.0f)
        return 3.0f;
    return heat >= 1.0f ? 1.5f : 0.0f;
}

} // namespace

uint32_t GadgetWeighting::PickGadgetWeightingSheet(int32_t table, uint32_t numActiveRacers)
{
    // The AI table uses one sheet whatever the mission or the number of racers.
    if (table == 1)
        return kSheetAI;
    if (table != 0)
        return 0;
    // A mission's own sheet goes before the racer count, so four racers in such a mission do not
    // get the four-player sheet.
    const uint32_t game = CurrentGameSetupHash();
    for (const auto& [setup, sheet] : kMissionSheets)
        if (setup == game)
            return sheet;
    // Other racer counts have no worksheet: the table stays unbuilt.
    return numActiveRacers >= 1 && numActiveRacers <= std::size(kSheetsByRacers) ? kSheetsByRacers[numActiveRacers - 1]
                                                                                  : 0;
}

void GadgetWeighting::SetupGadgetWeightingArray(int32_t table, uint32_t sheetHash)
{
    SetupGadgetWeightingArray(table, SetupManager::GetGadgetWeightings(), sheetHash);
}

void GadgetWeighting::SetupGadgetWeightingArray(int32_t table, const ExcelData& workbook, uint32_t sheetHash)
{
    // A table already built is left alone, even when another sheet is asked for;
    // CleanupGadgetWeightingArray has to run first.
    if (!ValidTable(table) || s_bGadgetWeightingSetup[table])
        return;
    const Worksheet* sheet = workbook.GetWorksheet(sheetHash);
    // The table is not marked as set up here, so a later call can still build it.
    if (sheet == nullptr)
        return;
    s_bGadgetWeightingContainsRevenge[table] = false;
    // Columns beyond kNumColumns are ignored, and those a narrower sheet lacks stay null.
    const uint32_t columns = std::min(sheet->num_columns, kNumColumns);
    for (uint32_t c = 0; c < columns; ++c) {
        const Column* column = sheet->Columns()[c].get();
        const std::span<const ExcelCellData> cells(column->Cells(), column->num_values);
        const auto usable = [](const ExcelCellData& cell) { return cell.name != 0 && cell.name != kPositionRow; };
        // Counted with the same test as the filling loop, so the array has exactly one entry per
        // usable cell, those without a positive weight included.
        const uint32_t count = static_cast<uint32_t>(std::count_if(cells.begin(), cells.end(), usable));
        if (s_GadgetWeightingArray[table][c] != nullptr)
            continue;
        auto* entries = new RandomGadgetWeightingEntry[count];
        int32_t sum = 0;
        uint32_t n = 0;
        for (const ExcelCellData& cell : cells) {
            if (!usable(cell))
                continue;
            RandomGadgetWeightingEntry& e = entries[n++];
            e.m_uGadgetTypeHash = cell.name;
            // A weight below 1 never draws its kind.
            const int32_t weight = static_cast<int16_t>(cell.value & 0xFFFFu);
            // Such an entry keeps the range it was constructed with; a low end of -1 is what the
            // code below and Draw read as having no range.
            if (weight <= 0)
                continue;
            // Ranges are half open and follow one another: weights 10, 0 and 20 give [0, 10), no
            // range and [10, 30), with a sum of 30. The cap keeps the casts within 16 bits when
            // the sum runs over; such a column is then dropped below.
            e.m_sRangeLow = static_cast<int16_t>(std::min(sum, kMaxSum));
            sum += weight;
            e.m_sRangeHigh = static_cast<int16_t>(std::min(sum, kMaxSum));
        }
        if (sum > kMaxSum) {
            DebugTTYPrint(tty::kGame,
                          "GadgetWeighting: sheet 0x%08x column %u: weights sum to %d, more than %d; column left "
                          "empty\n",
                          sheetHash, c, sum, kMaxSum);
            delete[] entries;
            continue;
        }
        // The special move goes last, so that a heat bonus can widen its
        // range; the others close up.
        RandomGadgetWeightingEntry* const end = entries + count;
        RandomGadgetWeightingEntry* revenge = std::find_if(
            entries, end, [](const RandomGadgetWeightingEntry& e) { return e.m_uGadgetTypeHash == kRevenge; });
        if (revenge != end) {
            s_bGadgetWeightingContainsRevenge[table] = true;
            // With weights 10, 5 for the special move and 20, the ranges start as [0, 10), [10,
            // 15) and [15, 35). After the swap and the renumbering they are [0, 10), [10, 30) and
            // [30, 35); the sum stays 35.
            std::swap(*revenge, end[-1]);
            int16_t next = 0;
            for (RandomGadgetWeightingEntry* e = entries; e != end; ++e) {
                if (e->m_sRangeLow == -1)
                    continue;
                // The width has to be taken before the low end is overwritten.
                const int16_t width = static_cast<int16_t>(e->m_sRangeHigh - e->m_sRangeLow);
                e->m_sRangeLow = next;
                next = static_cast<int16_t>(next + width);
                e->m_sRangeHigh = next;
            }
        }
        s_GadgetWeightingArray[table][c] = entries;
        s_iGadgetWeightingMaxVal[table][c] = sum;
        s_uGadgetWeightingNumVals[table][c] = count;
    }
    s_bGadgetWeightingSetup[table] = true;
}

void GadgetWeighting::CleanupGadgetWeightingArray(int32_t table)
{
    if (!ValidTable(table) || !s_bGadgetWeightingSetup[table])
        return;
    // Goes through all columns, not just those the sheet had; delete[] on a null slot does
    // nothing.
    for (uint32_t c = 0; c < kNumColumns; ++c) {
        delete[] s_GadgetWeightingArray[table][c];
        s_GadgetWeightingArray[table][c] = nullptr;
        s_iGadgetWeightingMaxVal[table][c] = 0;
        s_uGadgetWeightingNumVals[table][c] = 0;
    }
    s_bGadgetWeightingContainsRevenge[table] = false;
    s_bGadgetWeightingSetup[table] = false;
}

uint32_t GadgetWeighting::PickRandomGadgetGroup()
{
    return (RandGame.getRandMT_uint32_t() & 1u) == 0 ? kGroupRocketsBombs : kGroupSpeed;
}

uint32_t GadgetWeighting::PickRandomGadgetFromGroup(uint32_t group, bool unused)
{
    // Recurses once at most, as PickRandomGadgetGroup returns only the rockets or the speed group.
    if (group == kGroupRandom)
        return PickRandomGadgetFromGroup(PickRandomGadgetGroup(), unused);
    if (group == kGroupMissionSpecific) {
        const GameSetup* game = CurrentGameSetup();
        return game != nullptr ? game->GetRandomMissionGadget() : 0;
    }
    for (const auto& [hash, kinds] : kGroups) {
        if (hash != group)
            continue;
        // Giving a one-kind list a second kind would also make this call take a number from
        // RandGame, shifting what later draws receive.
        return kinds.size() == 1 ? kinds[0] : kinds[RandGame.getRandMT_uint32_t() % kinds.size()];
    }
    return 0;
}

// Returns 0 when the column is missing or empty, or when the draws run out, so callers must expect
// to get no gadget.
uint32_t GadgetWeighting::Draw(const DrawRules& rules)
{
    if (!ValidTable(rules.table) || rules.column >= kNumColumns)
        return 0;
    const RandomGadgetWeightingEntry* entries = s_GadgetWeightingArray[rules.table][rules.column];
    if (entries == nullptr)
        return 0;
    const uint32_t count = s_uGadgetWeightingNumVals[rules.table][rules.column];
    const int32_t sum = s_iGadgetWeightingMaxVal[rules.table][rules.column];
    const bool canDrawRevenge = rules.revengeAllowed && s_bGadgetWeightingContainsRevenge[rules.table];
    // The special move, when the column weights it, is its last entry.
    const bool revengeLast = count > 0 && entries[count - 1].m_uGadgetTypeHash == kRevenge &&
                             entries[count - 1].m_sRangeLow != -1;
    int32_t bonus = 0;
    // With a sum of 200, a heat of 2.5 and an add of 0.5 the bonus is 3 * 0.5 * 200 = 300. Numbers
    // are then drawn from 0 to 499, and a special move at [190, 200) answers to [190, 500).
    if (BKTHost::ms_bRage_AffectGadgetWeighting && canDrawRevenge && revengeLast)
        bonus = static_cast<int32_t>(HeatFactor(rules.heat) * BKTHost::ms_fRage_GadgetWeightingAdd *
                                     static_cast<float>(sum));
    // The widened range stays within signed 16 bits.
    bonus = std::clamp(bonus, 0, kMaxSum - sum);
    const int32_t total = sum + bonus;
    // A column whose weights are all zero or negative ends here, which also keeps the modulo below
    // from dividing by zero.
    if (total <= 0)
        return 0;
    for (uint32_t attempt = 0; attempt < kMaxDraws; ++attempt) {
        // Masking to 16 bits keeps the signed value from being negative, so r lies between 0 and
        // total - 1.
        const int32_t r = static_cast<int32_t>(RandGame.getRandMT_uint32_t() & 0xFFFFu) % total;
        uint32_t kind = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const RandomGadgetWeightingEntry& e = entries[i];
            // Only the last entry is widened, and the bonus is above zero only when that entry is
            // the special move.
            const int32_t high = e.m_sRangeHigh + (i + 1 == count ? bonus : 0);
            if (e.m_sRangeLow <= r && r < high) {
                kind = e.m_uGadgetTypeHash;
                break;
            }
        }
        // A refused kind is drawn again rather than taken out of the ranges, so the remaining
        // kinds keep their odds relative to one another.
        const bool refused = (kind == kRevenge && !canDrawRevenge) ||
                             (rules.shielded && (kind == kShield || kind == kTickingBomb));
        if (!refused)
            return kind;
    }
    // The limit on attempts ends the loop for a column that holds nothing but refused kinds.
    return 0;
}

// Gathers the rules and returns the kind drawn; putting it into the racer's slot is left to the
// caller.
uint32_t GadgetWeighting::AwardRandomGadget(Racer& racer, GadgetAwardType_t type)
{
    DrawRules rules;
    rules.column = ColumnOf(racer, type);
    const RaceManager* race = RaceManager::s_pInstance;
    // True with eight active racers of whom five or more are human; human racers then draw from
    // the AI table as well.
    const bool computerDominated = race != nullptr && race->GetNumActiveRacers() == 8 && race->GetNumHumanRacers() > 4;
    // Falls back to table 0 when the AI table was not built.
    rules.table = s_bGadgetWeightingSetup[1] && (racer.IsControlType_AI() || computerDominated) ? 1 : 0;
    // At most one special move is held or running in a race, and none
    // online, nor in a single race whose profile limits the items. A racer
    // with a move has one that rests in its idle mode.
    const bool itemsLimited = RaceHandler::GetGameType() == kGameType_Race &&
                              !TournamentHandler::bTournamentInProgress() &&
                              !RacerProgressServices::Get().ProfileGivesAllItems();
    // The order matters: the manager and the race are tested for null before they are used.
    rules.revengeAllowed = !racer.IsInOnlineMatch() && !itemsLimited && racer.IsAllowedToHaveRevenge() &&
                           racer.m_pRevengeManager != nullptr &&
                           racer.m_pRevengeManager->m_eRevengeMode != kRevengeOff && race != nullptr &&
                           race->IsRevengeAvailable(false);
    // Without a host the heat counts as 0, which gives no bonus.
    rules.heat = BKTHost::s_pInstance != nullptr ? BKTHost::s_pInstance->GetRacerHeat(racer.m_uRacerID) : 0.0f;
    rules.shielded = (racer.m_uInvulnerabilityFlags & Gadget::kShieldedBit) != 0;
    return Draw(rules);
}

const GameSetup* GadgetWeighting::CurrentGameSetup() { return SetupManager::FindGameSetup(CurrentGameSetupHash()); }

// The array still belongs to the table, so the pointer is good only until the table is cleaned up.
const RandomGadgetWeightingEntry* GadgetWeighting::GetEntries(int32_t table, uint32_t column)
{
    return ValidTable(table) && column < kNumColumns ? s_GadgetWeightingArray[table][column] : nullptr;
}

// Counts entries without a range too, so a caller walking the list must expect them.
uint32_t GadgetWeighting::GetNumEntries(int32_t table, uint32_t column)
{
    return ValidTable(table) && column < kNumColumns ? s_uGadgetWeightingNumVals[table][column] : 0;
}

int32_t GadgetWeighting::GetMaxVal(int32_t table, uint32_t column)
{
    return ValidTable(table) && column < kNumColumns ? s_iGadgetWeightingMaxVal[table][column] : 0;
}

// Says only that some column lists the special move; its weight there may still be zero.
bool GadgetWeighting::ContainsRevenge(int32_t table) { return ValidTable(table) && s_bGadgetWeightingContainsRevenge[table]; }

bool GadgetWeighting::IsSetup(int32_t table) { return ValidTable(table) && s_bGadgetWeightingSetup[table]; }
