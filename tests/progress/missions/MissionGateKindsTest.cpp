/*
 * Checks how the gate, target, shrinking and puzzle missions score, grade and finish. A shared
 * base installs the item services, writes one grade table and starts a rule with its plugin; each
 * group of tests then places or looks up the locator items it needs. From there a test either
 * posts a mission message itself or lets a racer touch an item so that the item's script posts it,
 * and a mission step carries the message to the rule. Results are read back from the rule's score,
 * the plugin's fields, the race result or the captured log text. Tests that take the script route
 * keep a DiscItemScripts alive throughout.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "../../items/ItemHarbour.h"
#include "../../scripthost/ObjectScriptCall.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "MissionFixture.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/world/EmCollisionObject.h"
#include "control/Control.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "items/Item.h"
#include "items/manager/ItemGameServices.h"
#include "items/manager/ItemManager.h"
#include "objects/BKTDynamicObject.h"
#include "progress/ProgressHooks.h"
#include "progress/missions/skill/AirTimeToScorePlugin.h"
#include "progress/missions/party/CarTargetPlugin.h"
#include "progress/missions/race/GatesPlugin.h"
#include "progress/missions/skill/GrowingPainsPlugin.h"
#include "resources/setup/CollidableBodySetup.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "objects/BKTDynamicObject.h"
#include "resources/setup/RacerSetup.h"
#include "progress/missions/party/MatchTheTotalPlugin.h"
#include "progress/missions/party/MemorizeSequencePlugin.h"
#include "progress/missions/party/MemoryGamePlugin.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/party/OddOneOutPlugin.h"
#include "progress/missions/race/TimeGatesPlugin.h"
#include "race/MissionMessageType.h"
#include "track/nav/NavData.h"

namespace {

using Viff::NavData::NavTrackMarker;

// The gate, target, growing-pains and puzzle kinds on the harbour, with the
// item layer installed as start-up installs it.
class GateKinds : public MissionFixture {
protected:
    void SetUp() override
    {
        // Installed before the base set-up makes the race manager, and removed after the base has
        // torn it down, so the services outlast everything that uses them.
        InstallItemGameServices();
        MissionFixture::SetUp();
    }
    void TearDown() override
    {
        // One puzzle test installs a hook that reports the solve press on every step. Left in
        // place, it would go on answering puzzles in later tests.
        SetProgressHooks({});
        // The time gates move the race's time limit, which is held outside the fixture and would
        // otherwise carry over.
        RaceHandler::SetTimeLimit(0);
        // The race takes its items with it, so it is cleaned up while the item services and the
        // race manager both still exist. The base TearDown then expects no item to be left.
        manager->CleanupRace(false);
        MissionFixture::TearDown();
        // Last, because the base TearDown still runs the item manager's own clean-up.
        RemoveItemGameServices();
    }
    // StartKind with these kinds' grades.
    template <class Plugin>
    Plugin& Start(ScoreType_t type, MissionPlugin_Type plugin, uint32_t racers, const char* blindData = nullptr,
                  std::initializer_list<const char*> loads = {})
    {
        // Seven thresholds fill the sheet's seven rows from AAA down to E: 450 grades as A (400 up
        // to 500) and 50 is the lowest grade. RankSheet has seven row names, so a longer list
        // would index past them. The table is written before the race because the mission is set
        // up while the race is being set up.
        UseRanks({600, 500, 400, 300, 200, 100, 50});
        // StartKind makes racer 0 the one person and the others AI, which the tests of human-only
        // scoring depend on.
        return StartKind<Plugin>(type, plugin, racers, blindData, loads);
    }
    // The items of locator group `group`, placed now.
    static std::vector<Item*> Place(const char* group)
    {
        // Asks the manager to add the group on every call, so a test that needs the same items
        // again keeps the returned list instead of calling twice.
        ItemManager::AddAllLocatorItems(Hash(group), false);
        // Room for 16 pointers is handed over and the list is then cut to the count the manager
        // returns, so callers can assert an exact number. The order is the manager's; tests that
        // depend on order sort by locator index.
        std::vector<Item*> items(16);
        items.resize(ItemManager::GetGroupItems(Hash(group), items.data(), 16));
        return items;
    }
    // Shows the value branch `branch` of the gate's model, as its script does.
    static void ShowValue(Item& gate, uint32_t branch)
    {
        // A fatal assertion leaves just this helper, not the test, which is why callers wrap these
        // helpers in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(gate.m_pDynObjectModel, nullptr);
        KoRenderInstance& model = *gate.m_pDynObjectModel->m_pInstance;
        // Every row is set either on or off, so a value shown by an earlier call is hidden again.
        // A hash that matches no row would hide them all.
        for (const GatesPlugin::GateScore& row : GatesPlugin::GateScores)
            model.SetBranchVisibilityRecursive(static_cast<int>(model.GetBranchIndex(row.branchHash)),
                                               row.branchHash == branch ? KoRenderInstance::VOT_ALWAYS_ON
                                                                        : KoRenderInstance::VOT_ALWAYS_OFF);
    }
    // The message holds the gate first and the racer second, while the run-begin and collect
    // messages put the racer first. One mission step follows the post, so two calls in a row make
    // two consecutive steps with a hit in each.
    void Hit(Item& gate, uint32_t racer = 0)
    {
        ASSERT_TRUE(PostPair(GateHit, &gate, &TheRacer(racer)));
        UpdateMission();
    }
    // Racer 0 meets the item's first collision object, as when it drives
    // into it: the item's script hears it.
    void Touch(Item& item)
    {
        // The contact details are left blank, with zero vectors and an empty result; what the
        // tests depend on is which two collision objects met.
        EmCollisionResult unread;
        const KoVector3 zero(0.0f, 0.0f, 0.0f);
        item.CollisionDetected(item.m_EmCollisionObjectList.GetFirst(),
                               TheRacer(0).m_EmCollisionObjectList.GetFirst(), zero, zero, unread);
        // The script's message is handled in this step, so callers can check scores and results as
        // soon as Touch returns.
        UpdateMission();
    }
    void Steps(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            UpdateMission();
    }
    // Reads the first rule, which is the sole one because StartKind registers a single rule type.
    static float Score(uint32_t racer) { return Rule().fScore[racer]; }
};

// --- gates ----------------------------------------------------------------------------

class Gates : public GateKinds {
protected:
    void StartGates()
    {
        m_gates = &Start<GatesPlugin>(kScoreType_Gates, eGates_Plugin, 2, nullptr, {"#6a10df66", "#fedb9d4f"});
        ASSERT_NE(m_gates, nullptr);
        // The locator group mixes gates with run triggers, and the set-up hash tells them apart:
        // four gates and two triggers on this track.
        for (Item* item : Place("MISSION1_Gates"))
            (MissionKind::ItemSetupHash(item) == GatesPlugin::kGateSetup ? m_run : m_triggers).push_back(item);
        ASSERT_EQ(m_run.size(), 4u);
        ASSERT_EQ(m_triggers.size(), 2u);
        // Sorted by locator index so that RunGate(1) is the gate an ordered run wants first,
        // whatever order the manager listed them in.
        std::sort(m_run.begin(), m_run.end(),
                  [](const Item* a, const Item* b) { return MissionKind::LocatorIndex(a) < MissionKind::LocatorIndex(b); });
    }
    // Gate `index` (1 to 4) of the run.
    Item& RunGate(uint32_t index) const { return *m_run[index - 1]; }
    Item& StartTrigger() const
    {
        // Relies on StartGates having found exactly two triggers: if the first does not have
        // locator index 2, the second is taken to be the start.
        return *(MissionKind::LocatorIndex(m_triggers[0]) == 2 ? m_triggers[0] : m_triggers[1]);
    }
    GatesRacer& Record() const { return *m_gates->GetGateRacer(&TheRacer(0)); }
    // Borrowed from the running mission, like the items below; none of these pointers may be used
    // once the race is cleaned up.
    GatesPlugin* m_gates = nullptr;
    std::vector<Item*> m_run;
    std::vector<Item*> m_triggers;
};

// Ties three things together for each row of the score table: the branch made visible, the value
// GetGatesScore reads from it, and the hash the model query returns. A gate with no branch shown,
// or no gate at all, falls back to 10.
TEST_F(Gates, AGateIsWorthTheValueItsModelShows)
{
    ASSERT_NO_FATAL_FAILURE(StartGates());
    EXPECT_EQ(GatesPlugin::GetGatesScore(&RunGate(1)), 10) << "no value shown";
    EXPECT_EQ(GatesPlugin::GetGatesScore(nullptr), 10);
    for (const GatesPlugin::GateScore& row : GatesPlugin::GateScores) {
        ASSERT_NO_FATAL_FAILURE(ShowValue(RunGate(1), row.branchHash));
        EXPECT_EQ(GatesPlugin::GetGatesScore(&RunGate(1)), row.value) << row.branchHash;
        EXPECT_EQ(GatesPlugin::PerformActionOnGatesModel(GatesPlugin::kShownValue, &RunGate(1)), row.branchHash);
    }
    // The locator names no value branch: showing its value hides them all.
    EXPECT_EQ(GatesPlugin::PerformActionOnGatesModel(GatesPlugin::kShowLocatorValue, &RunGate(1)), 0u);
    // The loop above left the last row's branch visible, so a zero here proves that the locator
    // action really hid it.
    EXPECT_EQ(GatesPlugin::PerformActionOnGatesModel(GatesPlugin::kShownValue, &RunGate(1)), 0u);
}

// The start score is the E threshold of 50, not zero, and a gate showing no value adds the
// fallback 10, giving 60. No run has begun, so gate 3 counts although gates 1 and 2 were not
// driven.
TEST_F(Gates, TheScoreStartsAtTheLowestGrade)
{
    ASSERT_NO_FATAL_FAILURE(StartGates());
    EXPECT_FLOAT_EQ(Score(0), 50.0f);
    EXPECT_EQ(Record().m_uGatesFlag, GatesRacer::kNormal);
    ASSERT_NO_FATAL_FAILURE(Hit(RunGate(3)));
    EXPECT_FLOAT_EQ(Score(0), 60.0f) << "any gate counts";
    EXPECT_EQ(m_gates->GetGatesPassed(&TheRacer(0)), 1);
    // Racer 1 is AI. Its hit is posted and accepted like the person's, but its score stays at the
    // starting 50.
    ASSERT_NO_FATAL_FAILURE(Hit(RunGate(3), 1));
    EXPECT_FLOAT_EQ(Score(1), 50.0f) << "only a person's gates count";
}

// Follows one run from begin to end: 50 at the start, still 50 after gate 2 out of turn, 60 after
// gate 1, 70 after gate 2 in turn, and 70 still once the run has ended.
TEST_F(Gates, AnOrderedRunCountsItsGatesFromOneInTurn)
{
    ASSERT_NO_FATAL_FAILURE(StartGates());
    // Racer first, trigger second. The trigger is what lets the plugin find the section, from its
    // last gate to the trigger that closes it.
    ASSERT_TRUE(PostPair(OrderedGatesBegin, &TheRacer(0), &StartTrigger()));
    UpdateMission();
    EXPECT_EQ(Record().m_uGatesFlag, GatesRacer::kOrdered);
    // Gates are numbered from 1, matching RunGate; the section's last gate is 4 because the run
    // has four.
    EXPECT_EQ(Record().m_NextGateInfo, 1u);
    EXPECT_EQ(Record().m_GatesSection.m_uLastGate, 4u);
    EXPECT_EQ(Record().m_GatesSection.m_pSectionTriggers[1] != nullptr, true) << "the paired end trigger";
    ASSERT_NO_FATAL_FAILURE(Hit(RunGate(2)));
    EXPECT_FLOAT_EQ(Score(0), 50.0f) << "gate 2 first";
    ASSERT_NO_FATAL_FAILURE(Hit(RunGate(1)));
    EXPECT_FLOAT_EQ(Score(0), 60.0f);
    // The next gate moves on after a correct hit. The wrong gate before it neither scored nor cost
    // the racer its place in the run.
    EXPECT_EQ(Record().m_NextGateInfo, 2u);
    // A second begin rebuilds nothing.
    ASSERT_TRUE(PostPair(OrderedGatesBegin, &TheRacer(0), &StartTrigger()));
    UpdateMission();
    // Had the second begin restarted the run, this would be 1 again and the hit on gate 2 below
    // would not count.
    EXPECT_EQ(Record().m_NextGateInfo, 2u);
    ASSERT_NO_FATAL_FAILURE(Hit(RunGate(2)));
    EXPECT_FLOAT_EQ(Score(0), 70.0f);
    // An end message stops every gate counting.
    ASSERT_TRUE(Post(OrderedGatesEnd, &TheRacer(0)));
    UpdateMission();
    // Gate 3 is the next in turn, so the end message is the one reason it adds nothing.
    ASSERT_NO_FATAL_FAILURE(Hit(RunGate(3)));
    EXPECT_FLOAT_EQ(Score(0), 70.0f);
}

// A gate of another colour is ignored altogether: counted, the green gate's -5 would have taken
// the score from 50 to 45.
TEST_F(Gates, AColourRunCountsOnlyGatesOfItsColour)
{
    ASSERT_NO_FATAL_FAILURE(StartGates());
    ASSERT_TRUE(Post(DriveRedGatesBegin, &TheRacer(0)));
    UpdateMission();
    EXPECT_EQ(Record().m_uGatesFlag, GatesRacer::kRed);
    ASSERT_NO_FATAL_FAILURE(ShowValue(RunGate(3), 0xCBAC4CD8)); // green, worth -5
    ASSERT_NO_FATAL_FAILURE(Hit(RunGate(3)));
    EXPECT_FLOAT_EQ(Score(0), 50.0f) << "neither gains nor loses";
    // No value was ever shown on this gate. Such a gate passes as red and is worth the fallback
    // 10, so 50 becomes 60.
    ASSERT_NO_FATAL_FAILURE(Hit(RunGate(1))); // red
    EXPECT_FLOAT_EQ(Score(0), 60.0f);
}

// The sample disc's gate scripts report a racer that drives through: a gate
// scores, then lets that racer through unseen; a trigger begins the run its locator
// names (the harbour's start trigger, index 2, a green run).
TEST_F(Gates, TheSampleGatesReportRacersDrivingThrough)
{
    // Made before the gates are placed and kept to the end of the test, so the items have their
    // scripts when Touch reaches them.
    DiscItemScripts scripts;
    ASSERT_NO_FATAL_FAILURE(StartGates());
    // Checked beforehand, so the cleared flag after the touch is known to be the script's doing.
    ASSERT_TRUE(RunGate(3).GetEmCollisionActiveFlagPerRacer(Hash("body"), 0));
    Touch(RunGate(3));
    EXPECT_FLOAT_EQ(Score(0), 60.0f);
    EXPECT_EQ(m_gates->GetGatesPassed(&TheRacer(0)), 1);
    EXPECT_FALSE(RunGate(3).GetEmCollisionActiveFlagPerRacer(Hash("body"), 0)) << "once for each racer";
    EXPECT_TRUE(RunGate(3).GetEmCollisionActiveFlagPerRacer(Hash("body"), 1));
    // The kind of run comes from the message the script sends. The ordered-run test hands this
    // same trigger to an ordered begin and gets an ordered run.
    Touch(StartTrigger());
    EXPECT_EQ(Record().m_uGatesFlag, GatesRacer::kGreen);
}

// --- time gates -----------------------------------------------------------------------

class TimeGates : public GateKinds {
protected:
    void StartTimeGates()
    {
        // The rule's blind data "30" becomes the starting countdown of 30 seconds.
        m_time = &Start<TimeGatesPlugin>(kScoreType_TimeGates, eTimeGates_Plugin, 1, "30", {"#6a10df66", "#fedb9d4f"});
        ASSERT_NE(m_time, nullptr);
        m_targets = Place("MISSION1_TG_Gates");
        ASSERT_EQ(m_targets.size(), 3u);
        // Reset after the items are placed, so that the plugin's target list covers all three.
        m_time->ResetState(); // the targets as the mission's groups lay them
        ASSERT_EQ(m_time->mTargetCount, 3);
    }
    TimeGatesPlugin* m_time = nullptr;
    std::vector<Item*> m_targets;
};

// Drives ProcessTargets directly for the bonus, where each call stands for one step and a null
// item for a step without a gate. The penalty half goes through posted hits, because it needs the
// rule's score and grade as well.
TEST_F(TimeGates, AGateGrantsItsBonusOnceAndAPenaltyCostsAGrade)
{
    ASSERT_NO_FATAL_FAILURE(StartTimeGates());
    EXPECT_FLOAT_EQ(m_time->mInitialTimer, 30.0f);
    EXPECT_FLOAT_EQ(m_time->GetCountdownTimer(0), 30.0f);
    // Read before the gate is processed, since the new limit is built on it: with 30 seconds left
    // the limit becomes 10 + 30 + 0.5 = 40.5.
    const uint32_t left = RaceHandler::GetRaceTimeRemainingInSeconds();
    EXPECT_EQ(m_time->ProcessTargets(0, m_targets[0]), 10);
    EXPECT_FLOAT_EQ(m_time->mTimeLimits[0], 10.0f + static_cast<float>(left) + 0.5f);
    // The target is used up for the count of active targets, yet it can still grant its bonus
    // again once a step has passed without it.
    EXPECT_FALSE(m_time->mpTargets[0].mbActive);
    EXPECT_EQ(m_time->ProcessTargets(0, m_targets[0]), 0) << "the next step on the same gate";
    EXPECT_FLOAT_EQ(m_time->mTimeLimits[0], 10.0f + static_cast<float>(left) + 0.5f);
    EXPECT_EQ(m_time->ProcessTargets(0, nullptr), 0);
    EXPECT_EQ(m_time->ProcessTargets(0, m_targets[0]), 10) << "again after a step without it";

    UpdateMission(); // the distance from the start line is scored once
    // 450 lies between A's 400 and AA's 500. The step before it uses up the one-off distance
    // score, which would otherwise be added on top.
    Rule().SetScore(static_cast<uint8_t>(0), 450.0f);
    // The grade is worked out in the mission step, so setting the score alone would leave the old
    // rank in place.
    UpdateMission();
    ASSERT_EQ(Info(0).m_uMissionRank, uint32_t{RANK_A});
    for (uint32_t penalty : {0xCBAC4CD8u, 0x4797EBADu}) {
        ASSERT_NO_FATAL_FAILURE(ShowValue(*m_targets[1], penalty));
        // So little time is put on the clock that the penalty asks for more than there is: the
        // green gate's -5 against 2 would end below zero. The limit has to stop at one second.
        RaceHandler::ResetRaceTime(2u);
        ASSERT_NO_FATAL_FAILURE(Hit(*m_targets[1]));
        EXPECT_GE(m_time->mTimeLimits[0], 1.0f) << "at least a second";
        EXPECT_EQ(RaceHandler::GetRaceTimeRemainingInSeconds(), 1u);
        UpdateMission(); // the grade of the new score
    }
    // The score drops to a grade's own threshold, not by a fixed amount: from 450 in grade A, two
    // grades down is C, whose threshold is 200.
    EXPECT_FLOAT_EQ(Score(0), 200.0f) << "two grades down from A";
}

TEST_F(TimeGates, TheSampleGatesAreDrawnShowingTheValueTheirLocatorsName)
{
    DiscItemScripts scripts;
    ASSERT_NO_FATAL_FAILURE(StartTimeGates());
    // Both bits are needed: the first says that the branch's visibility is overridden, the second
    // that the override is on. A branch forced off has the first without the second.
    constexpr uint8_t kShown = KoRenderInstance::kVisOverride | KoRenderInstance::kVisOverrideOn;
    const struct {
        const char* group;
        std::vector<int> values;
    } kCases[] = {{"MISSION1_TG_Gates", {5, 10, 15}}, {"MISSION1_AT_Gates", {20, 30, 50}}};
    for (const auto& c : kCases) {
        std::vector<int> values;
        // The first group was already placed by StartTimeGates, so its list is used again; the
        // second is placed here. Comparing with a std::string compares the text, not the two
        // pointers.
        for (Item* gate : c.group == std::string("MISSION1_TG_Gates") ? m_targets : Place(c.group)) {
            EXPECT_FALSE(gate->GetFlag(CollidableBody::kVisible)) << "not before its script runs";
            // The first logic step runs the gate's script, which picks the value branch from the
            // locator and makes the gate visible.
            gate->UpdateLogicAlways();
            EXPECT_TRUE(gate->GetFlag(CollidableBody::kVisible));
            values.push_back(GatesPlugin::GetGatesScore(gate));
            // Only the value's own branch of digits is drawn.
            const KoRenderInstance& model = *gate->m_pDynObjectModel->m_pInstance;
            // The score alone would not reveal a second visible branch, so every row of the table
            // is looked up and the shown ones are counted.
            int shown = 0;
            for (const GatesPlugin::GateScore& row : GatesPlugin::GateScores) {
                const uint32_t branch = model.GetBranchIndex(row.branchHash);
                // The index is all ones when the model has no such branch; stopping here keeps it
                // from being used on the visibility flags below.
                ASSERT_NE(branch, 0xFFFFFFFFu) << row.branchHash;
                shown += (model.m_pVisibilityFlags[branch] & kShown) == kShown ? 1 : 0;
            }
            EXPECT_EQ(shown, 1);
        }
        // The manager's order is not part of the check; the expected lists are written in
        // ascending order.
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, c.values) << c.group;
    }
}

// --- car target -----------------------------------------------------------------------

class CarTarget : public GateKinds {
protected:
    void StartTarget()
    {
        // In the blind data, 100 is the score for a hit in the innermost ring and 1 2 3 are the
        // multipliers of targets 1 to 3.
        m_target = &Start<CarTargetPlugin>(kScoreType_CarTarget, eCarTarget_Plugin, 2, "100 1 2 3");
        ASSERT_NE(m_target, nullptr);
        // Puts the plugin straight into its running state, so that the landings posted by the
        // tests belong to a heat.
        m_target->eCurrentState = CarTargetPlugin::eCarTargetState_Running;
    }
    static KoVector3 Marker(int value)
    {
        const NavTrackMarker* marker =
            Viff::NavData::Navigation::s_pNavigation->FindTrackMarker(NavTrackMarker::TARGET, value);
        // A missing marker fails the test without stopping it; the origin is returned so that the
        // caller has a usable position.
        EXPECT_NE(marker, nullptr) << value;
        return marker != nullptr ? marker->m_vPos.Get() : KoVector3(0.0f, 0.0f, 0.0f);
    }
    // Racer `racer` lands at `at`; the heat is then scored.
    void LandAndScore(uint32_t racer, const KoVector3& at)
    {
        // The position is set before the landing is posted, because the distance to the targets is
        // taken from where the racer is.
        TheRacer(racer).m_vPosition = at;
        ASSERT_TRUE(Post(RacerLanding, &TheRacer(racer)));
        UpdateMission();
        // Clearing every landed time spares the test the wait after a landing; two more steps then
        // bring the heat to scoring.
        for (int i = 0; i < m_target->iCarTargetDataSize; ++i)
            m_target->lpCarTargetData[i].fLandedTime = 0.0f;
        UpdateMission();
        UpdateMission();
        EXPECT_EQ(m_target->eCurrentState, CarTargetPlugin::eCarTargetState_Scoring);
    }
    CarTargetPlugin* m_target = nullptr;
};

TEST_F(CarTarget, TheRingsOfATarget)
{
    struct Case {
        float distance;
        float points;
    };
    for (const Case& c : {Case{0.0f, 100.0f}, Case{10.0f, 100.0f}, Case{10.01f, 75.0f}, Case{50.0f, 75.0f},
                          Case{100.0f, 50.0f}, Case{150.0f, 25.0f}, Case{150.01f, 0.0f}, Case{3.4e37f, 0.0f}})
        EXPECT_FLOAT_EQ(CarTargetPlugin::PointsAt(c.distance, 100.0f), c.points) << c.distance;
}

TEST_F(CarTarget, TheNearestTargetsMultiplierCountsTiesToTheLowerAndARespottedRacerIsLeftOut)
{
    ASSERT_NO_FATAL_FAILURE(StartTarget());
    // Racer 1 respots before landing: out of the heat.
    auto* control = static_cast<Control*>(TheRacer(1).m_pControl);
    // The request by itself only queues the state. Processing the changes at once makes the respot
    // visible to the mission step below, which does not run the racers' own Think.
    control->m_StateMachine.ReqGoto(STATE_Control_Respot);
    control->m_StateMachine.ProcessStateChanges();
    UpdateMission();
    EXPECT_EQ(m_target->lpCarTargetData[1].eCurrentState, CarTargetPlugin::eRacerTargetState_Ignore);
    // Halfway between targets 2 and 3, further from target 1.
    const KoVector3 between = (Marker(2) + Marker(3)) * KoFloatInVec(0.5f);
    ASSERT_NO_FATAL_FAILURE(LandAndScore(0, between));
    // Both targets are equally near, so the multiplier shows which was chosen: 100 x 2 = 200 for
    // target 2, where target 3 would have given 300.
    EXPECT_FLOAT_EQ(Score(0), 200.0f) << "full points at target 2's multiplier";
    // Racer 1 never lands, and the heat still reaches scoring, because an ignored racer is not
    // waited for.
    EXPECT_FLOAT_EQ(Score(1), 0.0f);
    EXPECT_FLOAT_EQ(TheRacer(0).m_fAccelerator.v, 0.0f) << "held where it landed";
}

// --- air time to score ----------------------------------------------------------------

class AirTime : public GateKinds {
protected:
    void StartAirTime()
    {
        m_air = &Start<AirTimeToScorePlugin>(kScoreType_AirTimeToScore, eAirTimeToScore_Plugin, 2, nullptr,
                                             {"#6a10df66", "#fedb9d4f"});
        ASSERT_NE(m_air, nullptr);
        m_targets = Place("MISSION1_AT_Gates");
        ASSERT_EQ(m_targets.size(), 3u);
        // As with the time gates, the reset comes after the placing, so the plugin starts with
        // three active targets.
        m_air->ResetState();
    }
    AirTimeToScorePlugin* m_air = nullptr;
    std::vector<Item*> m_targets;
};

// Keeps apart two things a touch does: it adds 10 unless the step before also touched that target,
// and the first touch takes the target off the active count. Touching a target again can therefore
// score without bringing completion nearer.
TEST_F(AirTime, ATouchScoresOnceWhileItLastsAndTheLastTargetCompletes)
{
    ASSERT_NO_FATAL_FAILURE(StartAirTime());
    EXPECT_EQ(m_air->GetActiveTargetCount(), 3);
    ASSERT_NO_FATAL_FAILURE(Hit(*m_targets[0]));
    ASSERT_NO_FATAL_FAILURE(Hit(*m_targets[0]));
    EXPECT_FLOAT_EQ(Score(0), 10.0f) << "consecutive steps";
    EXPECT_EQ(m_air->GetActiveTargetCount(), 2) << "scored from the first touch";
    // A step with no hit is the gap that ends the touch; without it the next hit would count as
    // the same one.
    UpdateMission();
    ASSERT_NO_FATAL_FAILURE(Hit(*m_targets[0]));
    EXPECT_FLOAT_EQ(Score(0), 20.0f) << "again after a gap";
    ASSERT_NO_FATAL_FAILURE(Hit(*m_targets[1]));
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
    ASSERT_NO_FATAL_FAILURE(Hit(*m_targets[2]));
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    // Four scoring touches at 10 each would come to 40, below the 50 listed for E, and the
    // finished mission is graded E all the same.
    EXPECT_EQ(Info(0).m_uMissionRank, uint32_t{RANK_E});
}

// --- growing pains --------------------------------------------------------------------

class GrowingPains : public GateKinds {
protected:
    void StartGrowing()
    {
        m_growing = &Start<GrowingPainsPlugin>(kScoreType_GrowingPains, eGrowingPains_Plugin, 2, nullptr,
                                               {"Fruit", "Gateway"});
        ASSERT_NE(m_growing, nullptr);
        // The plugin finds or places its fruit itself; a null here would make every Bite
        // meaningless, so the set-up stops.
        ASSERT_NE(m_growing->m_pShrinkItem, nullptr);
        // The exit is the locator group's item with index 0, already there once the race has been
        // set up.
        m_exit = ItemManager::GetItemsFromLocatorGroupByIndex(Hash("MISSION1_GrowingPains"), 0);
        ASSERT_NE(m_exit, nullptr);
    }
    void Bite(uint32_t racer)
    {
        // Racer first, item second: the reverse of the gate message.
        ASSERT_TRUE(PostPair(CollectUniversal, &TheRacer(racer), m_growing->m_pShrinkItem));
        UpdateMission();
    }
    GrowingPainsPlugin* m_growing = nullptr;
    Item* m_exit = nullptr;
};

// Sizes run from 5 to 0.25 in four equal bites of (5 - 0.25) / 4 = 1.1875, which gives 3.8125,
// 2.625, 1.4375 and 0.25. The exit is tried at full size, after one bite and at the smallest size,
// and answers just the last.
TEST_F(GrowingPains, EachBiteShrinksALevelAndOnlyTheSmallestEscape)
{
    ASSERT_NO_FATAL_FAILURE(StartGrowing());
    EXPECT_FLOAT_EQ(m_growing->GetCurrentScale(&TheRacer(0)), 5.0f);
    ASSERT_TRUE(PostPair(GateHit, m_exit, &TheRacer(0)));
    UpdateMission();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None) << "too big";
    // 2.5 seconds take 125 steps of 0.02 seconds, and one more step finishes the shrink.
    const uint32_t shrinkSteps = 126; // 2.5 s and the step that ends it
    for (float size : {3.8125f, 2.625f, 1.4375f, 0.25f}) {
        ASSERT_NO_FATAL_FAILURE(Bite(0));
        // Were this second bite counted, the racer would drop two levels and miss the size
        // expected at the end of the round.
        ASSERT_NO_FATAL_FAILURE(Bite(0)); // while it shrinks: nothing
        Steps(shrinkSteps);
        EXPECT_NEAR(m_growing->GetCurrentScale(&TheRacer(0)), size, 1e-4f);
        EXPECT_FALSE(m_growing->m_lpShrinkers[0].m_bShrinking);
    }
    EXPECT_TRUE(m_growing->GetEndGateOpen(0));
    EXPECT_FALSE(m_growing->GetEndGateOpen(1));
    EXPECT_FLOAT_EQ(m_growing->GetCurrentScale(&TheRacer(1)), 5.0f);
    // A racer's script reports its bite as a mission hit and reads its gate.
    Racer& second = TheRacer(1);
    // The item is cast to CollidableBody before it goes into the handle, because the handle's type
    // tag names that class and the receiver reads the pointer as such.
    ObjectScriptCall bite(&second, VM::gRacerPointerType, 0x19257AB3,
                          {F(1.0f), U(kScoreType_CollectUniversal),
                           H(static_cast<CollidableBody*>(m_growing->m_pShrinkItem), VM::gCollidableBodyPointerType)});
    EXPECT_EQ(second.PerformAction(&bite.args), 1);
    UpdateMission();
    Steps(shrinkSteps);
    // One bite through the script action gives the same size as one posted by Bite, so both routes
    // reach the same plugin code.
    EXPECT_NEAR(m_growing->GetCurrentScale(&second), 3.8125f, 1e-4f);
    for (const uint32_t racer : {0u, 1u}) {
        // The query answers for the racer it is asked on: 1 for racer 0 at its smallest, 0 for
        // racer 1 after a single bite.
        ObjectScriptCall gate(&TheRacer(racer), VM::gRacerPointerType, 0xDE17F62B, {});
        EXPECT_EQ(TheRacer(racer).GetInfo(&gate.args).m_data.vali, racer == 0 ? 1 : 0) << racer;
    }
    ASSERT_TRUE(PostPair(GateHit, m_exit, &TheRacer(1)));
    UpdateMission();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
    // Kept so that the last check can show that racer 0's escape leaves the other racer's score
    // alone.
    const float stayed = Score(1);
    ASSERT_TRUE(PostPair(GateHit, m_exit, &TheRacer(0)));
    UpdateMission();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    EXPECT_FLOAT_EQ(Score(0), 600.0f) << "the escape is the top grade";
    EXPECT_FLOAT_EQ(Score(1), stayed);
}

// The sample disc's fruit and exit, as their scripts drive them: a racer
// that touches the fruit eats it and the fruit comes back elsewhere; the
// exit turns a big racer back and lets a shrunk one out.
TEST_F(GrowingPains, TheSampleFruitAndExitAnswerTheRacersThatTouchThem)
{
    DiscItemScripts scripts;
    ASSERT_NO_FATAL_FAILURE(StartGrowing());
    Item& fruit = *m_growing->m_pShrinkItem;
    // Copied before the touch, since the fruit's own position changes when it is moved for its
    // return.
    const KoVector3 before = fruit.m_vPosition;
    Touch(fruit);
    // Levels count down from 4 at full size to 0 at the smallest, so one bite leaves 3.
    EXPECT_EQ(m_growing->m_lpShrinkers[0].m_iLevel, 3);
    EXPECT_FALSE(fruit.GetFlag(CollidableBody::kActive));
    EXPECT_TRUE(fruit.Get(Item::kInRespawnCountdown)) << "coming back";
    // The length is squared, so this asks for a move of more than one metre.
    EXPECT_GT((fruit.m_vPosition - before).GetLengthSquared().v, 1.0f) << "elsewhere";
    Touch(*m_exit);
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None) << "too big";
    // Setting the level directly stands in for the three remaining bites and the 126 steps each
    // would take.
    m_growing->m_lpShrinkers[0].m_iLevel = 0;
    Touch(*m_exit);
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    EXPECT_FLOAT_EQ(Score(0), 600.0f);
}

// The racer is drawn at its size: five times its set-up's scale at the
// start, shrinking smoothly through a bite, and only its own models.
TEST_F(GrowingPains, TheRacersModelsAreDrawnAtItsSize)
{
    ASSERT_NO_FATAL_FAILURE(StartGrowing());
    // Dividing by the set-up's own scale leaves the mission's factor alone, so the same numbers
    // hold for both racers whatever their models' base size.
    const auto drawnScale = [&](uint32_t racer) {
        const BKTDynamicObject* vehicle = TheRacer(racer).m_pRenderComponent->GetVehicleModel();
        EXPECT_NE(vehicle, nullptr);
        return vehicle != nullptr ? vehicle->m_vScaling.x / TheRacer(racer).GetRacerSetup()->m_fModelScaling.GetAsFloat()
                                  : 0.0f;
    };
    EXPECT_NEAR(drawnScale(0), 5.0f, 1e-4f);
    ASSERT_NO_FATAL_FAILURE(Bite(0));
    // Half of the 126 steps, so the size has to lie strictly between the old and the new: a jump
    // at either end would fail.
    Steps(63);
    const float halfway = drawnScale(0);
    EXPECT_LT(halfway, 5.0f);
    EXPECT_GT(halfway, 3.8125f);
    Steps(63);
    EXPECT_NEAR(drawnScale(0), 3.8125f, 1e-4f);
    EXPECT_NEAR(drawnScale(1), 5.0f, 1e-4f) << "the other racer has not eaten";
    const BKTDynamicObject* driver = TheRacer(0).m_pRenderComponent->GetDriverModel();
    ASSERT_NE(driver, nullptr);
    // The driver is a separate model from the vehicle and has to follow the same factor.
    EXPECT_NEAR(driver->m_vScaling.x / TheRacer(0).GetRacerSetup()->m_fModelScaling.GetAsFloat(), 3.8125f, 1e-4f);
}

// The hull grows and shrinks with the models, its floor and the racer's
// centre of mass kept: an oversized racer meets walls and racers at its
// drawn size and still rides on its wheels.
TEST_F(GrowingPains, TheRacersHullIsItsSizeWithItsFloorKept)
{
    ASSERT_NO_FATAL_FAILURE(StartGrowing());
    // The type check matters to the code below, which casts the shape to a box without asking
    // again.
    const auto hullOf = [&](uint32_t racer) {
        const EmCollisionObject* hull = TheRacer(racer).FindEmCollisionObjectByNameHash(Racer::kHullObjectHash);
        EXPECT_TRUE(hull != nullptr && hull->m_pShape->GetType() == eBOX_TYPE);
        return hull;
    };
    const EmCollisionObject* hull = hullOf(0);
    ASSERT_NE(hull, nullptr);
    // Passing null asks for the first shape of the set-up; its extents and offset are the unscaled
    // reference for every check here.
    const EmCollisionShapeSetup& box = *hull->m_pSetupObj->GetNextEmCollisionShapeSetup(nullptr);
    const auto half = [](const EmCollisionObject& o) { return static_cast<const EmCollShapeBox*>(o.m_pShape)->m_vHalfExtents; };
    // Floor means the box's centre height less its half height. For example, a box centred at 0.5
    // with half height 0.5 has its floor at 0; five times as large, it needs its centre at 2.5 to
    // keep that floor.
    const auto floor = [&](const EmCollisionObject& o) { return o.m_mLocalTransform.GetRowW().y - half(o).y; };
    const float setupFloor = box.m_vOffset.y - box.m_vExtents.y;
    EXPECT_NEAR(half(*hull).x, 5.0f * box.m_vExtents.x, 1e-4f);
    EXPECT_NEAR(half(*hull).z, 5.0f * box.m_vExtents.z, 1e-4f);
    EXPECT_NEAR(floor(*hull), setupFloor, 1e-4f);
    ASSERT_NO_FATAL_FAILURE(Bite(0));
    Steps(126);
    EXPECT_NEAR(half(*hull).x, 3.8125f * box.m_vExtents.x, 1e-4f);
    // The centre has to come down as the box shrinks, or the hull would be left hanging above its
    // old floor.
    EXPECT_NEAR(floor(*hull), setupFloor, 1e-4f);
    // The racer still turns about its own origin, not the moved box's centre.
    const KoVector3 massOffset = TheRacer(0).GetWorldCentreOfMass() - TheRacer(0).m_vPosition;
    EXPECT_NEAR(massOffset.GetLengthSquared().v, 0.0f, 1e-6f);
    const EmCollisionObject* other = hullOf(1);
    ASSERT_NE(other, nullptr);
    // Shape sizes belong to each racer: had the two shared one box, racer 0's bite would have
    // shrunk this one as well.
    EXPECT_NEAR(half(*other).x, 5.0f * box.m_vExtents.x, 1e-4f) << "the other racer has not eaten";
}

// Runs without item scripts, so the countdown and the move come from the plugin's answer to the
// deactivation message, not from the fruit's own script.
TEST_F(GrowingPains, AnEatenObjectComesBackElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(StartGrowing());
    Item& fruit = *m_growing->m_pShrinkItem;
    fruit.ChangeUpdateState(Item::kState_Deactivated, false, false, true);
    const KoVector3 before = fruit.m_vPosition;
    // A fixed seed makes the new place the same on every run, so the distance check below cannot
    // fail by chance.
    RandGame.initRandMT(7u);
    ASSERT_TRUE(Post(ItemDeactivated, &fruit));
    UpdateMission();
    EXPECT_TRUE(fruit.Get(Item::kInRespawnCountdown));
    // This flag would hold the fruit back until something activated it; it has to be clear for the
    // countdown to bring it back.
    EXPECT_FALSE(fruit.Get(Item::kNoRespawnUntilActivate));
    EXPECT_FLOAT_EQ(fruit.m_fCurrentSpawnTime, GrowingPainsPlugin::kRespawnSeconds);
    EXPECT_GT((fruit.m_vPosition - before).GetLengthSquared().v, 1.0f);
}

// --- the puzzles ----------------------------------------------------------------------

class Puzzles : public GateKinds {
protected:
    // Several racers race: the rule runs for each, and a gate or an answer
    // still counts once.
    template <class Plugin>
    Plugin& StartPuzzle(ScoreType_t type, MissionPlugin_Type plugin)
    {
        // Four racers, one of them a person: if the rule judged an answer once for each racer, the
        // counts of answers and entries in these tests would come out too high.
        return Start<Plugin>(type, plugin, 4);
    }
    // The answer `value` (a float datum) given this step; what the puzzle
    // reported.
    std::string Answer(float value, uint32_t type = MemoryGame_Solution)
    {
        // Opened before the post so that the report is caught whether it is written on posting or
        // in the step.
        TTYCapture capture(tty::kGame);
        EXPECT_TRUE(Post(type, nullptr, value));
        UpdateMission();
        return capture.Take();
    }
    // The equals sign and space are part of the search, because a wrong answer is reported as "=
    // IN-CORRECT", which holds the word CORRECT as well.
    static bool Correct(const std::string& report) { return report.find("= CORRECT !") != std::string::npos; }
    // The harbour's puzzle arches, by their locators' order (values 1 to 3).
    static std::vector<Item*> Arches()
    {
        std::vector<Item*> arches = Place("MISSION1_Puzzle");
        // After sorting, an arch's position in the list equals the arch number that
        // GetPuzzleArchValue takes.
        std::sort(arches.begin(), arches.end(),
                  [](const Item* a, const Item* b) { return MissionKind::LocatorIndex(a) < MissionKind::LocatorIndex(b); });
        return arches;
    }
    // Racer 0 drives through the arch; what the puzzle reported.
    std::string DriveThrough(Item& arch)
    {
        TTYCapture capture(tty::kGame);
        Touch(arch);
        return capture.Take();
    }
    // Steps enough for a racer's next touch of an arch to be a new pass.
    static void PassOn(const std::vector<Item*>& arches)
    {
        // Counts from 0 up to and including 60, which makes 61 steps without a touch, one more
        // than the script needs to end a pass.
        for (int step = 0; step <= kApartSteps; ++step)
            for (Item* arch : arches)
                arch->UpdateLogicAlways();
    }
    // The arch (by locator order) offering `value` now; -1 when none does.
    static int ArchOffering(int value)
    {
        // When several arches offer the value, the first is returned. An arch with nothing to
        // offer is skipped by the false result, so the 0 in offered is not mistaken for a value.
        for (int arch = 0; arch < MemoryGame::kArches; ++arch) {
            int offered = 0;
            if (RaceHandler::GetRaceMission().GetPuzzleArchValue(arch, offered) && offered == value)
                return arch;
        }
        return -1;
    }
    // Racer 0 drives through the arch offering `value`, on a later lap than
    // its last pass; what the puzzle reported.
    std::string Answer(const std::vector<Item*>& arches, int value)
    {
        const int arch = ArchOffering(value);
        EXPECT_GE(arch, 0) << "no arch offers " << value;
        // The expectation above does not stop the test, and -1 turned into an index would be huge.
        // The empty text returned here reads as not correct.
        if (arch < 0)
            return {};
        // Ends any earlier pass first, or driving through the same arch twice running would count
        // once.
        PassOn(arches);
        return DriveThrough(*arches[static_cast<size_t>(arch)]);
    }
    // The script's steps out of touch that end a pass.
    static constexpr int kApartSteps = 60;
};

// A person answers each puzzle right by driving through the arches offering
// the right values (through the disc's own arch script): each arch posts
// what the puzzle offers at it, a gate entered and then an answer.
TEST_F(Puzzles, EachPuzzleIsAnsweredRightThroughTheArchesOfferingTheAnswer)
{
    // Serves all four races below. The first three blocks each clean up their race before the next
    // starts; the last is left to TearDown.
    DiscItemScripts scripts;
    {
        MemoryGamePlugin& math = Start<MemoryGamePlugin>(kScoreType_DotheMaths, eDoTheMath_Plugin, 2, nullptr, {"PuzzleGate"});
        const std::vector<Item*> arches = Arches();
        ASSERT_EQ(arches.size(), 3u);
        arches[0]->UpdateLogicAlways();
        EXPECT_TRUE(arches[0]->GetFlag(CollidableBody::kVisible)) << "drawn from its first step";
        const float score = Score(0);
        // Slot 0 of the solution objects holds the sum, so slot 1 is a decoy. The right answer is
        // still accepted after this wrong one.
        EXPECT_FALSE(Correct(Answer(arches, math.SolutionObjects[1].iValue)));
        EXPECT_TRUE(Correct(Answer(arches, math.Solutions[0])));
        EXPECT_FLOAT_EQ(Score(0), score) << "the puzzles never score";
        manager->CleanupRace(false);
    }
    {
        OddOneOutPlugin& odd = Start<OddOneOutPlugin>(kScoreType_OddOneOut, eOddOneOut_Plugin, 2, nullptr, {"PuzzleGate"});
        const std::vector<Item*> arches = Arches();
        ASSERT_EQ(arches.size(), 3u);
        for (int g = 0; g < 4; ++g) {
            int offered[3] = {};
            for (int a = 0; a < 3; ++a)
                ASSERT_TRUE(RaceHandler::GetRaceMission().GetPuzzleArchValue(a, offered[a]));
            // Exactly one arch may offer the odd value, otherwise a racer could be right at two
            // arches.
            EXPECT_EQ(std::count(std::begin(offered), std::end(offered), odd.Solutions[g]), 1) << "the group: " << g;
            EXPECT_TRUE(Correct(Answer(arches, odd.Solutions[g]))) << g;
        }
        // The last value must still be offered at some arch, or Answer itself would fail; it is
        // not judged right because no group remains.
        EXPECT_FALSE(Correct(Answer(arches, odd.Solutions[3]))) << "every group answered";
        manager->CleanupRace(false);
    }
    {
        MemorizeSequencePlugin& sequence =
            Start<MemorizeSequencePlugin>(kScoreType_MemorizeSequence, eMemorizeSequence_Plugin, 2, nullptr, {"PuzzleGate"});
        const std::vector<Item*> arches = Arches();
        ASSERT_EQ(arches.size(), 3u);
        std::string last;
        for (int i = 0; i < 5; ++i) {
            last = Answer(arches, sequence.PuzzleObjects[i].iValue);
            // Every pass enters a value and then asks for a verdict, so the first four are judged
            // against an unfinished sequence and just the fifth is correct.
            EXPECT_EQ(Correct(last), i == 4) << i;
        }
        manager->CleanupRace(false);
    }
    {
        MatchTheTotalPlugin& total = Start<MatchTheTotalPlugin>(kScoreType_MatchTheTotal, eMatchTheTotal_Plugin, 2, nullptr, {"PuzzleGate"});
        const std::vector<Item*> arches = Arches();
        ASSERT_EQ(arches.size(), 3u);
        // The values making up the target, as a person works them out.
        int taken = 0;
        // Tries all 32 ways to take or leave five values, with bit i standing for value i. With
        // values 3, 1, 4, 2 and 6 and a target of 5, subset 6 (bits 1 and 2) is the first to fit,
        // as 1 + 4 = 5.
        for (int subset = 0; subset < 32; ++subset) {
            int sum = 0;
            for (int i = 0; i < 5; ++i)
                sum += (subset >> i & 1) != 0 ? total.PuzzleObjects[i].iValue : 0;
            if (sum == total.Solutions[0]) {
                taken = subset;
                break;
            }
        }
        std::string last;
        for (int i = 0; i < 5; ++i) {
            // Arch 0 takes the value on offer and arch 1 leaves it, so the five passes replay the
            // subset found above bit by bit.
            const int arch = (taken >> i & 1) != 0 ? 0 : 1;
            PassOn(arches);
            last = DriveThrough(*arches[static_cast<size_t>(arch)]);
        }
        EXPECT_NE(last.find("MatchTheTotalPlugin Memory Game Solution = CORRECT !"), std::string::npos) << last;
        EXPECT_EQ(total.iRunningTotal, total.Solutions[0]);
    }
}

// A pass counts once however long the racer stays in the arch; the next
// lap's pass counts again.
TEST_F(Puzzles, AnArchCountsEachPassOnce)
{
    DiscItemScripts scripts;
    MemorizeSequencePlugin& sequence = Start<MemorizeSequencePlugin>(kScoreType_MemorizeSequence, eMemorizeSequence_Plugin,
                                                                     1, nullptr, {"PuzzleGate"});
    const std::vector<Item*> arches = Arches();
    ASSERT_EQ(arches.size(), 3u);
    // Arch a offers solution object 3 x entry + a, so for entry 0 arch 2 offers object 2. It is
    // read before the drive, which moves the puzzle on to the next entry.
    const int first = sequence.SolutionObjects[2].iValue;
    EXPECT_NE(DriveThrough(*arches[2]).find("Memory Game Solution = IN-CORRECT"), std::string::npos);
    // Ten steps stay well under the 60 apart that end a pass, so each touch belongs to the first
    // one and reports nothing.
    for (int step = 0; step < 10; ++step) {
        arches[2]->UpdateLogicAlways();
        EXPECT_EQ(DriveThrough(*arches[2]), "") << "still in the arch";
    }
    EXPECT_EQ(sequence.iCurrentSolution, 1);
    EXPECT_EQ(sequence.Solutions[0], first);
    PassOn(arches);
    DriveThrough(*arches[0]);
    EXPECT_EQ(sequence.iCurrentSolution, 2);
    // The second entry through arch 0 is object 3 x 1 + 0 = 3. Had the touches in between counted,
    // this value would sit in a later place.
    EXPECT_EQ(sequence.Solutions[1], sequence.SolutionObjects[3].iValue);
}

TEST_F(Puzzles, DoTheMathsDecoysDifferFromEachOtherAndTheSum)
{
    MemoryGamePlugin& math = StartPuzzle<MemoryGamePlugin>(kScoreType_DotheMaths, eDoTheMath_Plugin);
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        RandGame.initRandMT(seed);
        // Draws a whole new puzzle from the seeded generator, so thirty seeds give thirty
        // repeatable draws.
        math.InitState();
        int sum = 0;
        for (int i = 0; i < 6; ++i)
            sum += math.PuzzleObjects[i].iValue;
        EXPECT_EQ(math.Solutions[0], sum);
        const std::set<int> answers = {math.SolutionObjects[0].iValue, math.SolutionObjects[1].iValue,
                                       math.SolutionObjects[2].iValue};
        // A set drops duplicates, so three members mean that the sum and both decoys all differ.
        EXPECT_EQ(answers.size(), 3u) << seed;
        EXPECT_EQ(math.SolutionObjects[0].iValue, sum);
    }
    // A pool of one value: the decoys give up drawing and still differ.
    std::fill(std::begin(math.MyEntityPool), std::end(math.MyEntityPool), 0);
    // The order matters: the values are drawn first, the sum is taken from them, and the decoys
    // are then chosen to differ from that sum.
    math.SpawnAllMemoryObjects();
    math.CalculateSolution();
    math.SpawnSolutionObjects();
    EXPECT_EQ((std::set<int>{math.SolutionObjects[0].iValue, math.SolutionObjects[1].iValue,
                             math.SolutionObjects[2].iValue}
                   .size()),
              3u);
    // An answer of 3.9 is 3.
    math.Solutions[0] = 3;
    // The answer is cut to a whole number, not rounded: 3.9 becomes 3 and is right, where rounding
    // would make it 4.
    EXPECT_TRUE(Correct(Answer(3.9f)));
    EXPECT_FALSE(Correct(Answer(4.0f)));
    EXPECT_FALSE(Correct(Answer(3.0f, MemoryGame_GateHit))) << "not an answer";
}

TEST_F(Puzzles, OddOneOutGroupsHoldAPairAndAnOddValueAndEveryAnswerMovesOn)
{
    OddOneOutPlugin& odd = StartPuzzle<OddOneOutPlugin>(kScoreType_OddOneOut, eOddOneOut_Plugin);
    for (int g = 0; g < 4; ++g) {
        // Each group takes three entries, a pair and then the odd one: group 1 uses 3 and 4 for
        // the pair and 5 for the odd value.
        EXPECT_EQ(odd.PuzzleObjects[3 * g].iValue, odd.PuzzleObjects[3 * g + 1].iValue) << g;
        EXPECT_NE(odd.PuzzleObjects[3 * g + 2].iValue, odd.PuzzleObjects[3 * g].iValue) << g;
        EXPECT_EQ(odd.Solutions[g], odd.PuzzleObjects[3 * g + 2].iValue) << g;
    }
    EXPECT_FALSE(Correct(Answer(static_cast<float>(odd.Solutions[0] + 1))));
    // A wrong answer uses up its group too, so the next answer is judged against group 1.
    EXPECT_EQ(odd.iCurrentSolution, 1);
    EXPECT_TRUE(Correct(Answer(static_cast<float>(odd.Solutions[1]))));
    EXPECT_EQ(odd.iCurrentSolution, 2);
    Answer(static_cast<float>(odd.Solutions[2]));
    Answer(static_cast<float>(odd.Solutions[3]));
    // Past the last group there is nothing left to answer right, not even
    // the zeros of the entries never drawn.
    EXPECT_FALSE(Correct(Answer(0.0f)));
    odd.ResetState();
    EXPECT_EQ(odd.iCurrentSolution, 0);
}

TEST_F(Puzzles, AShortSequenceIsIncorrectAndTheWholeOneCorrect)
{
    MemorizeSequencePlugin& sequence =
        StartPuzzle<MemorizeSequencePlugin>(kScoreType_MemorizeSequence, eMemorizeSequence_Plugin);
    // Posted as gate hits, which add an entry to the sequence, while the solution message asks for
    // the verdict.
    for (int i = 0; i < 4; ++i)
        Answer(static_cast<float>(sequence.PuzzleObjects[i].iValue), MemoryGame_GateHit);
    EXPECT_EQ(sequence.Solutions[4], MemorizeSequencePlugin::kNoEntry);
    // The same answer of 0 is wrong here and right after the fifth entry, so the verdict rests on
    // the entries kept and not on the value sent.
    EXPECT_FALSE(Correct(Answer(0.0f)));
    Answer(static_cast<float>(sequence.PuzzleObjects[4].iValue), MemoryGame_GateHit);
    EXPECT_TRUE(Correct(Answer(0.0f)));
    for (int i = 0; i < 5; ++i) {
        // Of the three objects for each entry, the first is the right value and the second a
        // decoy, which stays below 5.
        EXPECT_EQ(sequence.SolutionObjects[3 * i].iValue, sequence.PuzzleObjects[i].iValue) << i;
        EXPECT_LT(sequence.SolutionObjects[3 * i + 1].iValue, 5) << i;
    }
    // Entries past the eighth are not kept.
    for (int i = 0; i < 6; ++i)
        Answer(1.0f, MemoryGame_GateHit);
    // The counter goes on past the entries that are kept: 5 + 6 = 11.
    EXPECT_EQ(sequence.iCurrentSolution, 11);
}

TEST_F(Puzzles, MatchTheTotalMeetsATargetOfNothingAtOnceAndCountsWhatIsCollected)
{
    MatchTheTotalPlugin& total = StartPuzzle<MatchTheTotalPlugin>(kScoreType_MatchTheTotal, eMatchTheTotal_Plugin);
    total.Solutions[0] = 0;
    // Nothing has been collected, so the running total of 0 already equals the target.
    EXPECT_TRUE(Correct(Answer(0.0f)));
    Answer(4.0f, MemoryGame_GateHit);
    Answer(-2.0f, MemoryGame_GateHit);
    // Gate values are added with their sign: 4 - 2 = 2. The target is still 0, so the next answer
    // is wrong until the target is changed to 2.
    EXPECT_EQ(total.iRunningTotal, 2);
    EXPECT_FALSE(Correct(Answer(0.0f)));
    total.Solutions[0] = 2;
    EXPECT_TRUE(Correct(Answer(0.0f)));

    // The developer's stick press answers, only where the application
    // allows it.
    total.Solutions[0] = 2;
    TTYCapture none(tty::kGame);
    UpdateMission();
    // With no hook set the step reports nothing, although the total already matches the target and
    // a press would be judged correct.
    EXPECT_EQ(none.Take().find("Solution"), std::string::npos);
    // From here on every step sees a press; TearDown puts the empty hooks back.
    SetProgressHooks({.isPuzzleSolvePressed = [] { return true; }});
    TTYCapture pressed(tty::kGame);
    UpdateMission();
    EXPECT_TRUE(Correct(pressed.Take()));
}

} // namespace
