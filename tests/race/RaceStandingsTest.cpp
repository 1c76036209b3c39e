/*
 * Tests how RaceHandler keeps the running order, records who has finished and why, ends the race,
 * and settles the final order and points; a last test covers the look-up of rivals. A test builds
 * its state with SetUpRace, writes distances, laps, times and grades through PlaceAt and Info,
 * then calls the handler in race order. UpdateCurrentPositions ranks the racers and takes in those
 * that have completed, UpdateRaceCompleteStatus or a forced finish brings home the rest, and
 * SortFinalPositions reorders the finishers. The handler is reached through static calls and not
 * through an object, so tests that loop over cases set the race up again in each pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "RaceFixture.h"
#include "foundation/VornHash.h"
#include "race/MissionMessageType.h"
#include "race/RivalManager.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"

namespace {

// Adds direct placing of racers to the shared race fixture, so that a test can state a race
// distance instead of driving there step by step.
class RaceStandingsTest : public RaceTest {
protected:
    // Puts racer `id` `metres` into the race (its laps done and its place
    // on the lap), without a step.
    void PlaceAt(uint32_t id, float metres)
    {
        // Rounding must go down and not towards zero. With a lap of 1000 m, -150 m gives -1 here,
        // a lap count of 0 and a track distance of 850; truncation would give 0 laps and a
        // negative track distance.
        const float laps = std::floor(metres / kLap); // -1 behind the line
        // The stored count is one above the whole laps run, so a racer behind the line holds 0.
        // The distance must not lie more than one lap behind the line, since converting a negative
        // float to an unsigned integer is undefined.
        Info(id).m_uNumLapsCompleted = static_cast<uint32_t>(laps + 1.0f);
        manager.racers[id].trackDist = metres - laps * kLap;
    }
};

// ---- the running order ---------------------------------------------------------

TEST_F(RaceStandingsTest, TheRunningOrderFollowsTheRaceDistanceAndEqualDistancesKeepIdOrder)
{
    SetUpRace(kGameType_Race, 4, 3);
    PlaceAt(0, 100.0f);
    PlaceAt(1, 500.0f);
    PlaceAt(2, 1200.0f);
    PlaceAt(3, 700.0f);
    RaceHandler::UpdateCurrentPositions();
    // Farthest first: 1200, 700, 500 and 100 m belong to racers 2, 3, 1 and 0.
    EXPECT_EQ(RunningOrder(), (std::vector<uint32_t>{2, 3, 1, 0}));
    EXPECT_EQ(Info(2).m_uCurrentPosition, 0u);
    EXPECT_EQ(Info(0).m_uCurrentPosition, 3u);
    // Places count from 0, so the third racer is in place 2. An id outside the race gets 4, one
    // past the last valid place, which a caller must not use as an index.
    EXPECT_EQ(RaceHandler::GetCurrentPosition(1), 2u);
    EXPECT_EQ(RaceHandler::GetCurrentPosition(6), 4u) << "not in the race: the racer count";

    PlaceAt(1, 700.0f); // level with racer 3, who was ahead
    PlaceAt(0, 700.0f);
    RaceHandler::UpdateCurrentPositions();
    // Racers 0, 1 and 3 are now level at 700 m. The previous order had them as 3, 1, 0, so this
    // result shows that a tie is settled by id and not by who was ahead before.
    EXPECT_EQ(RunningOrder(), (std::vector<uint32_t>{2, 0, 1, 3}));

    // A place outside the array gives null at both ends, below 0 and from 16 up.
    EXPECT_EQ(RaceHandler::GetRacerInPosition(-1), nullptr);
    EXPECT_EQ(RaceHandler::GetRacerInPosition(16), nullptr);
}

// Comparisons with NaN are false both ways round, which breaks the consistent ordering a sort
// relies on. What has to hold is that no racer is lost or doubled.
TEST_F(RaceStandingsTest, ADistanceThatIsNotANumberLeavesEveryRacerInTheOrderOnce)
{
    SetUpRace(kGameType_Race, 5, 3);
    for (uint32_t id = 0; id < 5; ++id)
        PlaceAt(id, 100.0f * static_cast<float>(id));
    manager.racers[2].trackDist = std::numeric_limits<float>::quiet_NaN();
    RaceHandler::UpdateCurrentPositions();
    std::vector<uint32_t> order = RunningOrder();
    // Sorting the ids drops the places from the check: where the NaN racer ends up is left open,
    // and only the set of ids counts.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

// Runs the same race without and with the eliminator rule. The eliminated racer is far in the lead
// at 2500 m, so only the rule can move it to the back.
TEST_F(RaceStandingsTest, AnEliminatedRacerRunsLastUnderAnEliminatorRule)
{
    FakeMission& mission = UseMission();
    for (bool rule : {false, true}) {
        mission.rules = rule ? std::vector<uint32_t>{kScoreType_Eliminator} : std::vector<uint32_t>{};
        SetUpRace(kGameType_Mission, 3, 3);
        PlaceAt(0, 2500.0f);
        PlaceAt(1, 300.0f);
        PlaceAt(2, 200.0f);
        RaceHandler::AddFinisher(0, eFinish_Eliminated);
        // The second call for the same racer must change nothing, which the count of 1 below
        // confirms.
        RaceHandler::AddFinisher(0, eFinish_Eliminated);
        RaceHandler::UpdateCurrentPositions();
        EXPECT_EQ(RunningOrder(), rule ? (std::vector<uint32_t>{1, 2, 0}) : (std::vector<uint32_t>{0, 1, 2}));
        EXPECT_EQ(RaceHandler::GetNumEliminated(), 1);
        if (rule) {
            // Under the rule the eliminated racer's sort distance is replaced by this value, which
            // puts it behind the racers at 300 and 200 m. Its real track distance plays no part.
            EXPECT_EQ(RaceHandler::GetRacerInPosition(2)->position, -999999.0f);
        }
    }
}

// ---- the finishing order ---------------------------------------------------------

TEST_F(RaceStandingsTest, ACompleteRacerIsAddedOnceAndEveryoneHearsOfIt)
{
    SetUpRace(kGameType_Race, 3, 3);
    FakeRacer listener; // hears of every finish
    // Sets one more bit in the listener's message groups and keeps the others. It is how an object
    // that is not in the race gets the general finish message.
    listener.m_uiMsgGroups |= 4;
    // Lap 4 of a race over 3 means the racer has completed it. No AddFinisher call follows:
    // UpdateCurrentPositions has to notice this by itself.
    Info(1).m_uCurrentLap = 4;
    // The racer stays on lap 4 through all three updates, so a handler that did not check for an
    // existing entry would add it, and reset its HUD marker, three times.
    for (int step = 0; step < 3; ++step)
        RaceHandler::UpdateCurrentPositions();
    EXPECT_EQ(FinishingOrder(), std::vector<uint32_t>{1});
    EXPECT_EQ(RaceHandler::GetReasonForFinishing(1), eFinish_Complete);
    EXPECT_EQ(RaceHandler::GetFinalPositionForRacerId(1), 0);
    // -1 stands for a racer with no final place yet, since 0 is the winner's place.
    EXPECT_EQ(RaceHandler::GetFinalPositionForRacerId(0), -1);
    EXPECT_TRUE(RaceHandler::GetIsFinished(manager.Handle(1)));
    EXPECT_FALSE(RaceHandler::GetIsFinished(manager.Handle(0)));
    EXPECT_FALSE(RaceHandler::GetIsFinished(nullptr));
    EXPECT_EQ(manager.racers[1].hudMarkerResets, 1);
    // Messages are checked only after this delivery. The finisher gets its own message, the
    // listener the general one, and racer 0, still racing, gets neither.
    DeliverMessages();
    EXPECT_EQ(manager.racers[1].received, (std::vector<MsgID>{MSG_RACE_COMPLETED}));
    EXPECT_EQ(listener.received, (std::vector<MsgID>{MSG_A_RACER_HAS_FINISHED}));
    EXPECT_TRUE(manager.racers[0].received.empty());
}

// The ghost is put on the same lap that makes an ordinary racer a finisher, so the ghost flag
// alone keeps it out of the list.
TEST_F(RaceStandingsTest, AGhostNeverFinishes)
{
    SetUpRace(kGameType_Race, 2, 3);
    manager.racers[0].ghost = true;
    Info(0).m_uCurrentLap = 4;
    RaceHandler::UpdateCurrentPositions();
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 0);
}

TEST_F(RaceStandingsTest, EachReasonSendsItsMessage)
{
    struct Case {
        eFinishReason reason;
        MsgID message; // MSG_Undefined: none
    };
    // Survived and DNF share the message of a completed race, so a receiver cannot tell these
    // three apart by the message and has to ask for the reason.
    const Case cases[] = {
        {eFinish_Complete, MSG_RACE_COMPLETED},   {eFinish_Survived, MSG_RACE_COMPLETED},
        {eFinish_DNF, MSG_RACE_COMPLETED},        {eFinish_TimeUp, MSG_RACE_TIMEUP},
        {eFinish_Eliminated, MSG_RACE_ELIMINATED}, {eFinish_Failed, MSG_RACE_FAILED},
        {eFinish_None, MSG_Undefined},
    };
    FakeRacer listener;
    listener.m_uiMsgGroups |= 4;
    for (const Case& c : cases) {
        SetUpRace(kGameType_Race, 2, 3);
        // The racers and the listener outlive a pass of the loop, so messages from the previous
        // case must be cleared or they would be counted again.
        manager.racers[1].received.clear();
        listener.received.clear();
        RaceHandler::AddFinisher(1, c.reason);
        DeliverMessages();
        const std::vector<MsgID> told = c.message != MSG_Undefined ? std::vector<MsgID>{c.message} : std::vector<MsgID>{};
        EXPECT_EQ(manager.racers[1].received, told) << c.reason;
        EXPECT_EQ(listener.received.size(), c.message != MSG_Undefined ? 1u : 0u) << c.reason;
        EXPECT_EQ(RaceHandler::GetReasonForFinishing(manager.Handle(1)), c.reason);
        // Holds for eFinish_None too: the racer is entered as a finisher with that reason, and
        // only the messages are left out.
        EXPECT_EQ(RaceHandler::GetNumFinishers(), 1);
    }
}

TEST_F(RaceStandingsTest, AnIdOutsideTheRaceIsNeverAFinisher)
{
    SetUpRace(kGameType_Race, 2, 3);
    // With two racers the valid ids are 0 and 1, so 2 is the first one outside. The manager still
    // has an object at that index, which is why its messages can be checked below.
    RaceHandler::AddFinisher(2, eFinish_Complete);
    RaceHandler::AddFinisher(kNoRacerId, eFinish_Complete);
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 0);
    DeliverMessages();
    EXPECT_TRUE(manager.racers[2].received.empty());
}

TEST_F(RaceStandingsTest, TheReasonOfAFinisherCanBeChanged)
{
    SetUpRace(kGameType_Race, 2, 3);
    RaceHandler::AddFinisher(0, eFinish_Complete);
    RaceHandler::SetReasonForFinishing(manager.Handle(0), eFinish_DNF);
    // A change of reason does not create an entry, so racer 1 still reports eFinish_None below.
    RaceHandler::SetReasonForFinishing(manager.Handle(1), eFinish_Failed); // not finished: nothing
    EXPECT_EQ(RaceHandler::GetReasonForFinishing(0u), eFinish_DNF);
    EXPECT_EQ(RaceHandler::GetReasonForFinishing(1u), eFinish_None);
    // The arguments are the slot, the racer id and the reason. A poke writes the slot directly and
    // leaves the count alone, so slot 1 can be read back while the number of finishers stays 1.
    RaceHandler::PokeFinisherData(1, 1, eFinish_Complete);
    EXPECT_EQ(RaceHandler::GetFinisher(1)->racer_id, 1);
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 1) << "a poke adds no finisher";
    EXPECT_EQ(RaceHandler::GetFinisher(16), nullptr);
    RaceHandler::PokeFinisherData(16, 1, eFinish_Complete); // past the array: nothing
}

// A lone human whose time runs out in a mission keeps at most a B.
TEST_F(RaceStandingsTest, TimeUpInAMissionCapsALoneHumansGrade)
{
    struct Case {
        eRank rank;
        bool timeGates;
        uint32_t humans;
        std::vector<eRank> resets;
    };
    // An empty list means the grade is not reset at all, as with time gates or two humans. A grade
    // already below B is still reset, but to itself: D stays D.
    const Case cases[] = {
        {RANK_AAA, false, 1, {RANK_B}},
        {RANK_A, false, 1, {RANK_B}},
        {RANK_D, false, 1, {RANK_D}},
        {RANK_AAA, true, 1, {}},
        {RANK_AAA, false, 2, {}},
    };
    FakeMission& mission = UseMission();
    for (const Case& c : cases) {
        mission.rank = c.rank;
        mission.rules = c.timeGates ? std::vector<uint32_t>{kScoreType_TimeGates} : std::vector<uint32_t>{};
        mission.resets.clear();
        manager.humans = c.humans;
        SetUpRace(kGameType_Mission, 2, 3);
        // Finishing racer 1 first shows that its time-up leaves the grade alone: a reset here
        // would add a second entry to the list compared below.
        RaceHandler::AddFinisher(1, eFinish_TimeUp); // not the player
        RaceHandler::AddFinisher(0, eFinish_TimeUp);
        EXPECT_EQ(mission.resets, c.resets) << c.rank << " " << c.timeGates << " " << c.humans;
    }
}

// ---- the end of the race ---------------------------------------------------------

TEST_F(RaceStandingsTest, AComputerOnlyRaceEndsWhenEveryRacerHasFinished)
{
    SetUpRace(kGameType_Race, 2, 3);
    // With no finisher, and then with one of two, the result must stay eResult_None. Adding the
    // last finisher is followed by another status update, which is what sets the result.
    RaceHandler::UpdateRaceCompleteStatus();
    RaceHandler::AddFinisher(1, eFinish_Complete);
    RaceHandler::UpdateRaceCompleteStatus();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
    RaceHandler::AddFinisher(0, eFinish_Complete);
    RaceHandler::UpdateRaceCompleteStatus();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
}

TEST_F(RaceStandingsTest, TheLastHumanToFinishEndsTheRaceForEveryone)
{
    SetUpRace(kGameType_Race, 3, 3);
    // The number of humans and the flag on each racer are separate in the fake manager, so a test
    // that needs both has to set both.
    manager.humans = 1;
    manager.racers[2].human = true;
    PlaceAt(0, 2500.0f);
    PlaceAt(1, 2900.0f);
    Info(1).m_uCurrentLap = 3;
    PlaceAt(2, 3000.0f);
    Info(2).m_uCurrentLap = 4;
    Info(2).m_uTotalTimeForCompletedLaps = At(3000);
    // Puts racer 2, on lap 4, into the finishing order. The status update after it then finds the
    // only human home and finishes the others in running order, 2900 m before 2500 m.
    RaceHandler::UpdateCurrentPositions();
    ASSERT_EQ(FinishingOrder(), std::vector<uint32_t>{2});
    RaceHandler::UpdateRaceCompleteStatus();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(RaceHandler::GetReasonForFinishing(1u), eFinish_Complete) << "on its last lap";
    EXPECT_EQ(RaceHandler::GetReasonForFinishing(0u), eFinish_DNF);
}

TEST_F(RaceStandingsTest, TheEndOfTheWaitForFinishersEndsARace)
{
    SetUpRace(kGameType_Race, 2, 3);
    manager.humans = 1;
    manager.racers[0].human = true;
    // Only the computer racer is home, so the human's unfinished race keeps the result open at
    // first.
    RaceHandler::AddFinisher(1, eFinish_Complete);
    RaceHandler::UpdateRaceCompleteStatus();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_None);
    // A limit of 0 frames makes the wait run out at once. The next status update then finishes the
    // human too, which brings the count to 2.
    RaceHandler::SetEventTimeLimitInFrames(0);
    RaceHandler::UpdateRaceCompleteStatus();
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 2);
}

// The forced finish scales the last finisher's time by how far each racer
// got, kinder below three quarters of the way.
TEST_F(RaceStandingsTest, AForcedFinishEstimatesTimesFromTheLastFinisher)
{
    struct Case {
        float reference; // the last finisher's race distance
        float distance;
        float expected;  // total time, in frames
    };
    // The ratio is the racer's distance over the reference, and the reference time is divided by
    // it. Below 0.75 the divisor becomes 0.5 + ratio / 3, which meets the plain ratio at 0.75. For
    // -150 over 100 that is 0.5 - 0.5 = 0, and for -900 it is -2.5; neither can be divided by
    // sensibly, so the reference time is used as it is.
    const Case cases[] = {
        {2000.0f, 1800.0f, 1000.0f / 0.9f}, // 90 %
        {2000.0f, 600.0f, 1000.0f / 0.6f},  // 30 %: 0.5 + 0.3 / 3
        {2000.0f, 2000.0f, 1000.0f},
        {100.0f, -150.0f, 1000.0f}, // a ratio of 0: the reference time
        {100.0f, -900.0f, 1000.0f}, // below 0 likewise
        {0.0f, 500.0f, 1000.0f},    // no reference distance: the reference time
        {-10.0f, 500.0f, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.reference << " " << c.distance);
        SetUpRace(kGameType_Mission, 2, 3); // a mission without rules: every estimate completes
        PlaceAt(0, c.reference);
        PlaceAt(1, c.distance);
        // Checks that the laps and track distance written by PlaceAt add up to the intended race
        // distance, negative ones included, before the estimate is judged on it.
        ASSERT_FLOAT_EQ(Info(0).GetCurrentTrackDistance(), c.reference);
        ASSERT_FLOAT_EQ(Info(1).GetCurrentTrackDistance(), c.distance);
        Info(0).m_uTotalTimeForCompletedLaps = At(1000);
        RaceHandler::AddFinisher(0, eFinish_Complete);
        RaceHandler::ForceRacersToFinish();
        // Expected values are in frames and the stored time in race time units, hence the scale.
        // The tolerance of 2 units leaves room for rounding to a whole number.
        EXPECT_NEAR(static_cast<double>(Info(1).m_uTotalTimeForCompletedLaps), c.expected * kRaceTimeScale, 2.0);
        EXPECT_EQ(RaceHandler::GetReasonForFinishing(1u), eFinish_Complete);
    }
}

// With more than one human, the others complete only when every human
// has, within 30 seconds of the winner.
TEST_F(RaceStandingsTest, AForcedFinishAmongHumansCompletesOnlyWithinHalfAMinute)
{
    for (bool allHumansDone : {true, false}) {
        SCOPED_TRACE(allHumansDone ? "every human done" : "a human still racing");
        SetUpRace(kGameType_Race, 4, 3);
        for (uint32_t id : {0u, 1u})
            manager.racers[id].human = true;
        PlaceAt(0, 3000.0f);
        PlaceAt(1, allHumansDone ? 3000.0f : 2000.0f);
        // 2970 of 3000 m is a ratio of 0.99. From the last finisher's 61 s that makes about 61.6
        // s, well inside 30 s of the winner's 60 s. With a human still racing, the estimate is as
        // close but the racer gets DNF all the same.
        PlaceAt(2, 2970.0f); // close behind the last finisher
        // 1200 of 3000 m is 0.4, so the divisor is 0.5 + 0.4 / 3 = 0.633. From 61 s that gives
        // about 96 s, some 36 s after the winner and so outside the limit.
        PlaceAt(3, 1200.0f); // well behind
        Info(0).m_uCurrentLap = 4;
        Info(0).m_uTotalTimeForCompletedLaps = At(60 * 50);
        RaceHandler::AddFinisher(0, eFinish_Complete);
        if (allHumansDone) {
            Info(1).m_uCurrentLap = 4;
            Info(1).m_uTotalTimeForCompletedLaps = At(61 * 50);
            RaceHandler::AddFinisher(1, eFinish_Complete);
        }
        RaceHandler::UpdateCurrentPositions();
        RaceHandler::ForceRacersToFinish();
        EXPECT_EQ(RaceHandler::GetReasonForFinishing(2u), allHumansDone ? eFinish_Complete : eFinish_DNF);
        EXPECT_EQ(RaceHandler::GetReasonForFinishing(3u), eFinish_DNF) << "far more than 30 s behind";
    }
}

TEST_F(RaceStandingsTest, ANetworkRacesStragglersFinishBehindEveryFinisherInRunningOrder)
{
    SetUpRace(kGameType_NetworkRace, 4, 3);
    for (uint32_t id : {0u, 1u})
        manager.racers[id].human = true;
    PlaceAt(0, 3000.0f);
    PlaceAt(1, 1000.0f);
    PlaceAt(2, 900.0f);
    PlaceAt(3, 3000.0f);
    Info(3).m_uTotalTimeForCompletedLaps = At(4000); // the slowest to complete
    Info(0).m_uTotalTimeForCompletedLaps = At(3000);
    // Racer 3 arrives first although its time is the slower one, so arrival order and time order
    // differ. The stragglers' times must therefore pass 4000 frames and not just the 3000 of the
    // last to arrive.
    RaceHandler::AddFinisher(3, eFinish_Complete);
    RaceHandler::AddFinisher(0, eFinish_Complete);
    RaceHandler::UpdateCurrentPositions();
    RaceHandler::ForceRacersToFinish();
    // Forcing only appends: finishers keep their arrival order, and the stragglers follow in
    // running order, 1000 m before 900 m.
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{3, 0, 1, 2}));
    EXPECT_EQ(RaceHandler::GetReasonForFinishing(1u), eFinish_DNF);
    EXPECT_GT(Info(1).m_uTotalTimeForCompletedLaps, At(4000));
    EXPECT_GT(Info(2).m_uTotalTimeForCompletedLaps, Info(1).m_uTotalTimeForCompletedLaps);
    RaceHandler::SortFinalPositions();
    // Sorting by time swaps the two real finishers. The stragglers stay behind them only because
    // their estimated times are longer than both.
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{0, 3, 1, 2}));
}

// A racer the host's agreed results placed (without counting it) keeps its
// time when this console forces its stragglers home: this console's own
// estimate would differ from the other consoles'.
TEST_F(RaceStandingsTest, ANetworkRacesForcedFinishKeepsTheHostsAgreedResult)
{
    SetUpRace(kGameType_NetworkRace, 4, 3);
    for (uint32_t id : {0u, 1u})
        manager.racers[id].human = true;
    PlaceAt(0, 3000.0f);
    PlaceAt(1, 3000.0f);
    PlaceAt(2, 1000.0f);
    PlaceAt(3, 900.0f);
    Info(0).m_uTotalTimeForCompletedLaps = At(3000);
    Info(1).m_uTotalTimeForCompletedLaps = At(3100);
    RaceHandler::AddFinisher(0, eFinish_Complete);
    RaceHandler::AddFinisher(1, eFinish_Complete);
    Info(2).m_uTotalTimeForCompletedLaps = At(5000);
    // Slots 0 and 1 are taken and counted. This fills slot 3 and leaves slot 2 open, with the
    // count still at 2, so racer 3 can be forced home without touching the agreed entry.
    RaceHandler::PokeFinisherData(3, 2, eFinish_DNF);
    manager.racers[2].arbitrated = true;
    RaceHandler::UpdateCurrentPositions();
    RaceHandler::ForceRacersToFinish();
    // The agreed 5000 frames must survive unchanged, while racer 3, which has no agreed result,
    // gets an estimate later than the last finisher's 3100.
    EXPECT_EQ(Info(2).m_uTotalTimeForCompletedLaps, At(5000));
    EXPECT_EQ(RaceHandler::GetFinisherId(3), 2);
    EXPECT_EQ(RaceHandler::GetReasonForFinishing(3u), eFinish_DNF) << "the straggler is still forced home";
    EXPECT_GT(Info(3).m_uTotalTimeForCompletedLaps, At(3100));
}

// A console behind the host sees a racer cross the line after the host's
// agreed result has placed it: the racer keeps its agreed place, and the
// racer placed after it is not overwritten.
TEST_F(RaceStandingsTest, ARacerThatCompletesAfterTheHostsResultKeepsItsAgreedPlace)
{
    SetUpRace(kGameType_NetworkRace, 4, 3);
    for (uint32_t id = 0; id < 4; ++id)
        PlaceAt(id, 1000.0f * static_cast<float>(4 - id));
    RaceHandler::AddFinisher(0, eFinish_Complete);
    RaceHandler::AddFinisher(1, eFinish_Complete);
    // The agreed order is the reverse of the running order: racer 3 at 1000 m is placed ahead of
    // racer 2 at 2000 m. A place worked out here from distance would show up as a swap.
    RaceHandler::PokeFinisherData(2, 3, eFinish_Complete);
    RaceHandler::PokeFinisherData(3, 2, eFinish_Complete);
    manager.racers[2].arbitrated = true;
    manager.racers[3].arbitrated = true;
    Info(2).m_uCurrentLap = Info(2).m_uNumLaps; // racer 2 crosses the line here
    // The count is still 2, so adding racer 2 in the ordinary way would write it to slot 2, over
    // racer 3, and list it twice. The count must stay 2 afterwards as well.
    RaceHandler::UpdateCurrentPositions();
    EXPECT_EQ(RaceHandler::GetFinisherId(2), 3);
    EXPECT_EQ(RaceHandler::GetFinisherId(3), 2);
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 2);
}

TEST_F(RaceStandingsTest, ForcingTheRaceCompleteFinishesEveryoneAndKeepsFinishersTimes)
{
    FakeMission& mission = UseMission();
    SetUpRace(kGameType_Mission, 3, 3);
    manager.racers[0].human = true;
    manager.racers[2].human = true;
    PlaceAt(0, 1000.0f);
    PlaceAt(1, 2000.0f);
    PlaceAt(2, 500.0f);
    // Runs the clock to 400 frames, because with no finisher the elapsed time is the only time the
    // estimates can start from.
    for (int i = 0; i < 400; ++i)
        RaceHandler::UpdateTimer();
    // Sets the running order that the forced finish follows, with racer 1 leading at 2000 m.
    RaceHandler::UpdateCurrentPositions();
    RaceHandler::ForceRaceComplete(true);
    EXPECT_EQ(mission.resets, (std::vector<eRank>{RANK_AAA, RANK_AAA})) << "once per human";
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{1, 0, 2}));
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    // No one had finished: the leader's distance in the time run so far.
    EXPECT_EQ(Info(1).m_uTotalTimeForCompletedLaps, At(400));
    // Racer 0 has half the leader's distance, so the divisor is 0.5 + 0.5 / 3 = 0.667 and its time
    // comes to about 600 frames.
    EXPECT_NEAR(static_cast<double>(Info(0).m_uTotalTimeForCompletedLaps), At(400) / (0.5 + 0.5 / 3), 2.0);

    SetUpRace(kGameType_NetworkRace, 2, 3);
    RaceHandler::ForceRaceComplete(true);
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 0) << "a network race is never forced";
}

TEST_F(RaceStandingsTest, WhenTheTimeRunsOutEveryoneStillRacingIsOutOfTime)
{
    FakeMission& mission = UseMission();
    // The last argument is the time limit in seconds. At 50 steps a second, the 100 steps below
    // reach it exactly.
    SetUpRace(kGameType_Race, 3, 3, 2);
    Info(1).m_uTotalTimeForCompletedLaps = At(90);
    RaceHandler::AddFinisher(1, eFinish_Complete);
    for (uint32_t i = 0; i < 2 * 50; ++i) {
        // The timer moves first and the status is checked after it, so the limit is noticed in the
        // same step that reaches it.
        RaceHandler::UpdateTimer();
        RaceHandler::UpdateRaceCompleteStatus();
    }
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_TimeUp);
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{1, 0, 2}));
    EXPECT_EQ(RaceHandler::GetReasonForFinishing(0u), eFinish_TimeUp);
    EXPECT_EQ(Info(0).m_uTotalTimeForCompletedLaps, At(100)) << "the limit, in race time";
    EXPECT_EQ(Info(1).m_uTotalTimeForCompletedLaps, At(90)) << "a finisher keeps its time";
    // One post is expected for the whole race, although two racers run out of time.
    EXPECT_EQ(mission.posted, std::vector<uint32_t>{RaceTimeUp});
    RaceHandler::SortFinalPositions();
    // Racer 1 wins with 90 frames against the 100 given to both others.
    EXPECT_EQ(RaceHandler::GetWinner(), 1);

    SetUpRace(kGameType_NetworkRace, 2, 3, 1);
    // 60 steps go past the limit of 1 second, so the time really is up when the status is checked.
    for (uint32_t i = 0; i < 60; ++i)
        RaceHandler::UpdateTimer();
    RaceHandler::UpdateRaceCompleteStatus();
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 0) << "a network race's end comes from the host";
}

// When the time is up, a waiting show-down is moved to its beginning instead of ending the race.
// The test plays the mission's part and sets the later states by hand; the racers are finished
// only once the state is kShowDown_Finished.
TEST_F(RaceStandingsTest, AShowDownHoldsOffTheEndOfTheTime)
{
    FakeMission& mission = UseMission();
    mission.showDown = kShowDown_Waiting;
    SetUpRace(kGameType_Mission, 2, 3, 1);
    for (uint32_t i = 0; i < 50; ++i)
        RaceHandler::UpdateTimer();
    RaceHandler::UpdateRaceCompleteStatus();
    EXPECT_EQ(mission.showDown, kShowDown_Begin);
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 0);
    mission.showDown = kShowDown_InShowDown;
    RaceHandler::UpdateRaceCompleteStatus();
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 0);
    mission.showDown = kShowDown_Finished;
    RaceHandler::UpdateRaceCompleteStatus();
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 2);
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_TimeUp);
}

// Here the show-down is part of the time limit and not an extension of it. It begins once less
// than 30 s remain, and the race ends at 120 s even though the state is still
// kShowDown_InShowDown.
TEST_F(RaceStandingsTest, ABattleArenasShowDownIsItsLastHalfMinute)
{
    FakeMission& mission = UseMission();
    mission.scoreType = kScoreType_BattleArena;
    mission.showDown = kShowDown_Waiting;
    SetUpRace(kGameType_Mission, 3, 3, 120);
    const uint32_t rate = GameTime::ms_uiLogicRate;
    // The race time counts steps, so the loop stops at exactly 90 s. That is the boundary: with 30
    // s left the state still waits, and the single step after it starts the show-down.
    while (RaceHandler::GetRaceTime() < 90 * rate) {
        RaceHandler::UpdateTimer();
        RaceHandler::UpdateRaceCompleteStatus();
    }
    EXPECT_EQ(mission.showDown, kShowDown_Waiting) << "30 s remain";
    RaceHandler::UpdateTimer();
    RaceHandler::UpdateRaceCompleteStatus();
    EXPECT_EQ(mission.showDown, kShowDown_Begin);
    mission.showDown = kShowDown_InShowDown;
    while (RaceHandler::GetRaceTime() < 120 * rate) {
        RaceHandler::UpdateTimer();
        RaceHandler::UpdateRaceCompleteStatus();
    }
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_TimeUp);
    // None of the racers has been moved, so they are level and finish in id order.
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{0, 1, 2}));
    for (uint32_t id = 0; id < 3; ++id)
        EXPECT_EQ(RaceHandler::GetReasonForFinishing(id), eFinish_TimeUp);
}

// ---- the final order and the points ---------------------------------------------

TEST_F(RaceStandingsTest, TheFinalOrderFollowsTheRacesScoring)
{
    struct Case {
        uint32_t gameType;
        uint32_t scoreType;
        uint32_t rule;
        bool higherScoreIsBetter;
        std::vector<uint32_t> order;
    };
    // Times 300, 100, 200, 100; scores 20, 10, 10, 30; ranks C, A, AA, A,
    // arriving in id order. The other mission kinds: the better grade
    // first, then the better score in the kind's direction (racers 1 and 3
    // share grade A; in the eliminator the later of them goes first).
    const Case cases[] = {
        {kGameType_Race, 0, 0, true, {1, 3, 2, 0}},
        {kGameType_TimeTrial, 0, 0, true, {1, 3, 2, 0}},
        {kGameType_NetworkRace, 0, 0, true, {1, 3, 2, 0}},
        {kGameType_Mission, kScoreType_Race, 0, true, {1, 3, 2, 0}},
        {kGameType_Mission, kScoreType_Eliminator, 0, true, {2, 3, 1, 0}},
        {kGameType_Mission, 0, 0, true, {2, 3, 1, 0}},
        {kGameType_Mission, 0, 0, false, {2, 1, 3, 0}},
        {kGameType_Mission, 0, kScoreType_CaptureTheFlag, true, {2, 3, 1, 0}},
        {kGameType_Mission, 0, kScoreType_KingOfTheHill, false, {2, 1, 3, 0}},
        {kGameType_CarViewer, 0, 0, true, {0, 1, 2, 3}},
    };
    FakeMission& mission = UseMission();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.gameType << " " << c.scoreType << " " << c.rule << " "
                                          << c.higherScoreIsBetter);
        mission.scoreType = c.scoreType;
        mission.higherScoreIsBetter = c.higherScoreIsBetter;
        // The scoring can come from the mission's score type or from a rule in its list. Cases
        // with a rule leave the score type at 0, so the rule is tested alone.
        mission.rules = c.rule != 0 ? std::vector<uint32_t>{c.rule} : std::vector<uint32_t>{};
        SetUpRace(c.gameType, 4, 3);
        const uint32_t times[] = {300, 100, 200, 100};
        const float scores[] = {20.0f, 10.0f, 10.0f, 30.0f};
        const eRank ranks[] = {RANK_C, RANK_A, RANK_AA, RANK_A};
        for (uint32_t id = 0; id < 4; ++id) {
            // The times are plain numbers without At, since the final order depends only on how
            // they compare.
            Info(id).m_uTotalTimeForCompletedLaps = times[id];
            Info(id).m_fMissionScore = scores[id];
            Info(id).m_uMissionRank = ranks[id];
            RaceHandler::AddFinisher(static_cast<uint8_t>(id), eFinish_Complete);
        }
        RaceHandler::SortFinalPositions();
        // By time, racers 1 and 3 tie at 100 and keep their arrival order, then 200 and 300
        // follow. The car viewer has no scoring, so its list stays in arrival order.
        EXPECT_EQ(FinishingOrder(), c.order);
        for (uint32_t place = 0; place < 4; ++place)
            EXPECT_EQ(Info(c.order[place]).m_uCurrentPosition, place);
    }
}

// Racers whose keys are equal keep the order of what happened in the race:
// the earlier arrival first (over the line, out of time), and in the
// eliminator the racer knocked out later first, whatever their ids.
TEST_F(RaceStandingsTest, EqualKeysGoByArrivalAndTheEliminatorsLaterKnockOutFirst)
{
    struct Case {
        uint32_t gameType;
        uint32_t scoreType;
        std::vector<uint32_t> order;
    };
    // Arriving in the order 2, 0, 3, 1, all at one time, grade and score.
    const Case cases[] = {
        {kGameType_Race, 0, {2, 0, 3, 1}},
        {kGameType_TimeTrial, 0, {2, 0, 3, 1}},
        {kGameType_NetworkRace, 0, {2, 0, 3, 1}},
        {kGameType_Mission, kScoreType_Race, {2, 0, 3, 1}},
        {kGameType_Mission, 0, {2, 0, 3, 1}},
        {kGameType_Mission, kScoreType_Eliminator, {1, 3, 0, 2}},
    };
    FakeMission& mission = UseMission();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.gameType << " " << c.scoreType);
        mission.scoreType = c.scoreType;
        SetUpRace(c.gameType, 4, 3);
        // This order differs from id order both forwards and backwards, so a tie settled by id
        // would be caught.
        for (uint8_t id : {2, 0, 3, 1}) {
            Info(id).m_uTotalTimeForCompletedLaps = At(1500);
            Info(id).m_uMissionRank = RANK_E;
            RaceHandler::AddFinisher(id, c.scoreType == kScoreType_Eliminator ? eFinish_Eliminated : eFinish_Complete);
        }
        RaceHandler::SortFinalPositions();
        EXPECT_EQ(FinishingOrder(), c.order);
    }

    // Two racers knocked out 15 s apart share the lowest grade behind the
    // survivor: the second out is 7th, the first 8th.
    mission.scoreType = kScoreType_Eliminator;
    SetUpRace(kGameType_Mission, 8, 1);
    const uint8_t out[] = {6, 2};
    for (uint32_t i = 0; i < 2; ++i) {
        // 750 frames are 15 s at 50 a second: racer 6 goes out at 1500 and racer 2 at 2250.
        Info(out[i]).m_uTotalTimeForCompletedLaps = At(1500 + 750 * i);
        RaceHandler::AddFinisher(out[i], eFinish_Eliminated);
    }
    for (uint8_t id : {0, 1, 3, 4, 5, 7}) {
        Info(id).m_uMissionRank = id == 7 ? RANK_A : RANK_C;
        RaceHandler::AddFinisher(id, eFinish_Complete);
    }
    RaceHandler::SortFinalPositions();
    // The grades come first: racer 7 with its A, then the five with a C, then the two knocked out.
    // Within a grade the later arrival leads, which turns 0, 1, 3, 4, 5 round and puts racer 2
    // ahead of racer 6.
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{7, 5, 4, 3, 1, 0, 2, 6}));
}

TEST_F(RaceStandingsTest, TheComparatorsOrderTheirKeys)
{
    SetUpRace(kGameType_Race, 2, 3);
    Info(0).m_fMissionScore = 10.0f;
    Info(1).m_fMissionScore = 20.0f;
    const FinishPosition ten{0, eFinish_Complete}, twenty{1, eFinish_Complete}, nobody{9, eFinish_Complete};
    // A negative result puts the first argument ahead. So sort_final_positions_by_score places 10
    // before 20, and the ascending variant places 20 before 10; go by the sign and not by the name
    // when choosing one.
    EXPECT_LT(RaceHandler::sort_final_positions_by_score(ten, twenty), 0);
    EXPECT_GT(RaceHandler::sort_final_positions_by_score_ascending(ten, twenty), 0);
    EXPECT_EQ(RaceHandler::sort_final_positions_by_score(ten, ten), 0);
    EXPECT_LT(RaceHandler::sort_final_positions_by_time(ten, nobody), 0) << "an id without a record goes last";
    // The same pair is checked both ways round, because a sort needs the two answers to have
    // opposite signs.
    EXPECT_GT(RaceHandler::sort_final_positions_by_time(nobody, ten), 0);
    const RacePosition near{0, 10.0f}, far{1, 20.0f};
    EXPECT_GT(RaceHandler::sort_race_positions(near, far), 0);
    // The running order puts the greater distance ahead, so far comes before near.
    EXPECT_LT(RaceHandler::sort_race_positions(far, near), 0);
}

TEST_F(RaceStandingsTest, AFinisherIdOutsideTheRaceIsSkippedByTheFinalOrder)
{
    SetUpRace(kGameType_NetworkRace, 2, 3);
    Info(0).m_uTotalTimeForCompletedLaps = 500;
    Info(1).m_uTotalTimeForCompletedLaps = 400;
    RaceHandler::AddFinisher(0, eFinish_Complete);
    RaceHandler::AddFinisher(1, eFinish_Complete);
    // Overwrites racer 0's slot, so the list holds 12 and 1. Id 12 has no record to read a time
    // from or write a place to, and the sort must still handle it.
    RaceHandler::PokeFinisherData(0, 12, eFinish_Complete); // as a peer's results might say
    RaceHandler::SortFinalPositions();
    // The unknown id is kept in the list but moved behind the real racer, and it earns no points.
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{1, 12}));
    EXPECT_EQ(Info(1).m_uCurrentPosition, 0u);
    EXPECT_EQ(RaceHandler::GetFinalPositionPoints(12), 0u);
}

TEST_F(RaceStandingsTest, PointsGoByTheNumberOfRacersAndThePlace)
{
    struct Case {
        uint8_t racers;
        std::vector<uint32_t> points; // places 1 to 8
    };
    // The table depends on the size of the field: winning is worth 10 among eight, 4 among two and
    // nothing alone. Places beyond the field give 0.
    const Case cases[] = {
        {8, {10, 8, 6, 5, 4, 3, 2, 1}},
        {5, {7, 5, 3, 2, 1, 0, 0, 0}},
        {2, {4, 2, 0, 0, 0, 0, 0, 0}},
        {1, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SetUpRace(kGameType_Race, c.racers, 3);
        for (uint32_t place = 0; place < 8; ++place)
            EXPECT_EQ(RaceHandler::GetFinalPointsForPosition(place), c.points[place]) << int(c.racers) << " " << place;
        EXPECT_EQ(RaceHandler::GetFinalPointsForPosition(8), 0u);
        // The largest unsigned value is what -1 becomes when converted, so a missing place passed
        // on by mistake also earns 0.
        EXPECT_EQ(RaceHandler::GetFinalPointsForPosition(0xFFFFFFFFu), 0u);
        Info(0).m_uCurrentPosition = 1;
        // The points of a racer follow the place in its record. Place 1 is the second one, worth 8
        // in a field of eight.
        EXPECT_EQ(RaceHandler::GetFinalPositionPoints(0), c.points[1]);
    }
    RaceHandler::Init();
    EXPECT_EQ(RaceHandler::GetFinalPointsForPosition(0), 0u) << "no racers";
    EXPECT_EQ(RaceHandler::GetFinalPositionPoints(0), 0u);
}

TEST_F(RaceStandingsTest, HumansAreCountedOverTheRunningOrder)
{
    SetUpRace(kGameType_Race, 4, 3);
    manager.racers[1].human = true;
    manager.racers[3].human = true;
    // The flag is set on an object beyond the four racers. Counting over the manager's racers
    // would give 3 instead of 2.
    manager.racers[5].human = true; // not in the race
    Info(1).m_uCurrentLap = 4;
    Info(3).m_uCurrentLap = 4;
    RaceHandler::AddFinisher(1, eFinish_Complete);
    RaceHandler::AddFinisher(3, eFinish_DNF);
    EXPECT_EQ(RaceHandler::GetNumHumanRacers(), 2);
    EXPECT_EQ(RaceHandler::GetNumHumanFinishers(), 2);
    // Both humans have finished, but the DNF does not count as a success, which leaves racer 1.
    EXPECT_EQ(RaceHandler::GetNumSuccessfulHumanFinishers(), 1);
}

TEST_F(RaceStandingsTest, ARacersRivalComesFromItsSetUp)
{
    RacerSetup blaze(Hash("blaze"));
    blaze.m_uRivalName = Hash("marla");
    // The racer refers to this local object, so the set-up has to stay alive for as long as the
    // rival is looked up.
    manager.racers[0].setup = &blaze;
    EXPECT_EQ(RivalManager::hGetRivalForRacerId(0), Hash("marla"));
    EXPECT_EQ(RivalManager::hGetRivalForRacer(manager.Handle(0)), Hash("marla"));
    // Each failed look-up, whether the set-up, the racer, the handle or the name is missing, gives
    // 0, so callers test for 0 to find that there is no rival.
    EXPECT_EQ(RivalManager::hGetRivalForRacerId(1), 0u) << "no set-up";
    EXPECT_EQ(RivalManager::hGetRivalForRacerId(9), 0u) << "no racer";
    EXPECT_EQ(RivalManager::hGetRivalForRacer(nullptr), 0u);
    EXPECT_EQ(RivalManager::hGetRival(Hash("nobody registered")), 0u);
}

} // namespace
