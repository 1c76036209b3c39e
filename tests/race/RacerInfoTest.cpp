#include <gtest/gtest.h>

#include <vector>

#include "RaceFixture.h"
#include "foundation/VornHash.h"
#include "resources/setup/TrackSetup.h"

namespace {

// Remembers what the player's progress was asked and told.
class FakeProgress : public RaceProgressServices {
public:
    uint32_t saved = kNoRaceTime;
    mutable std::vector<uint32_t> tracksAsked;
    std::vector<Racer*> lapsReported;

    uint32_t GetBestLapTime(uint32_t trackHash) const override
    {
        tracksAsked.push_back(trackHash);
        return saved;
    }
    void NotifyLapComplete(Racer* racer) override { lapsReported.push_back(racer); }
};

class RacerInfoTest : public RaceTest {
protected:
    // One lap of the four-checkpoint circuit from just past the line, one
    // move every 10 frames from `frame`; the last move crosses the line half
    // way through its step. Returns the frame of that crossing.
    uint32_t DriveLap(uint32_t id, uint32_t frame)
    {
        for (float distance : {300.0f, 600.0f, 900.0f, 980.0f})
            StepRacer(id, distance, frame += 10);
        StepRacer(id, 20.0f, frame += 10);
        return frame;
    }
    // Starts from 980, crossing the line half way through the step of
    // `frame`.
    void CrossStart(uint32_t id, uint32_t frame)
    {
        manager.racers[id].trackDist = manager.racers[id].lastTrackDist = 980.0f;
        StepRacer(id, 20.0f, frame);
    }
};

// ---- laps ---------------------------------------------------------------------

TEST_F(RacerInfoTest, AThreeLapRaceCountsItsLapsAndTimesThemFromTheLineCrossings)
{
    SetUpRace(kGameType_Race, 1, 3);
    RacerInfo& info = Info(0);
    EXPECT_EQ(info.m_uNumLaps, 4u);
    EXPECT_EQ(info.GetCurrentLap_ForDisplay(), 1u);

    CrossStart(0, 10); // half way through frame 10's step
    EXPECT_EQ(info.m_uNumLapsCompleted, 1u);
    EXPECT_EQ(info.m_uCurrentLap, 1u);
    EXPECT_EQ(info.m_uTotalTimeForCompletedLaps, At(10) - 2048);
    EXPECT_FALSE(info.IsLastLap());
    EXPECT_EQ(info.GetLapTime(0), At(10)) << "entry 0 keeps the race time of the start";

    uint32_t frame = DriveLap(0, 10); // crosses at frame 60
    EXPECT_EQ(info.m_uCurrentLap, 2u);
    EXPECT_EQ(info.GetLapTime(1), At(50));
    EXPECT_EQ(info.m_uLastLapTime, At(50));
    EXPECT_FALSE(info.IsLastLap());
    frame = DriveLap(0, frame);
    EXPECT_EQ(info.m_uCurrentLap, 3u);
    EXPECT_TRUE(info.IsLastLap());
    EXPECT_EQ(info.GetCurrentLap_ForDisplay(), 3u);
    EXPECT_FALSE(info.IsMyRaceComplete());

    frame = DriveLap(0, frame);
    EXPECT_TRUE(info.IsMyRaceComplete());
    EXPECT_EQ(info.m_uCurrentLap, 4u);
    EXPECT_EQ(info.m_uNumLapsCompleted, 4u);
    EXPECT_EQ(info.GetCurrentLap_ForDisplay(), 3u) << "never past the last lap";
    EXPECT_EQ(info.m_uTotalTimeForCompletedLaps, At(frame) - 2048) << "the total time";
    for (uint32_t lap = 1; lap <= 3; ++lap)
        EXPECT_EQ(info.GetLapTime(lap), At(50)) << lap;

    // Driving on changes nothing.
    const uint32_t total = info.m_uTotalTimeForCompletedLaps;
    DriveLap(0, frame);
    EXPECT_EQ(info.m_uCurrentLap, 4u);
    EXPECT_EQ(info.m_uNumLapsCompleted, 4u);
    EXPECT_EQ(info.m_uTotalTimeForCompletedLaps, total);
    EXPECT_EQ(info.GetLapTime(4), 0u) << "past the buffer";
    EXPECT_EQ(info.GetCurrentLap_ForDisplay(), 3u);
}

TEST_F(RacerInfoTest, EachCrossingTellsTheRacer)
{
    SetUpRace(kGameType_Race, 1, 3);
    CrossStart(0, 10);
    StepRacer(0, 980.0f, 20); // back over the line
    DeliverMessages();
    EXPECT_EQ(manager.racers[0].received,
              (std::vector<MsgID>{MSG_CROSSED_START_FINISH_LINE, MSG_LAP_COMPLETE, MSG_RACE_LAP_COMPLETED}));
    manager.racers[0].received.clear();
    StepRacer(0, 20.0f, 30); // forwards again: crossed, but no lap
    DriveLap(0, 30);
    DeliverMessages();
    EXPECT_EQ(manager.racers[0].received,
              (std::vector<MsgID>{MSG_CROSSED_START_FINISH_LINE, MSG_CROSSED_START_FINISH_LINE, MSG_LAP_COMPLETE,
                                  MSG_RACE_LAP_COMPLETED}));
}

TEST_F(RacerInfoTest, DrivingBackOverTheLineAndForwardsAgainGainsNoLap)
{
    SetUpRace(kGameType_Race, 1, 3);
    RacerInfo& info = Info(0);
    CrossStart(0, 10);
    const uint32_t frame = DriveLap(0, 10);
    ASSERT_EQ(info.m_uCurrentLap, 2u);
    ASSERT_EQ(info.m_uNumLapsCompleted, 2u);
    const uint32_t lapStart = info.m_uTotalTimeForCompletedLaps;

    StepRacer(0, 980.0f, frame + 10); // backwards over the line
    EXPECT_EQ(info.m_uNumLapsCompleted, 1u);
    StepRacer(0, 20.0f, frame + 20); // and forwards again
    EXPECT_EQ(info.m_uNumLapsCompleted, 2u);
    EXPECT_EQ(info.m_uCurrentLap, 2u);
    EXPECT_EQ(info.m_uTotalTimeForCompletedLaps, lapStart);

    // The next whole lap counts.
    DriveLap(0, frame + 20);
    EXPECT_EQ(info.m_uCurrentLap, 3u);
    EXPECT_EQ(info.m_uNumLapsCompleted, 3u);
}

TEST_F(RacerInfoTest, AJumpOverCheckpointsMarksNothingAndCostsTheLap)
{
    SetUpRace(kGameType_Race, 1, 3);
    RacerInfo& info = Info(0);
    CrossStart(0, 10);
    StepRacer(0, 600.0f, 20); // a respot past checkpoint 1
    StepRacer(0, 900.0f, 30);
    StepRacer(0, 20.0f, 40);
    EXPECT_EQ(info.m_uCurrentLap, 1u);
    EXPECT_EQ(info.m_uNumLapsCompleted, 2u) << "the crossing counts, the lap does not";
    DriveLap(0, 40);
    EXPECT_EQ(info.m_uCurrentLap, 2u) << "the next valid crossing advances the lap by one";
}

// A racer sent back to its grid slot (behind the line) from anywhere on a
// lap has passed none of that lap's checkpoints: driving over the line from
// there completes no lap, and where it stands is no further along the race
// than where it was. Only the whole lap driven after it counts.
TEST_F(RacerInfoTest, ARacerSentBackToTheGridCompletesNoLapByCrossingTheLine)
{
    struct Case {
        uint32_t gameType;
        uint32_t lapsFirst; // whole laps driven before the lap it is sent back from
        float from;         // where on that lap: each of the four intervals
    };
    const Case cases[] = {
        {kGameType_Race, 0, 100.0f},     {kGameType_Race, 0, 300.0f}, {kGameType_Race, 0, 600.0f},
        {kGameType_Race, 0, 900.0f},     {kGameType_Race, 1, 600.0f}, {kGameType_Race, 1, 900.0f},
        {kGameType_Mission, 1, 900.0f},  {kGameType_TimeTrial, 1, 900.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game type " << c.gameType << ", " << c.lapsFirst << " laps, from "
                                        << c.from);
        SetUpRace(c.gameType, 1, 3);
        RacerInfo& info = Info(0);
        CrossStart(0, 10);
        uint32_t frame = 10;
        for (uint32_t lap = 0; lap < c.lapsFirst; ++lap)
            frame = DriveLap(0, frame);
        for (float distance : {300.0f, 600.0f, 900.0f})
            if (distance <= c.from)
                StepRacer(0, distance, frame += 10);
        StepRacer(0, c.from, frame += 10);
        const uint32_t lap = info.m_uCurrentLap;
        const uint32_t lapsDone = info.m_uNumLapsCompleted;
        const uint32_t lapStart = info.m_uTotalTimeForCompletedLaps;
        const float before = info.GetCurrentTrackDistance();

        manager.racers[0].trackDist = 990.0f; // on the grid
        info.ReturnToGrid();
        if (c.gameType != kGameType_TimeTrial) {
            EXPECT_LT(info.GetCurrentTrackDistance(), before) << "no further along the race";
        }
        StepRacer(0, 990.0f, frame += 10);
        StepRacer(0, 20.0f, frame += 10); // over the line
        EXPECT_EQ(info.m_uCurrentLap, lap) << "no lap completed";
        EXPECT_EQ(info.m_uNumLapsCompleted, lapsDone);
        EXPECT_EQ(info.m_uTotalTimeForCompletedLaps, lapStart);
        if (c.gameType != kGameType_TimeTrial) {
            EXPECT_LT(info.GetCurrentTrackDistance(), before);
        }

        frame = DriveLap(0, frame); // the whole lap
        EXPECT_EQ(info.m_uCurrentLap, c.gameType == kGameType_TimeTrial ? 1u : lap + 1);
        EXPECT_EQ(info.m_uNumLapsCompleted, lapsDone + 1);
        EXPECT_EQ(info.m_uLastLapTime, At(frame) - 2048 - lapStart) << "timed from the lap's own start";
    }
}

// A crossing is timed where it happened within the step: a step takes its
// racer from its last distance to this one and ends at the frame now.
TEST_F(RacerInfoTest, ACrossingIsTimedWithinItsStep)
{
    struct Case {
        float from, to;
        uint32_t before; // race time before the step's end
    };
    const Case cases[] = {
        {980.0f, 0.0f, 0},   // reached exactly at the step's end
        {980.0f, 20.0f, 2048},
        {996.0f, 60.0f, 3840}, // a sixteenth of the way
    };
    for (const Case& c : cases) {
        SetUpRace(kGameType_Race, 1, 3);
        manager.racers[0].trackDist = manager.racers[0].lastTrackDist = c.from;
        StepRacer(0, c.to, 100);
        EXPECT_EQ(Info(0).m_uTotalTimeForCompletedLaps, At(100) - c.before) << c.from << " to " << c.to;
    }
}

// Two racers over the line in one step: the one that got there first has
// the smaller time, although the other ends the step ahead of it.
TEST_F(RacerInfoTest, APhotoFinishGoesToTheFirstOverTheLine)
{
    SetUpRace(kGameType_Race, 2, 3);
    manager.racers[0].trackDist = manager.racers[0].lastTrackDist = 999.0f; // 3 m a step
    manager.racers[1].trackDist = manager.racers[1].lastTrackDist = 996.0f; // 8 m a step
    StepRacer(0, 2.0f, 10);
    StepRacer(1, 4.0f, 10);
    EXPECT_LT(Info(0).m_uTotalTimeForCompletedLaps, Info(1).m_uTotalTimeForCompletedLaps);
    EXPECT_EQ(Info(0).m_uTotalTimeForCompletedLaps, At(10) - 2730); // a third of the way: 4096 × 2/3
    EXPECT_EQ(Info(1).m_uTotalTimeForCompletedLaps, At(10) - 2048);
}

TEST_F(RacerInfoTest, TheFirstCompletedLapIsTheFirstBest)
{
    FakeProgress progress;
    RaceProgressServices::Set(&progress);
    TrackSetup track(Hash("harbour_easy"));
    track.m_uUniqueObjectNameHash = 0x5EED;
    m_circuit.Configure(&track);
    SetUpRace(kGameType_Race, 1, 4);
    RacerInfo& info = Info(0);

    CrossStart(0, 10);
    EXPECT_FALSE(info.m_bLastLapWasNewBestLap) << "the start only starts lap 1";
    EXPECT_EQ(info.m_uBestLap, 0u);
    uint32_t frame = DriveLap(0, 10); // 50 frames
    EXPECT_TRUE(info.m_bLastLapWasNewBestLap);
    EXPECT_EQ(info.m_uBestLap, At(50));

    StepRacer(0, 150.0f, frame + 10); // one move more: 60 frames
    frame = DriveLap(0, frame + 10);
    EXPECT_FALSE(info.m_bLastLapWasNewBestLap);
    EXPECT_EQ(info.m_uBestLap, At(50));
    DriveLap(0, frame); // 50 frames again: equal is not better
    EXPECT_FALSE(info.m_bLastLapWasNewBestLap);

    EXPECT_EQ(progress.tracksAsked, std::vector<uint32_t>(4, 0x5EEDu));
    EXPECT_EQ(progress.lapsReported, std::vector<Racer*>(3, manager.Handle(0))) << "the start completes no lap";
    m_circuit.Configure(nullptr);
}

// Whether a lap beats the best: the racer's own best while it beats the
// profile's record, else the record, else the racer's own.
TEST_F(RacerInfoTest, ANewBestLapBeatsTheRecordThatCounts)
{
    struct Case {
        uint32_t previous; // the racer's best so far, 0 for none
        uint32_t saved;    // the profile's record, 0xFFFFFFFF for none
        uint32_t lap;
        bool best;
    };
    const Case cases[] = {
        {0, kNoRaceTime, 500, true},   {400, kNoRaceTime, 500, false}, {400, kNoRaceTime, 300, true},
        {0, 450, 500, false},          {0, 450, 400, true},            {400, 450, 420, false},
        {400, 450, 390, true},         {500, 450, 480, false},         {500, 450, 440, true},
    };
    FakeProgress progress;
    RaceProgressServices::Set(&progress);
    for (const Case& c : cases) {
        SetUpRace(kGameType_Race, 1, 3);
        RacerInfo& info = Info(0);
        progress.saved = c.saved;
        info.m_uCurrentLap = 1;
        info.m_uBestLap = c.previous;
        info.m_uTotalTimeForCompletedLaps = 1000;
        info.UpdateLaps(1000 + c.lap);
        EXPECT_EQ(info.m_bLastLapWasNewBestLap, c.best) << c.previous << " " << c.saved << " " << c.lap;
        EXPECT_EQ(info.m_uBestLap, c.previous == 0 || c.lap < c.previous ? c.lap : c.previous);
    }
}

TEST_F(RacerInfoTest, ATutorialStaysOnItsFirstLap)
{
    UseMission().scoreType = kScoreType_Tutorial;
    SetUpRace(kGameType_Mission, 1, 3);
    CrossStart(0, 10);
    const uint32_t frame = DriveLap(0, 10);
    EXPECT_EQ(Info(0).m_uCurrentLap, 1u);
    EXPECT_EQ(Info(0).m_uNumLapsCompleted, 2u);
    EXPECT_EQ(Info(0).m_uTotalTimeForCompletedLaps, At(frame) - 2048);
}

TEST_F(RacerInfoTest, AMissionGateEndsALapAwayFromTheLine)
{
    SetUpRace(kGameType_Mission, 1, 3);
    RacerInfo& info = Info(0);
    info.ForceMissionLapUpdate(At(5));
    EXPECT_EQ(info.m_uNumLapsCompleted, 1u);
    EXPECT_EQ(info.m_uCurrentLap, 0u) << "the count rises after the accounting";
    info.ForceMissionLapUpdate(At(25));
    EXPECT_EQ(info.m_uCurrentLap, 1u);
    EXPECT_EQ(info.m_uTotalTimeForCompletedLaps, At(25));
    DeliverMessages();
    EXPECT_EQ(manager.racers[0].received,
              (std::vector<MsgID>{MSG_RACE_LAP_COMPLETED, MSG_LAP_COMPLETE, MSG_RACE_LAP_COMPLETED}));
}

// ---- time trial ---------------------------------------------------------------------

TEST_F(RacerInfoTest, ATimeTrialSplitsItsLapsAndShiftsItsLapList)
{
    SetUpRace(kGameType_TimeTrial, 1, 3);
    RacerInfo& info = Info(0);
    EXPECT_EQ(info.m_uCheckpointTimes[0], 0u);
    EXPECT_EQ(info.m_uCheckpointTimes[1], kNoRaceTime);

    CrossStart(0, 10);
    EXPECT_EQ(info.m_uCurrentLap, 1u);
    EXPECT_EQ(info.m_uNumLapsCompleted, 0u);
    EXPECT_EQ(info.m_uTotalTimeForCompletedLaps, 0u) << "the timed laps run from the race's start";

    // Each checkpoint is reached half way through its step.
    const struct {
        uint32_t frame;
        float distance;
    } moves[] = {{20, 200.0f}, {30, 300.0f}, {40, 450.0f}, {50, 550.0f}, {60, 700.0f}, {70, 800.0f}, {80, 950.0f}};
    for (const auto& move : moves)
        StepRacer(0, move.distance, move.frame);
    EXPECT_EQ(info.m_uCheckpointTimes[0], At(30) - 2048);
    EXPECT_EQ(info.m_uCheckpointTimes[1], At(20) - 2048);
    EXPECT_EQ(info.m_uCheckpointTimes[2], At(20) - 2048);
    EXPECT_EQ(info.m_uCheckpointTimes[3], kNoRaceTime);
    EXPECT_EQ(info.m_uTimeAtLastCheckpoint, At(70));

    StepRacer(0, 50.0f, 90); // over the line half way through
    for (uint32_t split : info.m_uCheckpointTimes)
        EXPECT_EQ(split, kNoRaceTime) << "the line's own split is not kept";
    EXPECT_EQ(info.m_uTimeAtLastCheckpoint, 0u);
    EXPECT_EQ(info.m_uNumLapsCompleted, 1u);
    EXPECT_EQ(info.m_uCurrentLap, 1u);
    EXPECT_EQ(info.m_uLastLapTime, At(90) - 2048);
    EXPECT_EQ(info.m_uTotalTimeForCompletedLaps, At(90) - 2048);
    EXPECT_EQ(info.GetLapTime(1), 0u) << "the new lap runs";
    EXPECT_EQ(info.GetLapTime(2), At(90) - 2048) << "the lap just done";
    EXPECT_EQ(info.GetCurrentLap_ForDisplay(), 2u);

    for (const auto& move : moves)
        StepRacer(0, move.distance, move.frame + 80);
    StepRacer(0, 50.0f, 170);
    EXPECT_EQ(info.m_uLastLapTime, At(80));
    EXPECT_EQ(info.GetLapTime(2), At(80)) << "the latest lap first";
    EXPECT_EQ(info.GetLapTime(3), At(90) - 2048);
    EXPECT_EQ(info.m_uNumLapsCompleted, 2u);
    EXPECT_FALSE(info.IsMyRaceComplete());

    info.m_uNumLapsCompleted = 3;
    EXPECT_TRUE(info.IsMyRaceComplete());
    EXPECT_EQ(info.GetCurrentLap_ForDisplay(), 3u) << "a finished trial shows its last lap";

    // The lap shown never passes the trial's laps, nor 99.
    const struct {
        int32_t laps;
        uint32_t done, shown;
    } shown[] = {{1, 0, 1}, {1, 1, 1}, {3, 120, 3}, {99, 98, 99}, {99, 120, 99}};
    for (const auto& c : shown) {
        SetUpRace(kGameType_TimeTrial, 1, c.laps);
        Info(0).m_uNumLapsCompleted = c.done;
        EXPECT_EQ(Info(0).GetCurrentLap_ForDisplay(), c.shown) << c.laps << " laps, " << c.done << " done";
    }
}

TEST_F(RacerInfoTest, AGhostCountsNoTimeTrialLaps)
{
    SetUpRace(kGameType_TimeTrial, 1, 3);
    manager.racers[0].ghost = true;
    CrossStart(0, 10);
    DriveLap(0, 10);
    EXPECT_EQ(Info(0).m_uNumLapsCompleted, 0u);
    EXPECT_EQ(Info(0).m_uLastLapTime, At(60) - 2048) << "timed all the same";
    DeliverMessages();
    for (MsgID message : manager.racers[0].received)
        EXPECT_NE(message, MSG_LAP_COMPLETE);
}

// In a network race a racer's result may come from its owner's console or
// the host before this console sees it cross the line: the result stands.
TEST_F(RacerInfoTest, AResultSentFromAnotherConsoleIsNotTimedAgainAtTheLine)
{
    for (const bool arbitrated : {false, true}) {
        SCOPED_TRACE(arbitrated);
        SetUpRace(kGameType_Race, 1, 1);
        CrossStart(0, 10);
        RacerInfo& info = Info(0);
        info.m_uTotalTimeForCompletedLaps = 12345;
        (arbitrated ? manager.racers[0].arbitrated : manager.racers[0].resultsReceived) = true;
        DriveLap(0, 10);
        EXPECT_EQ(info.m_uTotalTimeForCompletedLaps, 12345u);
        manager.racers[0].arbitrated = manager.racers[0].resultsReceived = false;
    }
}

// ---- where laps are not counted --------------------------------------------------------

TEST_F(RacerInfoTest, AnArenaOrACircuitWithoutCheckpointsCountsNoLap)
{
    for (bool arena : {true, false}) {
        SCOPED_TRACE(arena ? "arena" : "no checkpoints");
        Circuit::ms_bIsArena = arena;
        m_circuit.m_uNumCheckpoints = arena ? 4 : 0;
        SetUpRace(kGameType_Race, 1, 3);
        CrossStart(0, 10);
        uint32_t frame = 10;
        for (int lap = 0; lap < 3; ++lap)
            frame = DriveLap(0, frame);
        EXPECT_EQ(Info(0).m_uCurrentLap, 0u);
        EXPECT_EQ(Info(0).m_uNumLapsCompleted, 0u);
        EXPECT_EQ(manager.racers[0].lastTrackDist, 20.0f) << "the step still keeps the distance";
        DeliverMessages();
        EXPECT_TRUE(manager.racers[0].received.empty());
        Circuit::ms_bIsArena = false;
        m_circuit.m_uNumCheckpoints = 4;
    }
}

// ---- distance and completion ---------------------------------------------------------------

TEST_F(RacerInfoTest, TheRaceDistanceRunsFromTheLine)
{
    SetUpRace(kGameType_Race, 1, 3);
    RacerInfo& info = Info(0);
    manager.racers[0].trackDist = 990.0f;
    EXPECT_FLOAT_EQ(info.GetCurrentTrackDistance(), -10.0f) << "behind the line before the start";
    CrossStart(0, 10);
    EXPECT_FLOAT_EQ(info.GetCurrentTrackDistance(), 20.0f);
    DriveLap(0, 10);
    EXPECT_FLOAT_EQ(info.GetCurrentTrackDistance(), 1020.0f);
    info.m_fInitialTrackDistance = -10.0f;
    EXPECT_FLOAT_EQ(info.GetCurrentRelativeTrackDistance(), 1030.0f);

    // A track distance far below the line wraps onto the lap at once.
    manager.racers[0].trackDist = -1.0e30f;
    const float far = info.GetCurrentTrackDistance();
    EXPECT_GE(far, 1000.0f);
    EXPECT_LE(far, 2000.0f);

    // In a time trial the laps done count from the first crossing.
    SetUpRace(kGameType_TimeTrial, 1, 3);
    manager.racers[0].trackDist = 990.0f;
    EXPECT_FLOAT_EQ(Info(0).GetCurrentTrackDistance(), -10.0f);
    CrossStart(0, 10);
    EXPECT_FLOAT_EQ(Info(0).GetCurrentTrackDistance(), 20.0f);

    Viff::NavData::Navigation::s_pNavigation = nullptr;
    EXPECT_EQ(Info(0).GetCurrentTrackDistance(), 0.0f);
}

TEST_F(RacerInfoTest, WhenARacersRaceIsComplete)
{
    // A mission: eliminated, in the finishing order, or every lap done.
    SetUpRace(kGameType_Mission, 2, 3);
    EXPECT_FALSE(Info(0).IsMyRaceComplete());
    manager.racers[0].controlState = STATE_Control_Mission_Eliminated;
    EXPECT_TRUE(Info(0).IsMyRaceComplete());
    RaceHandler::AddFinisher(1, eFinish_Failed);
    EXPECT_TRUE(Info(1).IsMyRaceComplete());
    SetUpRace(kGameType_Mission, 1, 3);
    Info(0).m_uNumLapsCompleted = 4;
    EXPECT_TRUE(Info(0).IsMyRaceComplete());

    // A network race: a remote racer once its console's results have come,
    // a local one by its laps.
    SetUpRace(kGameType_NetworkRace, 2, 3);
    manager.racers[0].remote = true;
    Info(0).m_uCurrentLap = 4;
    EXPECT_FALSE(Info(0).IsMyRaceComplete());
    manager.racers[0].resultsReceived = true;
    EXPECT_FALSE(Info(0).IsMyRaceComplete());
    RaceHandler::PokeFinisherData(0, 0, eFinish_Complete);
    EXPECT_FALSE(Info(0).IsMyRaceComplete()) << "a poke does not add a finisher";
    RaceHandler::AddFinisher(0, eFinish_Complete);
    EXPECT_TRUE(Info(0).IsMyRaceComplete());
    Info(1).m_uCurrentLap = 4;
    EXPECT_TRUE(Info(1).IsMyRaceComplete());

    // The viewers show lap 1.
    SetUpRace(kGameType_CarViewer, 1, 3);
    Info(0).m_uCurrentLap = 2;
    EXPECT_EQ(Info(0).GetCurrentLap_ForDisplay(), 1u);
}

} // namespace
