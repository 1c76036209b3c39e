#pragma once

#include <cstdint>

class ExcelData;
class GameSetup;
class Racer;

// One row of a weighting column: a draw r hits it when low <= r < high; a
// kind of weight 0 has (-1, -1) and is never hit.
struct RandomGadgetWeightingEntry {
    int16_t m_sRangeLow = -1;
    int16_t m_sRangeHigh = -1;
    uint32_t m_uGadgetTypeHash = 0;
};

// Which column of a table an award reads.
enum GadgetAwardType_t : uint32_t {
    kGadgetAward_RacePosition = 0, // the racer's race position, 0 leading
    kGadgetAward_Health = 1,       // the racer's health level (1 to 3)
    kGadgetAward_FirstColumn = 2,
};

// The weighted random gadget awards: two tables (0 the race's own, 1 the
// one of races the computer dominates), each built at race set-up from a
// worksheet of the GadgetWeighting workbook with one column per race
// position and one row per gadget kind, and freed at the race's full
// clean-up. Also the fixed gadget groups that missions, showtime track
// events and battle races draw from. Draws take the game's random
// generator; main thread only.
class GadgetWeighting {
public:
    static constexpr int32_t kNumTables = 2;
    static constexpr uint32_t kNumColumns = 8;
    // A draw that keeps hitting refused kinds gives up after this many and
    // gives nothing, the same on every console.
    static constexpr uint32_t kMaxDraws = 32;

    // The worksheet name hash for table `table` in a race of `numActiveRacers`
    // (or the running mission's sheet); 0 for none.
    static uint32_t PickGadgetWeightingSheet(int32_t table, uint32_t numActiveRacers);
    // Builds table `table` from the named worksheet of the set-up manager's
    // workbook, or of `workbook`. Nothing when the table is built already or
    // the worksheet is missing. A column whose weights reach 32768 stays
    // empty, with a line on the game channel; columns past the eighth are
    // ignored.
    static void SetupGadgetWeightingArray(int32_t table, uint32_t sheetHash);
    static void SetupGadgetWeightingArray(int32_t table, const ExcelData& workbook, uint32_t sheetHash);
    static void CleanupGadgetWeightingArray(int32_t table);

    // GadgetGroup_Rockets_Bombs or GadgetGroup_Speed by a coin.
    static uint32_t PickRandomGadgetGroup();
    // A kind drawn from the group; 0 for an unknown group (the flag is not
    // used).
    static uint32_t PickRandomGadgetFromGroup(uint32_t group, bool unused);

    // What one draw needs to know of the racer and the race.
    struct DrawRules {
        int32_t table = 0;
        uint32_t column = 0;
        bool revengeAllowed = false; // the special move may be awarded now
        float heat = 0.0f;           // the racer's weapon-hit heat
        bool shielded = false;       // no shield and no ticking bomb for it
    };
    // A weighted draw from a built table: the special move widened by the
    // heat bonus, refused kinds drawn again; 0 when there is nothing to
    // draw from.
    static uint32_t Draw(const DrawRules& rules);
    // The draw for `racer` by the column rule `type` (its race position,
    // health or the first column); 0 when there is nothing to draw from.
    static uint32_t AwardRandomGadget(Racer& racer, GadgetAwardType_t type);

    // The game set-up the race was chosen with ("GameSetup.SetupObjectHash");
    // null when none is registered.
    static const GameSetup* CurrentGameSetup();

    // The tables, by table and column.
    static const RandomGadgetWeightingEntry* GetEntries(int32_t table, uint32_t column);
    static uint32_t GetNumEntries(int32_t table, uint32_t column);
    static int32_t GetMaxVal(int32_t table, uint32_t column);
    static bool ContainsRevenge(int32_t table);
    static bool IsSetup(int32_t table);

private:
    static bool ValidTable(int32_t table) { return table >= 0 && table < kNumTables; }

    static RandomGadgetWeightingEntry* s_GadgetWeightingArray[kNumTables][kNumColumns + 1];
    static int32_t s_iGadgetWeightingMaxVal[kNumTables][kNumColumns];
    static uint32_t s_uGadgetWeightingNumVals[kNumTables][kNumColumns];
    static bool s_bGadgetWeightingContainsRevenge[kNumTables];
    static bool s_bGadgetWeightingSetup[kNumTables];
};
