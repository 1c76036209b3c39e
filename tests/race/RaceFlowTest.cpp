#include <gtest/gtest.h>

#include <vector>

#include "RaceFixture.h"

namespace {

class RaceFlowTest : public RaceTest {
protected:
    // One logic step of a race in its racing state: the clock, the racers'
    // records, the running order, the end of the race.
    static void RaceStep()
    {
        RaceHandler::UpdateTimer();
        RaceHandler::UpdateRacerInfos();
        RaceHandler::UpdateCurrentPositions();
        RaceHandler::UpdateRaceCompleteStatus();
    }
};

// Three computer racers drive three laps at steady speeds from behind the
// line. The race clock reads k at step k, when a racer stands at
// start + speed × (k − 1); it reaches the line's n-th crossing, 1000 × n m
// on, at frame 1 + (1000 × n − start) / speed, and its race time is that
// frame × 4096 (every crossing here falls on a quarter of a step):
//   racer 0: start 984 (16 m behind), 32 m a step: crossings 1.5, 32.75,
//            64, 95.25; laps 31.25 frames; total 95.25 frames
//   racer 1: start 987.5, 25 m a step: 1.5, 41.5, 81.5, 121.5; laps 40
//   racer 2: start 980, 40 m a step: 1.5, 26.5, 51.5, 76.5; laps 25
TEST_F(RaceFlowTest, ThreeRacersLapTheCircuitAndFinishInOrderOfTheirTimes)
{
    const float starts[3] = {984.0f, 987.5f, 980.0f};
    const float speeds[3] = {32.0f, 25.0f, 40.0f};
    const double totals[3] = {95.25, 121.5, 76.5}; // frames
    SetUpRace(kGameType_Race, 3, 3);
    for (uint32_t id = 0; id < 3; ++id)
        manager.racers[id].trackDist = manager.racers[id].lastTrackDist = starts[id];

    uint32_t step = 0;
    uint32_t endedAt = 0;
    std::vector<uint32_t> finishedAt(3, 0);
    while (step < 200 && RaceHandler::GetGameResult() == eResult_None) {
        ++step;
        RaceStep();
        if (step == 1) {
            EXPECT_EQ(RunningOrder(), (std::vector<uint32_t>{1, 0, 2})) << "racer 1 waits nearest the line";
        }
        if (step == 50) {
            EXPECT_EQ(RunningOrder(), (std::vector<uint32_t>{2, 0, 1}));
        }
        for (uint32_t id = 0; id < 3; ++id) {
            if (finishedAt[id] == 0 && RaceHandler::GetIsFinished(manager.Handle(id)))
                finishedAt[id] = step;
            manager.racers[id].Drive(speeds[id], kLap);
        }
        if (RaceHandler::GetGameResult() != eResult_None)
            endedAt = step;
    }
    // Each finishes at the step after its last crossing; the race ends
    // with the last of them.
    EXPECT_EQ(finishedAt, (std::vector<uint32_t>{96, 122, 77}));
    EXPECT_EQ(endedAt, 122u);
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{2, 0, 1}));

    for (uint32_t id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        const RacerInfo& info = Info(id);
        EXPECT_EQ(info.m_uCurrentLap, 4u);
        EXPECT_TRUE(info.IsMyRaceComplete());
        EXPECT_EQ(info.m_uTotalTimeForCompletedLaps, static_cast<uint32_t>(totals[id] * kRaceTimeScale));
        const uint32_t lap = static_cast<uint32_t>(kLap / speeds[id] * kRaceTimeScale);
        for (uint32_t n = 1; n <= 3; ++n)
            EXPECT_EQ(info.GetLapTime(n), lap) << "lap " << n;
        EXPECT_EQ(info.m_uBestLap, lap);
    }

    RaceHandler::SortFinalPositions();
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{2, 0, 1}));
    for (uint32_t place = 1; place < 3; ++place)
        EXPECT_LT(Info(RaceHandler::GetFinisherId(place - 1)).m_uTotalTimeForCompletedLaps,
                  Info(RaceHandler::GetFinisherId(place)).m_uTotalTimeForCompletedLaps);
    EXPECT_EQ(Info(2).m_uCurrentPosition, 0u);
    EXPECT_EQ(Info(0).m_uCurrentPosition, 1u);
    EXPECT_EQ(Info(1).m_uCurrentPosition, 2u);
    EXPECT_EQ(RaceHandler::GetWinner(), 2);
    EXPECT_EQ(RaceHandler::GetFinalPositionPoints(2), 5u);
    EXPECT_EQ(RaceHandler::GetFinalPositionPoints(0), 3u);
    EXPECT_EQ(RaceHandler::GetFinalPositionPoints(1), 1u);
}

// Two racers over the finish line in one step: the one ahead when the step
// ends is entered first, but the other got there first, and the final
// order goes by time.
TEST_F(RaceFlowTest, APhotoFinishIsDecidedByTheTimes)
{
    SetUpRace(kGameType_Race, 2, 1);
    // Distances step by step; the last step crosses the line, racer 0 a
    // third of the way through it (999 to 2), racer 1 half way (996 to 4).
    const float route[2][7] = {{990.0f, 20.0f, 300.0f, 600.0f, 900.0f, 999.0f, 2.0f},
                               {985.0f, 15.0f, 300.0f, 600.0f, 900.0f, 996.0f, 4.0f}};
    for (uint32_t id = 0; id < 2; ++id)
        manager.racers[id].lastTrackDist = route[id][0];
    for (uint32_t step = 0; step < 7; ++step) {
        for (uint32_t id = 0; id < 2; ++id)
            manager.racers[id].trackDist = route[id][step];
        RaceStep();
    }
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(RaceHandler::GetGameResult(), eResult_MissionComplete);
    EXPECT_EQ(Info(0).m_uTotalTimeForCompletedLaps, 7 * kRaceTimeScale - 2730); // 2/3 of a step before the end
    EXPECT_EQ(Info(1).m_uTotalTimeForCompletedLaps, 7 * kRaceTimeScale - 2048);
    RaceHandler::SortFinalPositions();
    EXPECT_EQ(FinishingOrder(), (std::vector<uint32_t>{0, 1}));
}

} // namespace
