#include <bit>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "MissionFixture.h"
#include "control/Control.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/chase/AvoidTheEliminatorPlugin.h"
#include "progress/missions/race/BeatTheTimePlugin.h"
#include "progress/missions/MissionKindHelpers.h"
#include "race/MissionMessageType.h"
#include "race/manager/RaceManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

// The instructions posted to the HUD script: their text hashes.
std::vector<uint32_t> s_raceKindNotices;
bool RaceKindsRecordPost(uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value)
{
    if (target == Hash("hud") && message == Hash("HUD_MISSION_INSTRUCTION"))
        s_raceKindNotices.push_back(VrnScriptVMArrayTypeHandler::Get(value, 0)->get<uint32_t>());
    return true;
}

class RaceKinds : public MissionFixture {
protected:
    void TearDown() override
    {
        FEMessagePort::Disconnect();
        RaceHandler::SetTimeLimit(0);
        MissionFixture::TearDown();
    }
    // Puts racer i in place places[i] for the mission's next step.
    static void SetPlaces(std::initializer_list<uint32_t> places)
    {
        uint32_t id = 0;
        for (uint32_t place : places)
            Info(id++).m_uCurrentPosition = place;
    }
    // Runs the race clock `frames` logic frames on.
    static void RunClock(uint32_t frames)
    {
        RaceHandler::SetRaceTimerActive(true);
        for (uint32_t i = 0; i < frames; ++i)
            RaceHandler::UpdateTimer();
    }
    static std::vector<int32_t> Thresholds(const MissionRule& rule)
    {
        return {std::begin(rule.m_pRankScoreArray), std::end(rule.m_pRankScoreArray)};
    }
};

// Grades by place: the leader's count less one is AAA, each grade one
// less, none below 0.
TEST(MissionKindThresholds, AreMadeFromTheNumberOfRacers)
{
    struct Case {
        uint32_t racers;
        std::vector<int32_t> thresholds;
    };
    for (const Case& c : {Case{8, {7, 6, 5, 4, 3, 2, 1}}, Case{12, {7, 6, 5, 4, 3, 2, 1}},
                          Case{4, {3, 2, 1, 0, 0, 0, 0}}, Case{1, {0, 0, 0, 0, 0, 0, 0}}}) {
        MissionRule rule;
        for (int32_t& t : rule.m_pRankScoreArray)
            t = 99;
        MissionKind::SetThresholdsFromRacerCount(rule, c.racers);
        EXPECT_EQ(std::vector<int32_t>(std::begin(rule.m_pRankScoreArray), std::end(rule.m_pRankScoreArray)),
                  c.thresholds)
            << c.racers;
    }
}

// Eight racers score 7 down to 0 by place; the last, below E's threshold
// of 1, is graded E.
TEST_F(RaceKinds, ARaceScoresByPlaceAndTheLastIsGradedE)
{
    UseGameSetup({kScoreType_Race});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 8, 1));
    ASSERT_NE(TheMission().lpGetPlugin(eRace_Plugin), nullptr);
    EXPECT_EQ(Thresholds(Rule()), (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1}));
    SetPlaces({7, 6, 5, 4, 3, 2, 1, 0});
    UpdateMission();
    for (uint32_t id = 0; id < 8; ++id) {
        const uint32_t place = 7 - id;
        EXPECT_FLOAT_EQ(Rule().fScore[id], 7.0f - static_cast<float>(place)) << id;
        EXPECT_EQ(Info(id).m_uMissionRank, std::min(place, uint32_t{RANK_E})) << id;
    }
    EXPECT_EQ(Info(0).m_uMissionRank, uint32_t{RANK_E});
    EXPECT_FLOAT_EQ(Rule().fScore[0], 0.0f);
}

// Race Distance only ever shows a grade's threshold, never the raw gap.
// The harbour has no start flag to roll from: its racers keep their grid
// start.
TEST_F(RaceKinds, RaceDistanceShowsOnlyThresholds)
{
    UseRanks({40, 30, 20, 10, 0, -10, -20});
    UseGameSetup({kScoreType_RaceDistance});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 4, 1));
    EXPECT_FALSE(TheMission().m_bRollingStart);
    ASSERT_NE(TheMission().lpGetPlugin(eRaceDistance_Plugin), nullptr);
    const std::set<float> thresholds = {40, 30, 20, 10, 0, -10, -20};
    for (int step = 0; step < 10; ++step) {
        Step();
        for (uint32_t id = 0; id < 4; ++id)
            EXPECT_EQ(thresholds.count(Rule().fScore[id]), 1u) << "racer " << id << " score " << Rule().fScore[id];
    }
}

// Hybrid scoring: the middle places grade B and C; the leader's lead over
// the racer behind lifts it (above 35 m AAA, above 25 m AA, else A) and the
// last racer's gap to the one ahead sinks it (above 25 m E, else D).
TEST_F(RaceKinds, HybridScoringGradesTheLeadAndTheGap)
{
    UseRanks({70, 60, 50, 40, 30, 20, 10});
    UseGameSetup({kScoreType_PositionIsRank});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 4, 1));
    ASSERT_NE(TheMission().lpGetPlugin(eRace_Plugin), nullptr);
    // The harbour's first waypoints lie 20 m apart along the lap: the field
    // (racers 1 to 3) waits midway between the second and the third, and
    // racer 0 stands on one of the first five.
    const Viff::NavData::Navigation& nav = *Viff::NavData::Navigation::s_pNavigation;
    ASSERT_GE(nav.m_uiWaypoints, 5u);
    auto at = [&nav](uint32_t w) {
        const auto& p = nav.m_aWaypoints[w].m_vPos;
        return KoVector3(p.x, p.y, p.z);
    };
    const KoVector3 field = (at(1) + at(2)) * 0.5f;
    for (uint32_t id = 1; id < 4; ++id) {
        TheRacer(id).m_vPosition = field;
        static_cast<Control*>(TheRacer(id).m_pControl)->m_RacingLineTracker.UpdatePosition(field);
    }
    const float fieldDist = static_cast<Control*>(TheRacer(1).m_pControl)->m_RacingLineTracker.GetTrackDist();
    struct Case {
        uint32_t waypoint;
        bool leads;
        eRank rank;
    };
    for (const Case& c : {Case{4, true, RANK_AAA}, Case{3, true, RANK_AA}, Case{2, true, RANK_A},
                          Case{0, false, RANK_E}, Case{1, false, RANK_D}}) {
        const float gap = std::fabs(nav.m_aWaypoints[c.waypoint].m_fTrackDist - fieldDist);
        TheRacer(0).m_vPosition = at(c.waypoint);
        SetPlaces({c.leads ? 0u : 3u, 1, 2, c.leads ? 3u : 0u});
        UpdateMission();
        EXPECT_FLOAT_EQ(Rule().fScore[0], MissionKind::Threshold(Rule(), c.rank)) << "gap " << gap;
        EXPECT_FLOAT_EQ(Rule().fScore[1], MissionKind::Threshold(Rule(), RANK_B));
        EXPECT_FLOAT_EQ(Rule().fScore[2], MissionKind::Threshold(Rule(), RANK_C));
    }
}

// The time kinds: seconds left of the limit, never below 0, and seconds
// raced.
TEST_F(RaceKinds, TimeRemainingStopsAtZeroAndTimeTakenCounts)
{
    UseRanks({0, 0, 0, 0, 0, 0, 0});
    UseGameSetup({kScoreType_TimeRemaining, kScoreType_TimeTaken});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
    RaceHandler::SetTimeLimit(2);
    RaceHandler::ResetRaceTime(2u);
    for (uint32_t frame = 1; frame <= 150; ++frame) {
        RunClock(1);
        UpdateMission();
        const float seconds = static_cast<float>(frame) / 50.0f;
        ASSERT_NEAR(Rule(0).fScore[0], std::max(2.0f - seconds, 0.0f), 1e-4f) << frame;
        ASSERT_NEAR(Rule(1).fScore[1], seconds, 1e-4f) << frame;
    }
}

// Avoid the Eliminator: when the clock runs out the racer in last place
// goes out, scoring the racers behind it (none), the others race on and
// the next countdown is 15 seconds; the next to go is one place up. Each
// keeps the race time it went out at, counted from the start, which the
// countdown's restarts do not take back.
TEST_F(RaceKinds, TheEliminatorKnocksOutTheLastPlaceWhenTheClockRunsOut)
{
    UseGameSetup({kScoreType_Eliminator});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 4, 1));
    EXPECT_EQ(Thresholds(Rule()), (std::vector<int32_t>{3, 2, 1, 0, 0, 0, 0}));
    auto* plugin = static_cast<AvoidTheEliminatorPlugin*>(TheMission().lpGetPlugin(eAvoidTheEliminator_Plugin));
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 30u * 50u);
    SetPlaces({0, 3, 1, 2});
    RunClock(30 * 50 - 1);
    UpdateMission();
    for (uint32_t id = 0; id < 4; ++id)
        EXPECT_FALSE(RaceHandler::GetIsFinished(&TheRacer(id))) << "the clock has not run out";

    RunClock(1);
    UpdateMission();
    EXPECT_TRUE(RaceHandler::GetIsFinished(&TheRacer(1)));
    EXPECT_TRUE(plugin->IsRacerEliminated(1));
    EXPECT_FLOAT_EQ(Rule().fScore[1], 0.0f);
    for (uint32_t id : {0u, 2u, 3u})
        EXPECT_FALSE(RaceHandler::GetIsFinished(&TheRacer(id))) << id;
    EXPECT_EQ(RaceHandler::GetRaceTimeRemaining(), 15u * 50u);
    EXPECT_NEAR(plugin->GetCountdownTimer(0), 15.0f - 0.02f, 1e-4f) << "one step of the new countdown";
    const auto outAt = [](uint32_t id) { return RaceHandler::GetRacerInfo(id)->m_uTotalTimeForCompletedLaps; };
    EXPECT_EQ(outAt(1), 30u * 50u * kRaceTimeScale);

    // Next out is the racer in third place: one racer behind it.
    SetPlaces({0, 3, 1, 2});
    RunClock(15 * 50);
    UpdateMission();
    EXPECT_TRUE(RaceHandler::GetIsFinished(&TheRacer(3)));
    EXPECT_FLOAT_EQ(Rule().fScore[3], 1.0f);
    EXPECT_FALSE(RaceHandler::GetIsFinished(&TheRacer(2)));
    EXPECT_EQ(outAt(3), 45u * 50u * kRaceTimeScale);
    EXPECT_EQ(RaceHandler::GetRaceTimeSinceStart(), 45u * 50u);
}

// Beat the Time: a checkpoint restarts the racer's countdown with its
// seconds the first time only; a checkpoint number past the sixteen kept
// is ignored; the warnings count the last five seconds; a racer whose
// countdown runs out is eliminated.
TEST_F(RaceKinds, BeatTheTimeRestartsOnceAtEachCheckpointAndWarnsFromFiveSeconds)
{
    UseGameSetup({kScoreType_TimeAttack});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 2, 1));
    auto* plugin = static_cast<BeatTheTimePlugin*>(TheMission().lpGetPlugin(eBeatTheTime_Plugin));
    ASSERT_NE(plugin, nullptr);
    // As a racer's checkpoint trigger posts it: the word's bits in the value.
    auto passed = [this](uint32_t index, uint32_t seconds) {
        return PostPair(CheckPointPassed, &TheRacer(0), nullptr, std::bit_cast<float>(index << 16 | seconds));
    };
    for (int i = 0; i < 10; ++i)
        UpdateMission();
    EXPECT_NEAR(plugin->GetCountdownTimer(0), 32.0f - 0.2f, 1e-4f);
    ASSERT_TRUE(passed(3, 20));
    UpdateMission();
    EXPECT_NEAR(plugin->GetCountdownTimer(0), 20.0f - 0.02f, 1e-4f);
    EXPECT_NEAR(plugin->GetCountdownTimer(1), 32.0f - 0.22f, 1e-4f) << "the other racer's countdown runs on";
    for (int i = 0; i < 10; ++i)
        UpdateMission();
    ASSERT_TRUE(passed(3, 20));
    ASSERT_TRUE(passed(16, 20));
    UpdateMission();
    EXPECT_NEAR(plugin->GetCountdownTimer(0), 20.0f - 0.24f, 1e-4f) << "passed already, or out of range";

    struct Warning {
        float secondsLeft;
        const char* text; // null: none
    };
    FEMessagePort::Connect(RaceKindsRecordPost);
    for (const Warning& w : {Warning{5.5f, nullptr}, Warning{5.0f, "ELIMINATE_5"}, Warning{4.0f, "ELIMINATE_4"},
                             Warning{2.5f, "ELIMINATE_3"}, Warning{1.5f, "ELIMINATE_2"}, Warning{0.5f, "ELIMINATE_1"}}) {
        s_raceKindNotices.clear();
        plugin->ResetTimer(0, w.secondsLeft);
        plugin->DisplayInstructions(0);
        EXPECT_EQ(s_raceKindNotices, w.text != nullptr ? std::vector<uint32_t>{Hash(w.text)} : std::vector<uint32_t>{})
            << w.secondsLeft;
    }

    plugin->ResetTimer(1, 0.05f);
    for (int i = 0; i < 3; ++i)
        UpdateMission();
    EXPECT_FALSE(RaceHandler::GetIsFinished(&TheRacer(1))) << "0.04 s of 0.05";
    UpdateMission();
    EXPECT_TRUE(RaceHandler::GetIsFinished(&TheRacer(1)));
    EXPECT_FALSE(RaceHandler::GetIsFinished(&TheRacer(0)));
}

// Every kind of these missions, alone in a mission on the harbour, sets
// itself up with its plugin, runs a few racing steps and grades each racer
// by its rule's score.
struct KindCase {
    ScoreType_t type;
    MissionPlugin_Type plugin; // eNumMissionPluginTypes: none
};
class EveryKind : public MissionFixture, public ::testing::WithParamInterface<KindCase> {
protected:
    void TearDown() override
    {
        // Without the item layer installed the race's end leaves the items
        // some kinds place (targets, food) in the collision world.
        ItemManager::Cleanup(false);
        MissionFixture::TearDown();
    }
};

TEST_P(EveryKind, GradesEachRacerByItsScore)
{
    const KindCase& kind = GetParam();
    UseGameSetup({kind.type});
    ASSERT_NO_FATAL_FAILURE(StartRace(kGameType_Mission, 4, 1));
    Mission& mission = TheMission();
    ASSERT_EQ(mission.lpGetScoreType(), kind.type);
    EXPECT_EQ(mission.GetNumPlugins(), kind.plugin == eNumMissionPluginTypes ? 0u : 1u);
    if (kind.plugin != eNumMissionPluginTypes) {
        EXPECT_NE(mission.lpGetPlugin(kind.plugin), nullptr);
    }
    for (int step = 0; step < 20; ++step)
        Step();
    for (uint32_t id = 0; id < 4; ++id) {
        EXPECT_FLOAT_EQ(Info(id).m_fMissionScore, Rule().fScore[id]) << id;
        EXPECT_LE(Info(id).m_uMissionRank, uint32_t{RANK_E}) << id;
    }
}

constexpr MissionPlugin_Type kNoPlugin = eNumMissionPluginTypes;
INSTANTIATE_TEST_SUITE_P(
    MissionKinds, EveryKind,
    ::testing::Values(KindCase{kScoreType_Race, eRace_Plugin}, KindCase{kScoreType_RaceDistance, eRaceDistance_Plugin},
                      KindCase{kScoreType_PositionIsRank, eRace_Plugin}, KindCase{kScoreType_TimeRemaining, kNoPlugin},
                      KindCase{kScoreType_TimeTaken, kNoPlugin}, KindCase{kScoreType_TimeTrial, eTimeTrial_Plugin},
                      KindCase{kScoreType_CollectUniversal, eGeneric_Plugin},
                      KindCase{kScoreType_AvoidItems, eAvoid_Plugin}, KindCase{kScoreType_AboveSpeedSeconds, kNoPlugin},
                      KindCase{kScoreType_BoostSeconds, eGeneric_Plugin},
                      KindCase{kScoreType_DriftSeconds, eGeneric_Plugin},
                      KindCase{kScoreType_JumpToScore, eGeneric_Plugin},
                      KindCase{kScoreType_Demolition, eDestructionDerby_Plugin},
                      KindCase{kScoreType_Survival, eDontBeLast_Plugin}, KindCase{kScoreType_AvoidDamage, kNoPlugin},
                      KindCase{kScoreType_AvoidDamageInstaFail, kNoPlugin},
                      KindCase{kScoreType_HitItems, eGeneric_Plugin}, KindCase{kScoreType_InfiniteRevenge, kNoPlugin},
                      KindCase{kScoreType_RevengeBattle, kNoPlugin},
                      KindCase{kScoreType_RevengeControl, eRevengeControl_Plugin},
                      KindCase{kScoreType_Tag, kNoPlugin}, KindCase{kScoreType_MissileTag, kNoPlugin},
                      KindCase{kScoreType_MissileShoot, kNoPlugin},
                      KindCase{kScoreType_Eliminator, eAvoidTheEliminator_Plugin},
                      KindCase{kScoreType_TimeAttack, eBeatTheTime_Plugin},
                      KindCase{kScoreType_KingOfTheHill, eKingOfTheHill_Plugin},
                      KindCase{kScoreType_ZoneContest, eZoneAttack_Plugin},
                      KindCase{kScoreType_CarSoccer, eCarSoccer_Plugin},
                      KindCase{kScoreType_MusicalParking, eMusicalParking_Plugin},
                      KindCase{kScoreType_TreasureShunt, eTreasureShunt_Plugin},
                      KindCase{kScoreType_BombTag, eBombTag_Plugin}, KindCase{kScoreType_CatAndMouse, eCatAndMouse_Plugin},
                      KindCase{kScoreType_Gates, eGates_Plugin}, KindCase{kScoreType_TimeGates, eTimeGates_Plugin},
                      KindCase{kScoreType_CarTarget, eCarTarget_Plugin},
                      KindCase{kScoreType_AirTimeToScore, eAirTimeToScore_Plugin},
                      KindCase{kScoreType_GrowingPains, eGrowingPains_Plugin},
                      KindCase{kScoreType_DotheMaths, eDoTheMath_Plugin},
                      KindCase{kScoreType_OddOneOut, eOddOneOut_Plugin},
                      KindCase{kScoreType_MemorizeSequence, eMemorizeSequence_Plugin},
                      KindCase{kScoreType_MatchTheTotal, eMatchTheTotal_Plugin}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::to_string(info.param.type); });

} // namespace
