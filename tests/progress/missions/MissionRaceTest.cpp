#include <string>
#include <vector>

#include "MissionFixture.h"
#include "TTYCapture.h"
#include "camera/BKTCameraManager.h"
#include "control/ControlGameServices.h"
#include "framework/FEMessagePort.h"
#include "framework/MessageManager.h"
#include "items/manager/ItemManager.h"
#include "progress/MissionPyramid.h"
#include "progress/SaveData.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/race/TutorialPlugin.h"
#include "race/MissionMessageType.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

// Thresholds 70 .. 10, higher scores better.
const char* const kRanksHigherBetter = R"(name, mission_test:int
WII_AAA, 70
WII_AA, 60
WII_A, 50
WII_B, 40
WII_C, 30
WII_D, 20
WII_E, 10
)";

// A rule whose run-time function counts the messages of each type it is
// shown, and nothing else.
std::vector<uint32_t> s_seen;
void CountMessages(Mission* mission, MissionRule*)
{
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m)
        s_seen.push_back(mission->GetMessage(m).eMessageType);
}

// What the mission asked of the "hud" script: {function, element, racer}
// per call, and the messages it posted.
struct HudCall {
    uint32_t function;
    uint32_t element;
    uint32_t racer;
};
std::vector<HudCall> s_calls;
std::vector<uint32_t> s_posts;
VrnScriptVM::VMValue RecordCall(uint32_t script, uint32_t function, const VrnScriptVM::VMValue& arguments)
{
    if (script == Hash("hud"))
        s_calls.push_back({function, VrnScriptVMArrayTypeHandler::Get(arguments, 0)->get<uint32_t>(),
                           VrnScriptVMArrayTypeHandler::Get(arguments, 1)->get<uint32_t>()});
    return VrnScriptVM::VMValue();
}
bool RecordPost(uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue&)
{
    if (target == Hash("hud"))
        s_posts.push_back(message);
    return true;
}

class MissionRace : public MissionFixture {
protected:
    // Installs a counting rule with the given thresholds as rule 0.
    MissionRule& CountingRule(std::initializer_list<int32_t> thresholds)
    {
        m_rule.Build(kScoreType_TimeTaken, nullptr, CountMessages, 0.0f, false, NO_CATAGORY);
        int i = 0;
        for (int32_t t : thresholds)
            m_rule.m_pRankScoreArray[i++] = t;
        EXPECT_TRUE(TheMission().AddRule(&m_rule));
        s_seen.clear();
        return m_rule;
    }
    MissionRule m_rule;
    // A second rule for the tests that need two; like m_rule it outlives
    // the race, whose clean-up still reads its rules.
    MissionRule m_secondRule;
};

// The tutorial scores each racer by its place, the leader the racer count
// less one, never below the E threshold (0, then 2); the first human's grade goes to
// the pyramid at the finish as stars, and a worse result never lowers them.
TEST_F(MissionRace, TheTutorialRanksByPlaceAndItsFinishWritesThePyramid)
{
    UseTable({{"MissionParams", R"(name, mission_test:string
IsRealMission:int, 1
MissionName, "First Steps"
MissionHash, mission_test
)"},
              {"RuleRanks", R"(name, mission_test:int
WII_AAA, 5
WII_AA, 4
WII_A, 3
WII_B, 2
WII_C, 1
WII_D, 1
WII_E, 0
)"}});
    MissionPyramid::Setup(SetupManager::GetMissionParams());
    MissionPyramid::SetCurrentMissionByHash(Hash(kSetup));
    UseGameSetup({kScoreType_Tutorial});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 6, 1));
    Mission& mission = TheMission();
    ASSERT_EQ(mission.lpGetScoreType(), kScoreType_Tutorial);
    ASSERT_NE(mission.lpGetPlugin(eTutorial_Plugin), nullptr);
    Step(6);
    for (uint32_t id = 0; id < 6; ++id) {
        const uint32_t place = Info(id).m_uCurrentPosition;
        EXPECT_FLOAT_EQ(Info(id).m_fMissionScore, 5.0f - static_cast<float>(place)) << id;
        EXPECT_EQ(Info(id).m_uMissionRank, place < 5 ? place : uint32_t{RANK_E}) << id;
    }
    // With E at 2 the last three places all score 2.
    MissionRule& rule = *mission.GetRule(0);
    rule.m_pRankScoreArray[RANK_E] = 2;
    Step(6);
    for (uint32_t id = 0; id < 6; ++id) {
        const uint32_t place = Info(id).m_uCurrentPosition;
        EXPECT_FLOAT_EQ(rule.fScore[id], place >= 3 ? 2.0f : 5.0f - static_cast<float>(place)) << id;
    }
    rule.m_pRankScoreArray[RANK_E] = 0;
    Step(6);
    const uint32_t humanRank = Info(0).m_uMissionRank;
    mission.MissionFinishLogic();
    PyramidBlock* block = MissionPyramid::GetMission(0);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->bPlayed);
    EXPECT_EQ(block->uNumStars, RANK_E - humanRank);
    EXPECT_EQ(MissionPyramid::GetCurrentMission(), nullptr);

    // A later, worse result keeps the stars.
    MissionPyramid::SetCurrentMissionByHash(Hash(kSetup));
    Info(0).m_uMissionRank = RANK_E;
    mission.MissionFinishLogic();
    EXPECT_EQ(block->uNumStars, RANK_E - humanRank);
    ExcelData none;
    MissionPyramid::Setup(none);
}

// The disc's tutorial mission: its grades and description from the sample
// sheets, and in a mission every default item group.
TEST_F(MissionRace, TheSampleTutorialReadsTheDiscsSheets)
{
    UseGameSetup({kScoreType_Tutorial}, nullptr, "mission_first_steps");
    TTYCapture tty(tty::kGame);
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission));
    EXPECT_NE(tty.Take().find("Mission: mission_first_steps: 1 rules, score type 53; item groups: l_Zippers "
                              "l_Hazards l_Cameos l_MovingHazards l_Baddies l_BaddiesPlus l_Gadgets l_Jackpot "
                              "l_Targets UNKNOWN\n"),
              std::string::npos);
    const MissionRule* rule = TheMission().GetRule(0);
    ASSERT_NE(rule, nullptr);
    const int32_t grades[7] = {7, 6, 5, 4, 3, 2, 0}; // the race position of eight racers
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(rule->m_pRankScoreArray[i], grades[i]) << i;
    EXPECT_NE(rule->szRuleDescription, nullptr);
}

// The plugins' HUD elements start through the "hud" script's
// "OnRequestHudElement", only for a racer a view shows; the intro's start
// shows the score object and lets the rules run; the control states'
// questions and messages reach the mission.
TEST_F(MissionRace, TheHudStartsForRacersInAViewAndTheIntroStartsTheRules)
{
    BKTCameraManager::Init();
    UseGameSetup({kScoreType_Tutorial});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission));
    BKTCameraManager::AddRacer(manager->GetRacer(0), 0);
    s_calls.clear();
    s_posts.clear();
    FEMessagePort::Connect(RecordPost);
    FEMessagePort::ConnectCall(RecordCall);
    Mission& mission = TheMission();
    mission.InitMissionHUD();
    const MissionPlugin& plugin = *mission.lpGetPlugin(eTutorial_Plugin);
    ASSERT_EQ(s_calls.size(), 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(s_calls[i].function, Hash("OnRequestHudElement"));
        EXPECT_EQ(s_calls[i].element, plugin.GetHudElement(0, i).hash_hud_object) << i;
        EXPECT_EQ(s_calls[i].racer, 0u);
    }

    mission.bUpdateRules = false;
    ASSERT_TRUE(Post(MissionIntroStart, manager->GetRacer(0)));
    Step();
    EXPECT_TRUE(mission.bUpdateRules);
    EXPECT_EQ(s_posts, std::vector<uint32_t>{Hash("HUD_SHOW_SCORE_OBJECT")});

    ControlGameServices& control = ControlGameServices::Get();
    EXPECT_EQ(control.GetMissionScoreType(), int32_t{kScoreType_Tutorial});
    EXPECT_TRUE(control.PostMissionMessage(RespotOutOfLevel, manager->GetRacer(2), nullptr, 0.0f));
    ASSERT_EQ(mission.GetNumMessages(), 1u);
    EXPECT_EQ(mission.GetMessage(0).lpdataA, manager->GetRacer(2));
    FEMessagePort::Disconnect();
    BKTCameraManager::Reset();
}

// The intro's start hands the racer an infinite weapon at the sheet's
// reload time, a new pickup replacing it; without a reload time it gets
// none. The race's racers are kept from case to case: the empty case
// comes first.
TEST_F(MissionRace, TheIntroGivesTheSheetsInfiniteWeapon)
{
    struct Case {
        const char* sheet;
        float reload;
    };
    const Case cases[] = {
        {"ReloadTime:float, 0\nDefaultWeapon:hash, Gadget_Bullit_3_Shot\n", 0.0f},
        {"ReloadTime:float, 2.5\n", 2.5f},
        {"ReloadTime:float, 1.5\nDefaultWeapon:hash, Gadget_Bullit_3_Shot\n", 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        manager->CleanupRace(false);
        UseTable({{"MissionParams", std::string("name, mission_test:string\n") + c.sheet}});
        UseGameSetup({});
        ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission));
        Racer& racer = *manager->GetRacer(0);
        ASSERT_TRUE(Post(MissionIntroStart, &racer));
        Step();
        EXPECT_FLOAT_EQ(racer.m_fInfiniteGadgetReuseTime, c.reload);
        EXPECT_EQ(racer.m_bOnGadgetPickupNewOverridesOld, c.reload > 0.0f);
    }
}

// The track's own grade sheet comes before the general one.
TEST_F(MissionRace, TheTracksGradeSheetComesFirst)
{
    UseTable({{"harbour_easy", "name, mission_test:int\nWII_AAA, 9\n"},
              {"RuleRanks", "name, mission_test:int\nWII_AAA, 4\nWII_E, 1\n"}});
    UseGameSetup({kScoreType_Tutorial});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission));
    EXPECT_EQ(TheMission().GetRule(0)->m_pRankScoreArray[RANK_AAA], 9);
}

// A message posted between updates is seen once by every rule call and
// acted on once; the 129th of a step is dropped and the next step starts
// empty. A network race's mission finishes nobody.
TEST_F(MissionRace, MessagesLiveOneUpdate)
{
    UseGameSetup({});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission));
    CountingRule({70, 60, 50, 40, 30, 20, 10});
    Mission& mission = TheMission();
    for (uint32_t i = 0; i < Mission::kMaxMessages; ++i)
        ASSERT_TRUE(Post(MessageHandled)) << i;
    EXPECT_FALSE(Post(MissionOver)) << "the 129th";
    EXPECT_EQ(mission.GetNumMessages(), Mission::kMaxMessages);
    Step();
    EXPECT_EQ(mission.GetNumMessages(), 0u);
    EXPECT_EQ(s_seen.size(), 4u * Mission::kMaxMessages) << "each of four racers' calls saw the queue";
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 0u) << "the dropped MissionOver did nothing";

    s_seen.clear();
    ASSERT_TRUE(Post(MissionOver));
    Step();
    Step();
    EXPECT_EQ(s_seen, std::vector<uint32_t>(4, MissionOver));
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 4u);
    for (uint32_t id = 0; id < 4; ++id)
        EXPECT_EQ(RaceHandler::GetReasonForFinishing(id), eFinish_Complete) << id;
    EXPECT_FALSE(mission.bRacerFinishedMission(manager->GetRacer(0))) << "finished already";
}

TEST_F(MissionRace, ANetworkRaceFinishesNobody)
{
    UseGameSetup({});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_NetworkRace));
    CountingRule({70, 60, 50, 40, 30, 20, 10});
    ASSERT_TRUE(Post(MissionOver));
    ASSERT_TRUE(Post(MissionFailed));
    Step();
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 0u);
    EXPECT_FALSE(TheMission().bEliminateCarFromMission(manager->GetRacer(1)));
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 0u);
}

// In viewer mode the mission does nothing at all.
TEST_F(MissionRace, ViewerModeProcessesNothing)
{
    UseGameSetup({});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_TsoViewer));
    CountingRule({70, 60, 50, 40, 30, 20, 10});
    ASSERT_TRUE(Post(MissionOver));
    EXPECT_TRUE(TheMission().UpdateMissionLogic());
    EXPECT_TRUE(s_seen.empty());
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 0u);
    EXPECT_FALSE(RaceManager::g_bupdatemissionItems) << "the mission's switch follows the mode";
}

// The developer's "Update Mission Logic" box holds a running mission still
// and lets it go again.
TEST_F(MissionRace, TheMissionItemsSwitchHoldsTheMissionStill)
{
    UseGameSetup({});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission));
    EXPECT_TRUE(RaceManager::g_bupdatemissionItems);
    CountingRule({70, 60, 50, 40, 30, 20, 10});
    RaceManager::g_bupdatemissionItems = false;
    ASSERT_TRUE(Post(MissionOver));
    TheMission().UpdateMissionLogic();
    EXPECT_TRUE(s_seen.empty());
    RaceManager::g_bupdatemissionItems = true;
    TheMission().UpdateMissionLogic();
    EXPECT_FALSE(s_seen.empty());
}

// With HitPenalty set, a wall hit costs a racer of grade B the width of its
// band (50 - 40) times the hit's strength, never going below E's 10; a
// traffic-free racer that is not a racer of the race costs nothing.
TEST_F(MissionRace, AWallHitCostsTheGradesBandDownToE)
{
    UseTable({{"MissionParams", "name, mission_test:string\nHitPenalty:int, 1\n"}});
    UseGameSetup({});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission));
    Mission& mission = TheMission();
    ASSERT_TRUE(mission.bPunishCollision);
    MissionRule& rule = CountingRule({70, 60, 50, 40, 30, 20, 10});
    rule.fScore[0] = 45.0f;
    Step();
    ASSERT_EQ(Info(0).m_uMissionRank, uint32_t{RANK_B});
    Racer* racer = manager->GetRacer(0);
    ASSERT_TRUE(Post(RacerToWorldCollision, racer, 0.5f));
    int notARacer = 0;
    ASSERT_TRUE(Post(RacerToWorldCollision, &notARacer, 100.0f));
    Step();
    EXPECT_FLOAT_EQ(rule.fScore[0], 40.0f);
    ASSERT_TRUE(Post(RacerToWorldCollision, racer, 10.0f));
    Step();
    EXPECT_FLOAT_EQ(rule.fScore[0], 10.0f);
    // Only a racer's score is held at E; the current racer's is set as is.
    mission.iMissionRacerID = 0;
    rule.SetScore(5.0f);
    EXPECT_FLOAT_EQ(rule.fScore[0], 5.0f);
    rule.SetScore(racer, 5.0f);
    EXPECT_FLOAT_EQ(rule.fScore[0], 10.0f);
    Step(); // the grade follows on the next update
    EXPECT_EQ(Info(0).m_uMissionRank, uint32_t{RANK_E});
}

// A single race places its default groups, as the profile's options allow;
// a tutorial and a network match do not ask the profile, and cameos need
// fewer than two humans.
TEST_F(MissionRace, DefaultGroupsFollowTheRaceAndTheOptions)
{
    struct Case {
        uint32_t gameType;
        uint32_t humans;
        bool tutorial;
        int matchItems; // the match's "GameSetup.Items"
        bool itemsOff;  // the profile's options
        bool gimmicksOff;
        const char* groups;
    };
    const Case cases[] = {
        {kGameType_Race, 1, false, 1, false, false,
         "l_Zippers l_Hazards l_Cameos l_MovingHazards l_Baddies l_BaddiesPlus l_Gadgets l_Jackpot l_Targets UNKNOWN"},
        {kGameType_Race, 2, false, 1, true, true, "l_Zippers l_Hazards l_Jackpot l_Targets UNKNOWN"},
        {kGameType_Race, 1, true, 1, true, true,
         "l_Zippers l_Hazards l_Cameos l_MovingHazards l_Baddies l_BaddiesPlus l_Gadgets l_Jackpot l_Targets UNKNOWN"},
        {kGameType_NetworkRace, 1, false, 0, false, false,
         "l_Zippers l_Hazards l_Cameos l_MovingHazards l_Baddies l_BaddiesPlus l_Jackpot l_Targets UNKNOWN"},
        {kGameType_NetworkRace, 2, false, 1, true, true,
         "l_Zippers l_Hazards l_MovingHazards l_Baddies l_BaddiesPlus l_Gadgets l_Jackpot l_Targets UNKNOWN"},
    };
    UseTable({{"MissionParams", "name, mission_test:string\nHitPenalty:int, 0\n"},
              {"TSOData", "name, mission_test:string\nTSOGroup1, DEFAULT_GROUPS\nTSOGroup2, l_Extra\n"}});
    SaveRuleData& options = g_SaveData.m_OptionsData[g_SaveData.m_uCurrentLicence].m_RuleData;
    const SaveRuleData saved = options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        manager->CleanupRace(false);
        g_GameSettings.Set(Hash("GameSetup.Items"), static_cast<uint32_t>(c.matchItems));
        options.m_eItemTypes = c.itemsOff ? eIT_Off : eIT_ALL;
        options.m_bGimmicksEnabled = !c.gimmicksOff;
        UseGameSetup(c.tutorial ? std::initializer_list<uint32_t>{kScoreType_Tutorial}
                                : std::initializer_list<uint32_t>{});
        TTYCapture tty(tty::kGame);
        ASSERT_NO_FATAL_FAILURE(StartRace(c.gameType, 2, c.humans));
        const std::string line = tty.Take();
        EXPECT_NE(line.find(std::string("item groups: ") + c.groups + " l_Extra\n"), std::string::npos) << line;
    }
    options = saved;
    g_GameSettings.Set(Hash("GameSetup.Items"), 1u);
}

// Parking, giving control back and restarting go to the racer's control
// only when they change something.
TEST_F(MissionRace, ParkResumeAndRestartActOnlyWhenTheyChangeSomething)
{
    UseGameSetup({});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission));
    manager->ActivateRacers();
    Step();
    Mission& mission = TheMission();
    Racer* racer = manager->GetRacer(1);
    const StateID before = racer->GetControlStateID();
    ASSERT_NE(before, STATE_Undefined);
    ASSERT_NE(before, STATE_Control_Parked);
    mission.ResumeRacer(racer);
    Step();
    EXPECT_EQ(racer->GetControlStateID(), before) << "not parked: nothing sent";
    EXPECT_TRUE(mission.bParkCar(racer));
    Step();
    EXPECT_EQ(racer->GetControlStateID(), STATE_Control_Parked);
    EXPECT_FALSE(mission.bParkCar(racer));
    mission.ResumeRacer(racer);
    Step();
    EXPECT_EQ(racer->GetControlStateID(), before);
    mission.RestartRacer(racer);
    Step();
    EXPECT_EQ(racer->GetControlStateID(), STATE_Control_Restart);
}

// The intro shows each rule's instruction for 4.5 s: at 50 steps a second
// the next comes on the first step past it, and the last wraps to the
// first. Without rules it stays on the first.
TEST_F(MissionRace, TheIntroCyclesTheRulesEveryFourAndAHalfSeconds)
{
    UseGameSetup({});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission));
    Mission& mission = TheMission();
    for (int step = 0; step < 300; ++step)
        mission.RenderIntroInstructions(11, 19);
    EXPECT_EQ(mission.iFocusRule, 0u);
    CountingRule({70, 60, 50, 40, 30, 20, 10});
    m_secondRule.Build(kScoreType_DriftSeconds, nullptr, CountMessages, 0.0f, false, NO_CATAGORY);
    ASSERT_TRUE(mission.AddRule(&m_secondRule));
    mission.fcount = 0.0f;
    std::vector<int> changes;
    for (int step = 1; step <= 2 * 226; ++step) {
        const uint8_t rule = mission.iFocusRule;
        mission.RenderIntroInstructions(11, 19);
        if (mission.iFocusRule != rule)
            changes.push_back(step);
    }
    EXPECT_EQ(changes, (std::vector<int>{226, 452}));
    EXPECT_EQ(mission.iFocusRule, 0u);
    // The second rule lives on this test's stack: the mission lets it go
    // before the race's clean-up reads it.
    mission.Destruct();
}

// The default groups place the harbour's eight item boxes once, and a
// restart, whose reset still holds the groups, puts back the same eight.
TEST_F(MissionItemRace, TheGadgetGroupIsPlacedOnceAndOnceAgainAfterARestart)
{
    UseTable({{"MissionParams", "name, mission_test:string\nHitPenalty:int, 0\n"},
              {"TSOData", "name, mission_test:string\nTSOGroup1, DEFAULT_GROUPS\n"}});
    UseGameSetup({});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Race));
    EXPECT_EQ(ItemManager::GetGroupItemCount(Hash("l_Gadgets")), 8u);
    const uint32_t placed = ItemManager::GetCounts().placed; // the gadgets and the two flag wavers
    manager->SetupRace(true);
    EXPECT_EQ(ItemManager::GetGroupItemCount(Hash("l_Gadgets")), 8u);
    EXPECT_EQ(ItemManager::GetCounts().placed, placed) << "the flag wavers come back with the gadgets";
}

} // namespace
