#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "../../resources/CsvTable.h"
#include "../missions/MissionFixture.h"
#include "TTYCapture.h"
#include "TestPaths.h"
#include "foundation/VornHash.h"
#include "items/Item.h"
#include "progress/AchievementProgress.h"
#include "progress/Licence.h"
#include "progress/MissionPyramid.h"
#include "progress/ProgressRaceServices.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "progress/VexaMilesEvent.h"
#include "progress/VexaMilesTracker.h"
#include "progress/ProgressRacerServices.h"
#include "progress/achievements/AchievementManager.h"
#include "race/GhostData.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "race/RivalManager.h"
#include "racer/Racer.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

std::vector<uint32_t>* g_awards = nullptr;

uint32_t SetupHashOf(const Racer& racer)
{
    return racer.m_pSetupObject != nullptr ? racer.m_pSetupObject->m_uUniqueObjectNameHash : 0;
}

// One achievement row: its keyword, IntVariable1, FloatVariable1 and the
// five string variables ("" leaves a variable out of the row).
struct Row {
    const char* type;
    int iv1 = 0;
    float fv1 = 0.0f;
    std::vector<std::string> sv = {};
};

std::string SheetOf(std::initializer_list<Row> rows)
{
    std::string text = "name";
    for (size_t i = 0; i < rows.size(); ++i)
        text += ", C" + std::to_string(i) + ":string";
    const auto line = [&](const std::string& name, const std::function<std::string(const Row&)>& cell) {
        text += "\n" + name;
        for (const Row& row : rows)
            text += ", " + cell(row);
    };
    line("Type", [](const Row& r) { return std::string(r.type); });
    line("IntVariable1:int", [](const Row& r) { return std::to_string(r.iv1); });
    line("FloatVariable1:float", [](const Row& r) { return std::to_string(r.fv1); });
    for (size_t v = 0; v < 5; ++v)
        line("StringVariable" + std::to_string(v + 1),
             [v](const Row& r) { return "\"" + (v < r.sv.size() ? r.sv[v] : std::string("<Empty>")) + "\""; });
    line("NameHash", [](const Row& r) { return std::string("ACH_") + r.type; });
    return text + "\n";
}

// Makes `rival`'s driver the rival of `racer`'s for the scope.
class RivalScope {
public:
    RivalScope(const Racer& racer, const Racer& rival) : m_setup(*racer.GetRacerSetup()), m_old(m_setup.m_uRivalName)
    {
        m_setup.m_uRivalName = SetupHashOf(rival);
    }
    ~RivalScope() { m_setup.m_uRivalName = m_old; }

private:
    RacerSetup& m_setup;
    uint32_t m_old;
};

// The achievements of the sample disc's harbour race: racer 0 is the one
// human, on pad 0; racers 1 to 3 are driven by the AI. Each case builds its
// rows into the game's achievement manager (which the race's set-up
// prepares) and drives the race's notices and state by hand.
class AchievementKinds : public MissionFixture {
public:
    void SetUp() override
    {
        MissionFixture::SetUp();
        InstallGameProgress();
        InstallMilesTracker();
        g_SaveData.ReInit(-1);
        g_awards = &m_awards;
        AchievementManager::SetAwardHook([](uint32_t slot, const char*) {
            g_awards->push_back(slot);
            return true;
        });
    }
    void TearDown() override
    {
        AchievementManager::SetAwardHook(nullptr);
        g_awards = nullptr;
        g_achievementManager.Setup(ExcelData());
        RaceHandler::RestoreCurrentState();
        RemoveMilesTracker();
        RemoveGameProgress();
        g_SaveData.ReInit(-1);
        MissionFixture::TearDown();
    }

    void Build(std::initializer_list<Row> rows)
    {
        m_sheet = std::make_unique<CsvTable>(
            std::vector<std::pair<std::string, std::string>>{{"Achievements", SheetOf(rows)}});
        g_achievementManager.Setup(m_sheet->Data());
        m_awards.clear();
    }
    // A single race of four on the harbour, racing, with `rows` built
    // before its set-up.
    void Race(std::initializer_list<Row> rows, uint32_t gameType = kGameType_Race)
    {
        Build(rows);
        ASSERT_NO_FATAL_FAILURE(StartRace(gameType));
        RaceHandler::SaveCurrentState();
        RaceHandler::SetTo(STATE_Racing);
    }
    // A new race of the same racers, as its set-up starts one.
    void Again(uint32_t gameType = kGameType_Race)
    {
        RaceHandler::SetGameType(gameType, 0);
        RaceHandler::SetTo(STATE_Racing);
        RaceHandler::SetInitialRaceState(4);
        g_achievementManager.SetupRace();
        m_awards.clear();
    }

    // Each answers the slots awarded by the step it names.
    std::vector<uint32_t> Notify(eAchievementTypes type, const void* a = nullptr, const void* b = nullptr,
                                 const void* c = nullptr)
    {
        m_awards.clear();
        g_achievementManager.AchievementNotification(type, const_cast<void*>(a), const_cast<void*>(b),
                                                     const_cast<void*>(c));
        return m_awards;
    }
    std::vector<uint32_t> Tick()
    {
        m_awards.clear();
        g_achievementManager.UpdateDuringRaceAchievements();
        return m_awards;
    }
    std::vector<uint32_t> End()
    {
        m_awards.clear();
        g_achievementManager.UpdateRaceEndAchievements();
        return m_awards;
    }
    static AchievementProgress Progress(uint32_t slot = 0)
    {
        AchievementProgress progress;
        EXPECT_TRUE(g_achievementManager.GetAchievementProgress(slot, &progress));
        return progress;
    }
    // Racer 0 wins: it finishes first and its race is complete.
    static void Win(uint32_t id = 0)
    {
        RaceHandler::AddFinisher(static_cast<uint8_t>(id), eFinish_Complete);
        RacerInfo& info = Info(id);
        info.m_uCurrentLap = info.m_uNumLaps;
        info.m_uCurrentPosition = 0;
    }
    static const void* Value(uint32_t v) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(v)); }
    Racer& RacerAt(uint32_t id) const { return *manager->GetRacer(id); }
    Racer& Mine() const { return *manager->GetRacer(0); }
    Racer& Other() const { return *manager->GetRacer(1); }
    static Licence& Profile() { return g_SaveData.GetCurrentLicence(); }

    std::vector<uint32_t> m_awards;
    std::unique_ptr<CsvTable> m_sheet;
    const std::vector<uint32_t> kNone{};
    const std::vector<uint32_t> kFirst{0};
};

// The sample sheet builds one achievement of every kind and nothing else.
TEST_F(AchievementKinds, TheSampleSheetBuildsEveryKind)
{
    std::ifstream file(std::string(KART_CONTENT_DIR) + "/tables/AchievementsList/Achievements.csv");
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_FALSE(text.str().empty());
    CsvTable sheet{{{"Achievements", text.str()}}};
    TTYCapture tty(tty::kGame);
    g_achievementManager.Setup(sheet.Data());
    const std::string log = tty.Take();
    EXPECT_EQ(g_achievementManager.GetNumAchievements(), 38u);
    EXPECT_EQ(log, "Creating a 'Secondary Input Takeout' Achievement\n") << "no unknown keyword";
}

// The three kinds with a sub-type build nothing for a word they do not
// know; a variable the row lacks reads as its default.
TEST_F(AchievementKinds, AnUnknownSubTypeBuildsNothingAndAMissingVariableIsZero)
{
    TTYCapture tty(tty::kGame);
    Build({{"CupWinner", 1, 0, {"WinSometimes"}},
           {"StarRanking", 0, 0, {"", "Most", "A"}},
           {"TakeOut", 1, 0, {"Rude"}},
           {"Juggling"},
           {"TakeOut", 1, 0, {"Ram"}}});
    const std::string log = tty.Take();
    EXPECT_EQ(g_achievementManager.GetNumAchievements(), 1u);
    EXPECT_NE(log.find("unknown sub-type \"WinSometimes\""), std::string::npos) << log;
    EXPECT_NE(log.find("unknown sub-type \"Most\""), std::string::npos) << log;
    EXPECT_NE(log.find("unknown sub-type \"Rude\""), std::string::npos) << log;
    EXPECT_NE(log.find("Unknown type of Achievement"), std::string::npos) << log;

    // "Miles" with no IntVariable1 row at all asks for more than 0 miles.
    CsvTable bare{{{"Achievements", "name, A:string\nType, MilesAndLicense\nNameHash, ACH\n"}}};
    g_achievementManager.Setup(bare.Data());
    ASSERT_EQ(g_achievementManager.GetNumAchievements(), 1u);
    EXPECT_EQ(Progress().m_iTotal, 0);
    EXPECT_EQ(End(), kNone);
    Profile().SetLicenceVexaMiles(1);
    EXPECT_EQ(End(), kFirst);
}

// Take-outs: a weapon's hit counts once however often it is reported, ten
// weapons are remembered, and my rival taken out exactly the required
// number of times completes it.
TEST_F(AchievementKinds, RivalTakeOutsCountEachWeaponOnce)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"TakeOut", 3, 0, {"Rival"}}}));
    Racer* victim = &Other();
    RivalScope rival(Mine(), *victim);

    EXPECT_EQ(Notify(eTakeOut, &Mine(), victim, Value(7)), kNone);
    EXPECT_EQ(Notify(eTakeOut, &Mine(), victim, Value(0x10007)), kNone) << "the same 16-bit weapon";
    EXPECT_EQ(Notify(eTakeOut, &Other(), victim, Value(8)), kNone) << "not my take-out";
    // The racer's notice, through the progress services, carries its weapon.
    m_awards.clear();
    RacerProgressServices::Get().AchievementNotification(RacerProgressServices::Achievement::TakeOut, Mine(), victim,
                                                         0x30009);
    EXPECT_EQ(m_awards, kNone);
    EXPECT_EQ(Notify(eTakeOut, &Mine(), victim, Value(9)), kNone) << "weapon 9 again";
    // Ten more weapons push 7 out of the ten remembered.
    for (uint32_t w = 20; w < 29; ++w)
        Notify(eTakeOut, &Other(), victim, Value(w));
    RaceHandler::SetTo(STATE_RaceOver);
    EXPECT_EQ(Notify(eTakeOut, &Mine(), victim, Value(7)), kNone) << "only while racing";
    RaceHandler::SetTo(STATE_WaitingForFinishers);
    EXPECT_EQ(Notify(eTakeOut, &Mine(), victim, Value(7)), kFirst) << "the third, exactly as required";
    EXPECT_EQ(Tick(), kFirst);
}

// Online take-outs count in the profile across races and complete only
// above the requirement, and only in an online race.
TEST_F(AchievementKinds, OnlineTakeOutsCompleteAboveTheRequirement)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"TakeOut", 2, 0, {"Online"}}}, kGameType_NetworkRace));
    EXPECT_FALSE(Progress().m_iTotal == 1) << "counted, not done or not";
    for (uint16_t w = 1; w <= 2; ++w)
        EXPECT_EQ(Notify(eTakeOut, &Mine(), &Other(), Value(w)), kNone) << w;
    EXPECT_EQ(Progress().m_iNumComplete, 2);
    EXPECT_EQ(Progress().m_iTotal, 2);
    Again(kGameType_Race);
    EXPECT_EQ(Notify(eTakeOut, &Mine(), &Other(), Value(3)), kNone) << "not online";
    Again(kGameType_NetworkRace);
    EXPECT_EQ(Notify(eTakeOut, &Mine(), &Other(), Value(4)), kFirst);
    EXPECT_EQ(Progress().m_iNumComplete, 3);
}

// A triple weapon's three shots must all hit; a hit by any other weapon
// forgets them.
TEST_F(AchievementKinds, ATripleNeedsAllThreeShots)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"TakeOut", 1, 0, {"Triple"}}}));
    const uint16_t shots[3] = {11, 12, 13};
    EXPECT_EQ(Notify(eTakeOutTripleSetup, &Mine(), shots), kNone);
    EXPECT_EQ(Notify(eTakeOut, &Mine(), &Other(), Value(11)), kNone);
    EXPECT_EQ(Notify(eTakeOut, &Mine(), &Other(), Value(12)), kNone);
    EXPECT_EQ(Notify(eTakeOut, &Mine(), &Other(), Value(5)), kNone) << "another weapon clears the triple";
    EXPECT_EQ(Notify(eTakeOut, &Mine(), &Other(), Value(13)), kNone);

    const uint16_t again[3] = {21, 22, 23};
    Notify(eTakeOutTripleSetup, &Mine(), again);
    for (uint16_t w : {21, 23})
        EXPECT_EQ(Notify(eTakeOut, &Mine(), &Other(), Value(w)), kNone);
    EXPECT_EQ(Notify(eTakeOut, &Mine(), &Other(), Value(22)), kFirst);
}

// A racer's secondary-input shot and its take-out, and a triple's three
// ids, reach their kinds through the racers' notices: the weapon travels as
// its 16-bit id where those kinds read it.
TEST_F(AchievementKinds, ARacersSecondaryInputAndTripleShotsReachTheirKinds)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"SecondaryInputTakeOut"}, {"TakeOut", 1, 0, {"Triple"}}}));
    using Achievement = RacerProgressServices::Achievement;
    RacerProgressServices& racers = RacerProgressServices::Get();
    m_awards.clear();
    racers.AchievementNotification(Achievement::SecondaryInputWeaponFired, Mine(), nullptr, 0x10002);
    racers.AchievementNotification(Achievement::SecondaryControlTakeOut, Mine(), &Other(), 3);
    EXPECT_EQ(m_awards, kNone) << "another weapon";
    racers.AchievementNotification(Achievement::SecondaryControlTakeOut, Mine(), &Other(), 2);
    EXPECT_EQ(m_awards, kFirst);

    m_awards.clear();
    racers.TripleShotFired(Mine(), {11, 12, 13});
    for (const uint32_t weapon : {11u, 12u, 13u})
        racers.AchievementNotification(Achievement::TakeOut, Mine(), &Other(), weapon);
    EXPECT_EQ(m_awards, (std::vector<uint32_t>{1}));
}

// Special-move take-outs: one victim counts once in a move, traffic never,
// and a new move starts the count again.
TEST_F(AchievementKinds, SpecialMoveTakeOutsCountEachVictimOncePerMove)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"TakeOut", 2, 0, {"Zentrix"}}}));
    Racer& marla = *manager->GetRacer(1);
    Racer& blaze = *manager->GetRacer(2); // the same set-up as mine, another racer
    EXPECT_EQ(Notify(eZentrixTakeout, &Mine(), &marla), kNone);
    EXPECT_EQ(Notify(eZentrixTakeout, &Mine(), &marla), kNone) << "the same victim";
    EXPECT_EQ(Notify(eZentrixMoveStarted, &Mine()), kNone);
    EXPECT_EQ(Notify(eZentrixTakeout, &Mine(), &marla), kNone) << "counted again in a new move, once";
    blaze.m_bIsTraffic = true;
    EXPECT_EQ(Notify(eZentrixTakeout, &Mine(), &blaze), kNone) << "traffic";
    blaze.m_bIsTraffic = false;
    EXPECT_EQ(Notify(eZentrixTakeout, &Other(), &blaze), kNone) << "not my move";
    EXPECT_EQ(Notify(eZentrixTakeout, &Mine(), &blaze), kFirst);
}

// A clean lap completes it; the lap of a hit does not, and the next lap
// completion of any racer starts a clean one.
TEST_F(AchievementKinds, AvoidingHazardsNeedsACleanLap)
{
    ASSERT_NO_FATAL_FAILURE(Race(
        {{"AvoidHazard", 0, 0, {"<Empty>", "harbour_easy"}}, {"AvoidHazard", 0, 0, {"<Empty>", "another_track"}}}));
    EXPECT_EQ(Notify(eHitHazard, &Mine()), kNone);
    EXPECT_EQ(Notify(eLapComplete, &Mine()), kNone) << "the lap of the hit";
    EXPECT_EQ(Notify(eHitHazard, &Mine()), kNone);
    EXPECT_EQ(Notify(eLapComplete, &Other()), kNone) << "another racer's lap clears the mark";
    EXPECT_EQ(Notify(eLapComplete, &Mine()), kFirst) << "a clean lap, and only on its track";
    EXPECT_EQ(End(), kFirst);
}

// Grand prix results: "CompleteCups" completes above its requirement while
// its progress is full at it.
TEST_F(AchievementKinds, GrandPrixResults)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"CupWinner", 3, 0, {"CompleteCups"}},
                                  {"CupWinner", 0, 0, {"WinFirst"}},
                                  {"CupWinner", 0, 0, {"WinEveryRaceInACup"}},
                                  {"CupWinner", 2, 0, {"WinEveryCup"}}}));
    const uint32_t cupA = Hash("cup_a"), cupB = Hash("cup_b");
    for (int cup = 1; cup <= 3; ++cup)
        EXPECT_EQ(Notify(eCupComplete, &Mine(), Value(2), Value(cupA)), kNone) << cup;
    EXPECT_EQ(Progress(0).m_iNumComplete, 3);
    EXPECT_EQ(Progress(0).m_iTotal, 3);
    EXPECT_EQ(Notify(eCupComplete, &Other(), Value(0), Value(cupA)), kNone) << "not mine";
    EXPECT_EQ(Notify(eCupComplete, &Mine(), Value(0x11), Value(cupA)), (std::vector<uint32_t>{0, 2}))
        << "second place with every race won";
    EXPECT_EQ(Notify(eCupComplete, &Mine(), Value(0), Value(cupA)), (std::vector<uint32_t>{0, 1, 2}))
        << "one grand prix won is not two";
    Profile().m_LicenceData.m_Tournaments[0].m_uNameHash = cupA;
    Profile().m_LicenceData.m_Tournaments[1].m_uNameHash = cupB;
    EXPECT_EQ(Notify(eCupComplete, &Mine(), Value(0), Value(cupA)), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Progress(3).m_iNumComplete, 1);
    EXPECT_EQ(Notify(eCupComplete, &Mine(), Value(0), Value(cupB)), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Progress(3).m_iNumComplete, 2);
}

// Hit-object kinds: items of mine, or my rams while boosting, on the
// object named; the bumper kind awards on the hit that completes it.
TEST_F(AchievementKinds, HitsOnObjects)
{
    ASSERT_NO_FATAL_FAILURE(
        Race({{"HitObjectAndWin", 2, 0, {"<Empty>", "harbour_easy", "Bumper"}},
              {"HitObject", 1, 0, {"<Empty>", "harbour_easy", "marla"}},
              {"HitObjectAndSave", 2, 0, {"<Empty>", "nowhere", "marla", "nowhere", "harbour_easy"}}}));
    EXPECT_EQ(Notify(eHitBumper, &Other()), kNone) << "not mine";
    EXPECT_EQ(Notify(eHitBumper, &Mine()), kNone);
    EXPECT_EQ(Notify(eHitBumper, &Mine()), kFirst) << "the second bumper, mid-race";
    EXPECT_EQ(Tick(), kNone) << "ticks wait for the win";

    BKTCarEngine& engine = *Mine().GetVehicleEngine();
    EXPECT_EQ(Notify(eHitItem, &Mine(), &Other()), kNone) << "a ram without a boost";
    engine.m_bSuperDashActive = true;
    EXPECT_EQ(Notify(eHitItem, &Mine(), &Other()), (std::vector<uint32_t>{1}))
        << "rammed while boosting; counted in the profile too, which is not done";
    EXPECT_EQ(Progress(2).m_iNumComplete, 1);
    EXPECT_EQ(Notify(eHitItem, &Mine(), &Other()), (std::vector<uint32_t>{1, 2})) << "the third track";
    engine.m_bSuperDashActive = false;
    EXPECT_EQ(Tick(), (std::vector<uint32_t>{1, 2}));
    Win();
    EXPECT_EQ(End(), (std::vector<uint32_t>{0, 1, 2}));
}

// An item's script reporting that one of my items hit it counts for the
// hit-object achievement and, in the profile, as a gimmick destroyed;
// another racer's item counts for neither.
TEST_F(AchievementKinds, AnItemHitByMyItemCountsAsAGimmickDestroyed)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"HitObject", 1, 0, {"<Empty>", "harbour_easy", "crate"}}}));
    ASSERT_NE(Item::ms_pItemHitHook, nullptr);
    Item crate;
    crate.m_uModelTreeNameHash = Hash("crate");
    Item rocket;
    const uint32_t before = Profile().GetLicenceGimmicksDestroyed();
    rocket.m_pLaunchRacer = &Other();
    m_awards.clear();
    Item::ms_pItemHitHook(crate, rocket);
    EXPECT_EQ(m_awards, kNone);
    EXPECT_EQ(Profile().GetLicenceGimmicksDestroyed(), before);
    rocket.m_pLaunchRacer = &Mine();
    Item::ms_pItemHitHook(crate, rocket);
    EXPECT_EQ(m_awards, kFirst);
    EXPECT_EQ(Profile().GetLicenceGimmicksDestroyed(), before + 1);
    rocket.m_pLaunchRacer = nullptr;
}

// What a racer's script reports: an item of mine that hit the racer named
// counts for the hit-object achievement and as a gimmick destroyed, another
// racer's item for neither; a rammed body that is no item is no gimmick;
// a bumper hit reaches the bumper kind.
TEST_F(AchievementKinds, HitsARacerReportsReachTheAchievementsAndTheProfile)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"HitObject", 1, 0, {"<Empty>", "harbour_easy", "marla"}},
                                  {"HitObjectAndWin", 1, 0, {"<Empty>", "harbour_easy", "Bumper"}}}));
    RacerProgressServices& racers = RacerProgressServices::Get();
    Item rocket;
    const uint32_t before = Profile().GetLicenceGimmicksDestroyed();
    rocket.m_pLaunchRacer = &Other();
    m_awards.clear();
    racers.ObjectHit(Other(), rocket);
    EXPECT_EQ(m_awards, kNone);
    EXPECT_EQ(Profile().GetLicenceGimmicksDestroyed(), before);
    rocket.m_pLaunchRacer = &Mine();
    racers.ObjectHit(Other(), rocket);
    EXPECT_EQ(m_awards, kFirst);
    EXPECT_EQ(Profile().GetLicenceGimmicksDestroyed(), before + 1);
    rocket.m_pLaunchRacer = nullptr;

    m_awards.clear();
    racers.ObjectHit(Mine(), Other());
    EXPECT_EQ(Profile().GetLicenceGimmicksDestroyed(), before + 1) << "a racer rammed";
    racers.BumperHit(Other(), nullptr);
    EXPECT_EQ(m_awards, kNone) << "not mine";
    racers.BumperHit(Mine(), nullptr);
    EXPECT_EQ(m_awards, (std::vector<uint32_t>{1}));
}

// The race's track, named as the race is described, counts as used at the
// race's end.
TEST_F(AchievementKinds, TheRacesTrackCountsAsUsed)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"AllTracks"}}));
    EXPECT_EQ(Progress().m_iNumComplete, 0) << "a fresh profile";
    End();
    EXPECT_EQ(Progress().m_iNumComplete, 1);
    EXPECT_EQ(Progress().m_iTotal, static_cast<int32_t>(Licence::GetNumTracks()));
}

// A staff ghost counts as outrun only in a time trial, against a ghost
// replaying a ghost file: neither a race nor a best-lap ghost records one.
TEST_F(AchievementKinds, OnlyAGhostFileCountsAsAStaffGhost)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"StaffGhost", 0, 0, {"One"}}}, kGameType_TimeTrial));
    GhostData& player = *Mine().GetGhostData();
    player.Init(GHOST_TYPE_SOURCE, &Mine(), &Other(), nullptr, 0, false);
    player.Allocate(false);
    EXPECT_EQ(End(), kNone) << "no lap";
    Other().GetGhostData()->Init(GHOST_TYPE_BEST_LAP, &Other(), &Mine(), nullptr, 0, false);
    player.UpdateLapCompleted(0, 1500u << 12, 0); // the best lap goes to the best-lap ghost
    ASSERT_NE(Other().GetGhostData()->GetBestLapTime(), 0u);
    EXPECT_EQ(End(), kNone) << "a best-lap ghost is no staff ghost";
    EXPECT_EQ(Profile().GetLicenceTimeTrialPercentageBeaten(), 0u);
    Again(kGameType_Race);
    EXPECT_EQ(End(), kNone);
}

// A special move and a hit count for the profile only when the person on
// the master controller makes them; the racers read their pad's saved
// scheme.
TEST_F(AchievementKinds, TheProfileCountsTheMasterPlayersMovesAndHitsAndGivesItsSchemes)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"Limbo"}}));
    SaveGameManager& progress = *SaveGameManager::s_pInstance;
    const uint32_t before = Profile().GetLicenceItemsUsed();
    progress.IncrementValtorMoves(&Mine());
    progress.IncrementValtorMoves(&Other()); // the AI
    progress.IncrementValtorMoves(nullptr);
    EXPECT_EQ(Profile().GetLicenceItemsUsed(), before + 1);
    RaceManager::ms_pfnMasterController = [] { return 1; };
    progress.IncrementValtorMoves(&Mine());
    RaceManager::ms_pfnMasterController = nullptr;
    EXPECT_EQ(Profile().GetLicenceItemsUsed(), before + 1) << "another pad is the master";

    // Hits count once a weapon (the last ten remembered, 0 never), the
    // player's only.
    const uint32_t hits = Profile().GetLicenceOpponentHits();
    for (const uint32_t weapon : {5u, 5u, 0u, 6u})
        progress.OpponentHit(&Mine(), weapon);
    progress.OpponentHit(&Other(), 7u);
    EXPECT_EQ(Profile().GetLicenceOpponentHits(), hits + 2);
    for (uint32_t weapon = 10; weapon < 20; ++weapon)
        progress.OpponentHit(&Mine(), weapon);
    progress.OpponentHit(&Mine(), 5u); // gone from the ring
    EXPECT_EQ(Profile().GetLicenceOpponentHits(), hits + 13);

    ProgressRacerServices services;
    // Only the player's boost start pays the winner's bonus.
    const auto boostBonus = [&](Racer& starter) {
        services.HighSpeedStartAchieved(starter);
        VexaMilesEvent event;
        event.m_bHasRacer = true;
        event.m_iPosition = 0;
        const uint32_t with = VexaMilesTracker::s_pInstance->UpdateMilesTracker(event, VexaMilesTracker::kSingleRace);
        const uint32_t without = VexaMilesTracker::s_pInstance->UpdateMilesTracker(event, VexaMilesTracker::kSingleRace);
        return with - without;
    };
    const CsvTable miles{{{"Miles", "name,SingleRace:uint\nWinHavingUsedABoostStart,64\n"}}};
    VexaMilesTracker::s_pInstance->InitialiseVexaMilesParams(miles.Data());
    EXPECT_EQ(boostBonus(Other()), 0u) << "the AI's";
    EXPECT_EQ(boostBonus(Mine()), 64u);

    SaveData::ms_yPadSchemes[0] = 3;
    EXPECT_EQ(services.GetControllerConfig(0), 3u);
    SaveData::ms_yPadSchemes[0] = SaveData::kNoPadScheme;
    EXPECT_EQ(services.GetControllerConfig(0), 1u) << "unset";
    EXPECT_EQ(services.GetControllerConfig(7), 0u);
}

// A person's driver joining a race is recorded as used; the computer's
// drivers are not.
TEST_F(AchievementKinds, APersonsDriverIsRecordedAsUsed)
{
    const auto timesUsed = [](const char* driver) {
        for (const PlayerInfo& record : Profile().m_LicenceData.m_RacerInfo)
            if (record.m_uHash == Hash(driver))
                return record.m_uTimesUsed;
        ADD_FAILURE() << "no record of " << driver;
        return 0u;
    };
    ASSERT_NO_FATAL_FAILURE(Race({{"Limbo"}})); // Blaze a person's, Marla the computer's
    EXPECT_EQ(timesUsed("blaze"), 1u);
    EXPECT_EQ(timesUsed("marla"), 0u);
}

// After the miles the master player's race time goes to the track's best
// races (not for a pyramid mission, nor before the player has completed
// the race: one left from the pause menu) and its longest jump to the
// profile.
TEST_F(AchievementKinds, TheRaceEndKeepsTheMasterPlayersRecords)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"Limbo"}}));
    ProgressRaceServices services;
    const uint32_t track = Hash("harbour_easy");
    Info(0).m_uTotalTimeForCompletedLaps = 1000u << 12; // the current lap's start
    Mine().m_fMaxJumpDistance = 12.0f;
    services.UpdateSaveGameAtRaceEnd();
    EXPECT_EQ(Profile().GetBestRaceTime(track, 3).m_uTime, BestTime::kNoTime) << "left unfinished";
    EXPECT_EQ(Profile().GetLicenceLongestJump(), 12u);
    Mine().m_fMaxJumpDistance = 0.0f;
    Info(0).m_uTotalTimeForCompletedLaps = 9000u << 12;
    RaceHandler::AddFinisher(0, eFinish_Complete);
    PyramidBlock block;
    MissionPyramid::SetCachedMission(&block);
    services.UpdateSaveGameAtRaceEnd();
    MissionPyramid::SetCachedMission(nullptr);
    EXPECT_EQ(Profile().GetBestRaceTime(track, 3).m_uTime, BestTime::kNoTime) << "a pyramid mission";
    EXPECT_EQ(Profile().GetLicenceLongestJump(), 12u);
    services.UpdateSaveGameAtRaceEnd();
    EXPECT_EQ(Profile().GetBestRaceTime(track, 3).m_uTime, 9000u << 12);
    EXPECT_EQ(Profile().GetBestRaceTime(track, 3).m_uRacerHash, Hash("blaze"));
}

// Every other kind, as its row and the race have it.
// The profile itself reports each game played and each purchase (a gift
// is none).
TEST_F(AchievementKinds, TheProfileReportsGamesPlayedAndPurchases)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"PlayedGames", 2}}));
    Profile().SetLicenceSingleEventPlayed(1, false);
    EXPECT_EQ(m_awards, kNone);
    Profile().SetLicenceGroupEventPlayed(1, true);
    EXPECT_EQ(m_awards, kFirst);

    Build({{"Shopping", 0, 0, {"Any"}}});
    Profile().SetLicenceDriverOwned(Hash("blaze"), true, true);
    Profile().SetLicenceMusicOwned(Hash("tune"), false, false);
    EXPECT_EQ(m_awards, kNone);
    Profile().SetLicencePictureOwned(Hash("pic"), true, false);
    EXPECT_EQ(m_awards, kFirst);
}

TEST_F(AchievementKinds, EveryKindAnswersItsRowAndItsRace)
{
    ASSERT_NO_FATAL_FAILURE(Race({{"Limbo"}}));
    EXPECT_EQ(Tick(), kNone);
    EXPECT_EQ(End(), kNone);

    struct Case {
        Row row;
        std::function<void(AchievementKinds&)> check;
    };
    const Case cases[] = {
        {{"Slipstream", 0, 0.0f},
         [](AchievementKinds& t) {
             EXPECT_EQ(t.Tick(), t.kNone);
             EXPECT_EQ(t.End(), t.kNone) << "never";
         }},
        {{"MilesAndLicense", 100},
         [](AchievementKinds& t) {
             Profile().SetLicenceVexaMiles(100);
             EXPECT_EQ(t.End(), t.kNone) << "more than required";
             Profile().SetLicenceVexaMiles(101);
             EXPECT_EQ(t.End(), t.kFirst);
             EXPECT_EQ(Progress().m_iNumComplete, 101);
         }},
        {{"Drift", 0, 2.0f},
         [](AchievementKinds& t) {
             t.Mine().m_pVehicle->m_fDriftTime = 2.0f;
             EXPECT_EQ(t.Tick(), t.kNone);
             t.Mine().m_pVehicle->m_fDriftTime = 2.5f;
             EXPECT_EQ(t.Tick(), t.kFirst);
             g_achievementManager.SetupRace();
             EXPECT_EQ(t.Tick(), t.kFirst) << "the vehicle keeps its drift";
         }},
        {{"Wheelie", 2},
         [](AchievementKinds& t) {
             EXPECT_EQ(t.Notify(eWheelyComplete, &t.Mine()), t.kNone);
             EXPECT_EQ(t.Notify(eWheelyComplete, &t.Other()), t.kNone);
             EXPECT_EQ(t.Notify(eWheelyComplete, &t.Mine()), t.kFirst);
         }},
        {{"Trick", 2, 0, {"<Empty>", "harbour_easy"}},
         [](AchievementKinds& t) {
             t.Mine().m_uNumStuntsForLastJump = 1;
             EXPECT_EQ(t.Tick(), t.kNone);
             t.Mine().m_uNumStuntsForLastJump = 2;
             EXPECT_EQ(t.Tick(), t.kFirst);
             t.Mine().m_uNumStuntsForLastJump = 0;
         }},
        {{"Trick", 1, 0, {"marla", "<Empty>"}},
         [](AchievementKinds& t) {
             t.Mine().m_uNumStuntsForLastJump = 3;
             EXPECT_EQ(t.Tick(), t.kNone) << "not my driver";
             t.Mine().m_uNumStuntsForLastJump = 0;
         }},
        {{"HighSpeedStart", 1},
         [](AchievementKinds& t) {
             EXPECT_EQ(t.Notify(eHighSpeedStart, &t.Other()), t.kNone);
             t.m_awards.clear();
             t.Mine().HighSpeedStartAchieved(); // through the racers' progress services
             EXPECT_EQ(t.m_awards, t.kFirst);
         }},
        {{"HighSpeedStart", 2},
         [](AchievementKinds& t) {
             EXPECT_EQ(t.Notify(eHighSpeedStart, &t.Mine()), t.kNone);
             t.Notify(eRestartEvent);
             EXPECT_EQ(t.Notify(eHighSpeedStart, &t.Mine()), t.kNone) << "a restart broke the run";
             t.Notify(eEndOfEvent);
             t.Again();
             EXPECT_EQ(Progress().m_iNumComplete, 1);
             EXPECT_EQ(t.Notify(eHighSpeedStart, &t.Mine()), t.kFirst) << "two events in a row";
         }},
        {{"HighSpeedEndLap", 2},
         [](AchievementKinds& t) {
             BKTCarEngine& engine = *t.Mine().GetVehicleEngine();
             engine.m_bMiniBoostActive = true;
             EXPECT_EQ(t.Notify(eLapComplete, &t.Mine()), t.kNone);
             engine.m_bMiniBoostActive = false;
             EXPECT_EQ(t.Notify(eLapComplete, &t.Mine()), t.kNone);
             engine.m_bDashActive = true;
             EXPECT_EQ(t.Notify(eLapComplete, &t.Mine()), t.kNone) << "the run starts again";
             EXPECT_EQ(t.Notify(eLapComplete, &t.Mine()), t.kFirst);
             engine.m_bDashActive = false;
         }},
        {{"Boost", 2},
         [](AchievementKinds& t) {
             BKTCarEngine& engine = *t.Mine().GetVehicleEngine();
             for (bool on : {true, true, false})
                 engine.m_bZipperDashActive = on, t.Tick();
             EXPECT_EQ(t.Notify(eLapComplete, &t.Mine()), t.kNone) << "one boost in the lap";
             for (bool on : {true, false, true})
                 engine.m_bZipperDashActive = on, t.Tick();
             EXPECT_EQ(t.Notify(eLapComplete, &t.Mine()), t.kFirst);
             engine.m_bZipperDashActive = false;
         }},
        {{"CatchUpAndWin", 2},
         [](AchievementKinds& t) {
             Info(0).m_uCurrentLap = 2;
             Info(0).m_uCurrentPosition = 3;
             t.Notify(eLapComplete, &t.Mine());
             Win();
             EXPECT_EQ(t.End(), t.kFirst);
             t.Again();
             Win();
             EXPECT_EQ(t.End(), t.kNone) << "never last";
         }},
        {{"HoldOn", 1},
         [](AchievementKinds& t) {
             // Three laps: second place is allowed up to the second.
             Info(0).m_uCurrentLap = RaceHandler::GetNumLaps() - 1;
             Info(0).m_uCurrentPosition = 1;
             EXPECT_EQ(t.Tick(), t.kNone);
             Win();
             EXPECT_EQ(t.Tick(), t.kFirst) << "first through the last lap";
             t.Again();
             Info(0).m_uCurrentLap = RaceHandler::GetNumLaps();
             Info(0).m_uCurrentPosition = 1;
             EXPECT_EQ(t.Tick(), t.kNone);
             Win();
             EXPECT_EQ(t.Tick(), t.kNone) << "passed in the last lap";
         }},
        {{"DontFallOut", 0, 0, {"<Empty>", "harbour_easy"}},
         [](AchievementKinds& t) {
             t.Notify(eRacerOffCourse, Value(1));
             Win();
             EXPECT_EQ(t.End(), t.kFirst);
             t.Again();
             t.Notify(eRacerOffCourse, Value(0)); // racer 0: a null pointer's value
             Win();
             EXPECT_EQ(t.End(), t.kNone);
         }},
        {{"BackwardsWinner"},
         [](AchievementKinds& t) {
             t.Mine().GetVehicleEngine()->m_bReversing = true;
             EXPECT_EQ(t.Tick(), t.kNone);
             t.Mine().GetVehicleEngine()->m_bReversing = false;
             Win();
             EXPECT_EQ(t.Tick(), t.kFirst) << "reversing when it finished";
         }},
        {{"ZentrixWinner"},
         [](AchievementKinds& t) {
             Win();
             EXPECT_EQ(t.Tick(), t.kNone);
         }},
        {{"NoCollide"},
         [](AchievementKinds& t) {
             t.Mine().m_bHasCollidedDuringRace = false;
             EXPECT_EQ(t.End(), t.kFirst);
             t.Mine().m_bHasCollidedDuringRace = true;
             EXPECT_EQ(t.End(), t.kNone);
         }},
        {{"NetworkWin"},
         [](AchievementKinds& t) {
             Win();
             EXPECT_EQ(t.End(), t.kNone) << "offline";
             t.Again(kGameType_NetworkRace);
             Win();
             EXPECT_EQ(t.End(), t.kFirst);
         }},
        {{"PlayedGames", 2},
         [](AchievementKinds& t) {
             Profile().m_LicenceData.m_iSoloEvents = 1;
             EXPECT_EQ(t.Notify(eGameComplete), t.kNone);
             Profile().m_LicenceData.m_iGroupEvents = 1;
             EXPECT_EQ(t.Notify(eGameComplete), t.kFirst);
             EXPECT_EQ(Progress().m_iNumComplete, 2);
         }},
        {{"Shopping", 0, 0, {"All"}},
         [](AchievementKinds& t) {
             EXPECT_EQ(t.Notify(ePurchasedItem, nullptr), t.kNone);
             EXPECT_EQ(t.Notify(ePurchasedItem, Value(1)), t.kFirst);
         }},
        {{"Shopping", 0, 0, {"Any"}},
         [](AchievementKinds& t) { EXPECT_EQ(t.Notify(ePurchasedItem, nullptr), t.kFirst); }},
        {{"SecondaryInputTakeOut"},
         [](AchievementKinds& t) {
             for (uint32_t w : {1, 2, 3, 4, 5})
                 t.Notify(eSecondaryInputWeaponFired, &t.Mine(), Value(w));
             EXPECT_EQ(t.Notify(eSecondaryControlTakeOut, &t.Mine(), Value(1)), t.kNone) << "left the four";
             EXPECT_EQ(t.Notify(eSecondaryControlTakeOut, &t.Other(), Value(3)), t.kNone);
             EXPECT_EQ(t.Notify(eSecondaryControlTakeOut, &t.Mine(), Value(0)), t.kNone);
             EXPECT_EQ(t.Notify(eSecondaryControlTakeOut, &t.Mine(), Value(2)), t.kFirst);
         }},
        {{"ValtorSpecial", 2, 0, {"blaze", "harbour_easy"}},
         [](AchievementKinds& t) {
             EXPECT_EQ(t.Notify(eZentrixMoveStarted, &t.Mine()), t.kNone);
             EXPECT_EQ(t.Notify(eZentrixMoveStarted, &t.Mine()), t.kFirst);
         }},
        {{"EnemyValtor", 1, 0, {"<Empty>", "x", "marla", "harbour_easy", "y"}},
         [](AchievementKinds& t) {
             EXPECT_EQ(t.Notify(eEnemyHit, &t.Mine(), &t.Other()), t.kNone) << "no special move on";
             t.Mine().m_pRevengeManager->m_eRevengeMode = kRevengePlaying;
             EXPECT_EQ(t.Notify(eEnemyHit, &t.Mine(), &t.RacerAt(2)), t.kNone) << "not marla";
             EXPECT_EQ(t.Notify(eEnemyHit, &t.Mine(), &t.Other()), t.kFirst);
             t.Mine().m_pRevengeManager->m_eRevengeMode = kRevengeOff;
         }},
        {{"Tutorial"}, [](AchievementKinds& t) { EXPECT_EQ(t.Notify(eTutorialComplete), t.kFirst); }},
        {{"AllMusic"},
         [](AchievementKinds& t) {
             t.Notify(eMusicTrackSelected, Value(0));
             EXPECT_EQ(t.Tick(), t.kNone);
             EXPECT_EQ(Progress().m_iNumComplete, 0);
         }},
        {{"AllTrophies"},
         [](AchievementKinds& t) {
             EXPECT_EQ(t.End(), t.kFirst) << "nothing else to do";
             EXPECT_EQ(Progress().m_iTotal, 0);
         }},
        {{"Valtor", 0, 0, {"Rival", "marla", "blaze"}},
         [](AchievementKinds& t) {
             RivalScope rival(t.Mine(), t.Other());
             t.Again(); // the rival is taken at set-up, by the alternative driver here
             EXPECT_EQ(t.Notify(eZentrixTakeout, &t.Mine(), &t.RacerAt(2)), t.kNone) << "not the rival";
             EXPECT_EQ(t.Notify(eZentrixTakeout, &t.Other(), &t.Other()), t.kNone) << "not my move";
             EXPECT_EQ(t.Notify(eZentrixTakeout, &t.Mine(), &t.Other()), t.kFirst);
         }},
        {{"Valtor", 0, 0, {"Rival", "marla", "<Empty>"}},
         [](AchievementKinds& t) {
             RivalScope rival(t.Mine(), t.Other());
             t.Again();
             EXPECT_EQ(t.Notify(eZentrixTakeout, &t.Mine(), &t.Other()), t.kNone) << "not my driver";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.type);
        Build({c.row});
        Again();
        c.check(*this);
    }
}

} // namespace
