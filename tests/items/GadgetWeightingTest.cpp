#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "ItemProfileWorkbook.h"
#include "TTYCapture.h"
#include "TestPaths.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/Settings.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/gadgets/GadgetWeighting.h"
#include "platform/DebugChannels.h"
#include "resources/formats/ExcelData.h"

namespace {

using namespace Gadget;

constexpr uint32_t kWeightingSeed = 4242;

// Tables built from CSV worksheets as the race builds them from the disc's
// workbook; both freed after each test.
class GadgetWeightingTest : public ::testing::Test {
protected:
    // The game generator's next numbers, read ahead: every generator
    // object draws from one sequence, which is seeded again after.
    void SetUp() override
    {
        RandGame.initRandMT(kWeightingSeed);
        for (uint32_t& n : upcoming)
            n = RandGame.getRandMT_uint32_t();
        RandGame.initRandMT(kWeightingSeed);
    }
    uint32_t Next() { return upcoming.at(next++); }
    // The generator has made exactly the draws Next handed out.
    void ExpectDrawsTaken() { EXPECT_EQ(RandGame.getRandMT_uint32_t(), upcoming.at(next)); }
    void TearDown() override
    {
        for (int32_t table = 0; table < GadgetWeighting::kNumTables; ++table)
            GadgetWeighting::CleanupGadgetWeightingArray(table);
    }
    static void Build(int32_t table, const std::string& csv)
    {
        const ItemProfileWorkbook workbook(ItemProfileWorkbook::Sheets{{"Sheet", csv}});
        GadgetWeighting::SetupGadgetWeightingArray(table, workbook.Data(), Hash("Sheet"));
    }
    static std::vector<RandomGadgetWeightingEntry> Entries(int32_t table, uint32_t column)
    {
        const RandomGadgetWeightingEntry* e = GadgetWeighting::GetEntries(table, column);
        return e == nullptr ? std::vector<RandomGadgetWeightingEntry>{}
                            : std::vector<RandomGadgetWeightingEntry>(e, e + GadgetWeighting::GetNumEntries(table, column));
    }
    std::vector<uint32_t> upcoming = std::vector<uint32_t>(4096);
    size_t next = 0;
};

struct WeightingRange {
    uint32_t kind;
    int16_t low, high;
};

void ExpectWeightingRanges(const std::vector<RandomGadgetWeightingEntry>& entries, std::initializer_list<WeightingRange> expected)
{
    ASSERT_EQ(entries.size(), expected.size());
    size_t i = 0;
    for (const WeightingRange& r : expected) {
        EXPECT_EQ(entries[i].m_uGadgetTypeHash, r.kind) << i;
        EXPECT_EQ(entries[i].m_sRangeLow, r.low) << i;
        EXPECT_EQ(entries[i].m_sRangeHigh, r.high) << i;
        ++i;
    }
}

// Each usable row takes the next range of its weight's width; a weight of
// 0 is never hit, and "Position" rows are no gadget. A special move that is
// not last moves last and the others close up behind it.
TEST_F(GadgetWeightingTest, RowsBecomeRangesWithTheSpecialMoveLast)
{
    Build(0, "name, Plain:int, WithMove:int\n"
             "Position, 1, 2\n"
             "Gadget_Rocket_Single, 5, 5\n"
             "Gadget_Revenge, , 2\n"
             "Gadget_Mine_Single, 0, 0\n"
             "Gadget_Dash_Single, 3, 3\n");
    ASSERT_TRUE(GadgetWeighting::IsSetup(0));
    ExpectWeightingRanges(Entries(0, 0), {{kRocketSingle, 0, 5}, {kMineSingle, -1, -1}, {kDashSingle, 5, 8}});
    EXPECT_EQ(GadgetWeighting::GetMaxVal(0, 0), 8);
    ExpectWeightingRanges(Entries(0, 1),
                 {{kRocketSingle, 0, 5}, {kDashSingle, 5, 8}, {kMineSingle, -1, -1}, {kRevenge, 8, 10}});
    EXPECT_EQ(GadgetWeighting::GetMaxVal(0, 1), 10);
    EXPECT_TRUE(GadgetWeighting::ContainsRevenge(0));
    EXPECT_FALSE(GadgetWeighting::ContainsRevenge(1));
}

// A column that would reach 32768 is refused with a line on the game
// channel, a ninth column is ignored, a built table is not built again and
// a missing worksheet leaves the table unbuilt.
TEST_F(GadgetWeightingTest, OversizedColumnsAndExtraColumnsAreLeftOut)
{
    TTYCapture tty(tty::kGame);
    Build(1, "name, C1:int, C2:int, C3:int, C4:int, C5:int, C6:int, C7:int, C8:int, C9:int\n"
             "Gadget_Rocket_Single, 1, 30000, 1, 1, 1, 1, 1, 1, 1\n"
             "Gadget_Mine_Single, 1, 2768, 1, 1, 1, 1, 1, 1, 1\n");
    EXPECT_NE(tty.Take().find("column 1"), std::string::npos);
    EXPECT_EQ(GadgetWeighting::GetEntries(1, 1), nullptr);
    EXPECT_EQ(GadgetWeighting::GetEntries(1, 8), nullptr);
    for (uint32_t c : {0u, 2u, 7u})
        EXPECT_EQ(GadgetWeighting::GetMaxVal(1, c), 2) << c;
    GadgetWeighting::DrawRules rules;
    rules.table = 1;
    rules.column = 1;
    EXPECT_EQ(GadgetWeighting::Draw(rules), 0u);

    const RandomGadgetWeightingEntry* built = GadgetWeighting::GetEntries(1, 0);
    Build(1, "name, C1:int\nGadget_Shield, 9\n");
    EXPECT_EQ(GadgetWeighting::GetEntries(1, 0), built);

    const ItemProfileWorkbook workbook(ItemProfileWorkbook::Sheets{{"Other", "name, C1:int\nGadget_Shield, 9\n"}});
    GadgetWeighting::SetupGadgetWeightingArray(0, workbook.Data(), Hash("Sheet"));
    EXPECT_FALSE(GadgetWeighting::IsSetup(0));
    rules.table = 0;
    rules.column = 0;
    EXPECT_EQ(GadgetWeighting::Draw(rules), 0u);
}

// Weights 5, 0, 3: r = (rand & 0xFFFF) mod 8 gives the rocket below 5, the
// dash from 5 and never the mine.
TEST_F(GadgetWeightingTest, DrawsFollowTheRanges)
{
    Build(0, "name, P1:int\nGadget_Rocket_Single, 5\nGadget_Mine_Single, 0\nGadget_Dash_Single, 3\n");
    GadgetWeighting::DrawRules rules;
    for (int i = 0; i < 200; ++i) {
        const uint32_t r = (Next() & 0xFFFFu) % 8u;
        ASSERT_EQ(GadgetWeighting::Draw(rules), r < 5 ? kRocketSingle : kDashSingle) << i;
    }
}

// The heat widens the special move's range by its factor x 0.1 x the sum:
// with a sum of 100, heat 2.5 draws over 0..129. A special move that may
// not be had is drawn again, over the plain sum.
TEST_F(GadgetWeightingTest, HeatWidensTheSpecialMoveAndARefusedMoveIsDrawnAgain)
{
    Build(0, "name, P1:int\nGadget_Revenge, 10\nGadget_Rocket_Single, 90\n");
    struct Case {
        float heat;
        bool allowed;
        uint32_t modulus;
    };
    for (const Case c : {Case{0.5f, true, 100}, Case{1.0f, true, 115}, Case{2.5f, true, 130}, Case{3.0f, true, 150},
                         Case{2.5f, false, 100}}) {
        GadgetWeighting::DrawRules rules;
        rules.heat = c.heat;
        rules.revengeAllowed = c.allowed;
        for (int i = 0; i < 100; ++i) {
            uint32_t r = (Next() & 0xFFFFu) % c.modulus;
            while (!c.allowed && r >= 90)
                r = (Next() & 0xFFFFu) % c.modulus;
            ASSERT_EQ(GadgetWeighting::Draw(rules), r >= 90 ? kRevenge : kRocketSingle) << c.heat << " " << i;
        }
    }
}

// A shielded racer gets neither a shield nor a ticking bomb; a column of
// nothing else gives up after the fixed number of draws and gives nothing,
// and a column weighing nothing gives nothing without a draw.
TEST_F(GadgetWeightingTest, RefusedKindsAreDrawnAgainUpToTheCap)
{
    Build(0, "name, Mixed:int, Refused:int, Empty:int\n"
             "Gadget_Shield, 5, 5, 0\n"
             "Gadget_Ticking_Bomb, 5, 5, 0\n"
             "Gadget_Rocket_Single, 10, 0, 0\n");
    GadgetWeighting::DrawRules rules;
    rules.shielded = true;
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(GadgetWeighting::Draw(rules), kRocketSingle) << i;
    rules.shielded = false;
    bool shield = false;
    for (int i = 0; i < 50; ++i)
        shield |= GadgetWeighting::Draw(rules) == kShield;
    EXPECT_TRUE(shield);

    rules.shielded = true;
    rules.column = 1;
    SetUp();
    next = 0;
    EXPECT_EQ(GadgetWeighting::Draw(rules), 0u);
    next = GadgetWeighting::kMaxDraws;
    ExpectDrawsTaken();
    SetUp();
    next = 0;

    rules.column = 2;
    EXPECT_EQ(GadgetWeighting::Draw(rules), 0u);
    rules.column = 3; // past the worksheet's columns
    EXPECT_EQ(GadgetWeighting::Draw(rules), 0u);
    ExpectDrawsTaken();
}

// Each group's kinds by the value of rand mod its size; a group of one kind
// and an unknown group draw nothing; the random group tosses a coin first.
TEST_F(GadgetWeightingTest, GroupsDrawByTheirTables)
{
    const uint32_t rocketsBombs[] = {kRocketSingle, kRocketSingle, kRocketSingle, kRocketSingle, kMineSingle,
                                     kMineSingle,   kMineSingle,   kMineSingle,   kRocket3Shot,  kRocket3Shot,
                                     kMine3Shot,    kMine3Shot,    kRocketManual};
    const uint32_t speed[] = {kDashSingle, kDashSingle, kDashSingle, kDashSingle, kDash3Shot, kDash3Shot, kDashSuper};
    const uint32_t ricochet[] = {kShield,       kShield,       kShield,       kShield,      kBullitSingle,
                                 kBullitSingle, kBullitSingle, kBullitSingle, kBullit3Shot, kBullit3Shot};
    const uint32_t arena[] = {kBullitSingle, kBullit3Shot, kMineSingle, kMine3Shot,      kRainbowSingle,
                              kDashSingle,   kDash3Shot,   kShield,     kSuperHornSingle};
    const uint32_t bumper[] = {kShield};
    const uint32_t offensive[] = {kRocketSingle};
    const uint32_t defensive[] = {kMineSingle};
    const std::pair<uint32_t, std::span<const uint32_t>> groups[] = {
        {0x896FE445, rocketsBombs}, {0xA615604B, speed},     {0xA0F549AB, ricochet},  {0xCBE6B9D8, arena},
        {0xABA52842, bumper},       {0x82A8D794, offensive}, {0xA99DE4A3, defensive},
    };
    for (const auto& [group, kinds] : groups)
        for (int i = 0; i < 40; ++i) {
            const uint32_t expected = kinds.size() == 1 ? kinds[0] : kinds[Next() % kinds.size()];
            ASSERT_EQ(GadgetWeighting::PickRandomGadgetFromGroup(group, false), expected) << std::hex << group;
        }
    for (int i = 0; i < 40; ++i) {
        const bool toSpeed = (Next() & 1u) != 0;
        const std::span<const uint32_t> kinds = toSpeed ? std::span<const uint32_t>(speed) : rocketsBombs;
        ASSERT_EQ(GadgetWeighting::PickRandomGadgetFromGroup(0x831B7E2D, false),
                  kinds[Next() % kinds.size()]);
    }
    EXPECT_EQ(GadgetWeighting::PickRandomGadgetFromGroup(0x12345678, false), 0u);
    ExpectDrawsTaken();
}

// Table 1 is always the computer's sheet; table 0 the mission's or the
// sheet for the number of racers, none for a count without one.
TEST_F(GadgetWeightingTest, SheetsByTableRacersAndMission)
{
    struct Case {
        int32_t table;
        uint32_t racers;
        uint32_t sheet;
    };
    for (const Case& c : {Case{1, 3, Hash("GadgetWeights_8Player_AI")}, Case{0, 1, Hash("GadgetWeights_1Player")},
                          Case{0, 8, Hash("GadgetWeights_8Players")}, Case{0, 5, Hash("GadgetWeights_5Players")},
                          Case{0, 0, 0u}, Case{0, 9, 0u}, Case{2, 8, 0u}, Case{-1, 8, 0u}})
        EXPECT_EQ(GadgetWeighting::PickGadgetWeightingSheet(c.table, c.racers), c.sheet) << c.table << " " << c.racers;
    const uint32_t key = Hash("GameSetup.SetupObjectHash");
    g_GameSettings.Set(key, 0x7BAF90D8u); // the capture-the-flag mission
    EXPECT_EQ(GadgetWeighting::PickGadgetWeightingSheet(0, 8), Hash("GadgetWeights_CTF"));
    EXPECT_EQ(GadgetWeighting::PickGadgetWeightingSheet(1, 8), Hash("GadgetWeights_8Player_AI"));
    g_GameSettings.Set(key, 0u);
}

// A workbook of the sample disc, fixed up as the start-up load does.
class DiscWorkbook {
public:
    explicit DiscWorkbook(const char* file)
    {
        std::ifstream in(std::string(KART_SAMPLE_DISC) + "/Resource/" + file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_FALSE(bytes.empty()) << file;
        m_bytes = std::make_unique<char[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), m_bytes.get());
        m_data.m_pBuffer = m_bytes.get();
        m_data.m_uBufferSize = static_cast<uint32_t>(bytes.size());
        EXPECT_TRUE(m_data.FixupData()) << file;
    }
    const ExcelData& Data() const { return m_data; }

private:
    std::unique_ptr<char[]> m_bytes;
    ExcelData m_data;
};

// The disc's workbook has every sheet the game picks, each building a
// table: the computer's, one for each number of racers and one for each of
// the four missions that have their own, which the disc's missions of
// those names pick. Each row is a gadget kind, and together the sheets give
// every kind a box can hand out: all but the randomiser itself, the
// detonator (which comes with the manual rocket) and the flag carrier's.
TEST_F(GadgetWeightingTest, TheDiscsSheetsAreThereAndGiveEveryKindABoxCanGive)
{
    const DiscWorkbook weights("GadgetWeighting.dat");
    const DiscWorkbook missions("MissionParams.dat");
    const Worksheet* missionSheet = missions.Data().GetWorksheet("MissionParams");
    ASSERT_NE(missionSheet, nullptr);
    const uint32_t key = Hash("GameSetup.SetupObjectHash");
    std::set<uint32_t> given;
    std::set<uint32_t> sheets;
    const auto build = [&](int32_t table, uint32_t racers) {
        const uint32_t sheet = GadgetWeighting::PickGadgetWeightingSheet(table, racers);
        sheets.insert(sheet);
        GadgetWeighting::SetupGadgetWeightingArray(table, weights.Data(), sheet);
        ASSERT_TRUE(GadgetWeighting::IsSetup(table)) << std::hex << sheet;
        for (uint32_t c = 0; c < GadgetWeighting::kNumColumns; ++c)
            for (const RandomGadgetWeightingEntry& e : Entries(table, c)) {
                EXPECT_TRUE(IsKind(e.m_uGadgetTypeHash)) << std::hex << sheet << " " << e.m_uGadgetTypeHash;
                if (e.m_sRangeLow != -1)
                    given.insert(e.m_uGadgetTypeHash);
            }
        GadgetWeighting::CleanupGadgetWeightingArray(table);
    };
    build(1, 8);
    for (uint32_t racers = 1; racers <= 8; ++racers)
        build(0, racers);
    for (const char* mission : {"Mission_BattleArena", "Mission_KingOfTheHill", "Mission_Grab", "Mission_CaptureTheFlag"}) {
        EXPECT_NE(missionSheet->GetColumnByName(mission), nullptr) << mission;
        g_GameSettings.Set(key, Hash(mission));
        build(0, 8);
    }
    g_GameSettings.Set(key, 0u);
    EXPECT_EQ(sheets.size(), 13u);
    for (const Kind& kind : kKinds) {
        const bool boxGives = kind.hash != kRandomiser && kind.hash != kRocketDetonator && kind.hash != kFlagCarrier;
        EXPECT_EQ(given.count(kind.hash), boxGives ? 1u : 0u) << kind.name;
    }
}

} // namespace
