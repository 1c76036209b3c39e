#include <algorithm>
#include <cmath>
#include <vector>

#include "../racer/PursuitControl.h"
#include "RaceManagerHarbour.h"
#include "RecordingState.h"
#include "framework/GameTime.h"
#include "race/BKTHost.h"
#include "race/RacerInfo.h"
#include "racer/AnimStateChanged.h"
#include "racer/RacerControlBase.h"
#include "track/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr int kStepsPerSecond = 50;

// What a run leaves to compare.
struct RunRecord {
    std::vector<KoVector3> end;
    std::vector<float> travelled;
    std::vector<uint32_t> laps;
    std::vector<uint32_t> positions;
    bool initialisedThroughout = true;
};

class RaceManagerRun : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        m_host.Initialise();
    }
    // The race states are not built: the racing state's stand-in steps the
    // race clock, the racers' lap records and the running order.
    void StartRacing()
    {
        RaceHandler::SetInitialRaceState(static_cast<uint8_t>(manager->GetNumActiveRacers()));
        manager->ActivateRacers();
        RaceHandler::SetReadyToStart(true);
        RaceHandler::SetTo(STATE_Racing);
        RaceHandler::SetIsRacing(true);
        for (uint32_t id = 0; id < manager->GetNumActiveRacers(); ++id) {
            // The driver's animation leaving the race idle starts the engine.
            AnimStateChanged moving;
            moving.m_uFlags = AnimStateChanged::kEnded;
            moving.m_uFromState = Racer::kStateRaceIdle;
            moving.m_uToState = Racer::kStateMovement;
            manager->GetRacer(id)->AnimStateChange(&moving);
        }
    }
    // The application's logic step, `seconds` of game time.
    RunRecord Run(float seconds)
    {
        RunRecord run;
        std::vector<KoVector3> start;
        for (uint32_t id = 0; id < kRacers; ++id)
            start.push_back(manager->GetRacer(id)->m_vPosition);
        for (int step = 0; step < static_cast<int>(seconds * kStepsPerSecond); ++step) {
            ++GameTime::ms_uiFrameCount;
            ++GameTime::ms_uiLogicFrameCount;
            MessageManager::Update();
            manager->UpdateRaceState();
            manager->UpdateLogic();
            m_host.Update();
            manager->DoPhysicsUpdate();
            manager->PostPhysicsUpdate();
            run.initialisedThroughout = run.initialisedThroughout && manager->IsRaceInitialised();
        }
        for (uint32_t id = 0; id < kRacers; ++id) {
            const Racer& racer = *manager->GetRacer(id);
            run.end.push_back(racer.m_vPosition);
            run.travelled.push_back((racer.m_vPosition - start[id]).GetLength().v);
            const RacerInfo* info = RaceHandler::GetRacerInfo(id);
            run.laps.push_back(info != nullptr ? info->m_uCurrentLap : 99u);
            run.positions.push_back(RaceHandler::GetCurrentPosition(id));
        }
        return run;
    }
    // A race on a new manager, as a new run of the game has, or on the
    // manager the last race left, as a restart or an online rematch has.
    RunRecord RaceOnce(float seconds, bool newManager)
    {
        RecordingStates states({STATE_Racing});
        RecordingState::s_actions["update Racing"] = [](StateBase&) {
            RaceHandler::UpdateTimer();
            RaceHandler::UpdateRacerInfos();
            RaceHandler::UpdateCurrentPositions();
        };
        if (newManager) {
            manager.reset();
            manager = std::make_unique<RaceManager>();
            manager->Initialise();
        }
        GameTime::ms_uiFrameCount = 0;
        GameTime::ms_uiLogicFrameCount = 0;
        Describe(kGameType_Race);
        Place();
        StartRacing();
        RunRecord run = Run(seconds);
        manager->CleanupRace(false);
        return run;
    }

    BKTHost m_host;
};

// Eight racers with the game's controllers, which have no driving states
// yet: ten seconds of the logic step leave each resting on the road on its
// grid marker, the race initialised throughout, and a second run comes out
// the same to the bit.
TEST_F(RaceManagerRun, TenSecondsOnTheGridSettleEveryRacerOnItsMarker)
{
    std::vector<KoVector3> first;
    for (int race = 0; race < 2; ++race) {
        SCOPED_TRACE(race);
        RecordingStates states({STATE_Racing});
        Describe(kGameType_Race);
        Place();
        std::vector<KoVector3> grid;
        std::vector<float> wheel;
        for (uint32_t id = 0; id < kRacers; ++id) {
            grid.push_back(manager->GetRacer(id)->m_vStartingPosition);
            wheel.push_back(manager->GetRacer(id)->GetRacerSetup()->m_VehicleParams.fWheelRadius[0].v);
        }
        StartRacing();
        const RunRecord run = Run(10.0f);
        EXPECT_TRUE(run.initialisedThroughout);
        for (uint32_t id = 0; id < kRacers; ++id) {
            const Racer& racer = *manager->GetRacer(id);
            KoVector3 offset = run.end[id] - grid[id];
            EXPECT_LT(std::hypot(offset.x, offset.z), 0.5f) << id << " stays on its marker";
            EXPECT_LT(std::fabs(offset.y), wheel[id]) << id << " rests on the road";
            EXPECT_EQ(racer.m_pVehicle->m_uNumWheelsOnGround, 4u) << id;
        }
        if (race == 0)
            first = run.end;
        else
            EXPECT_EQ(run.end, first) << "the same race, the same places";
        manager->CleanupRace(false);
    }
}

// Driven racers leave the grid: the race handler counts each one's start
// across the line as lap 1, ranks the eight, and a second race on the same
// manager ends as the first did, to the bit (machines racing online in
// lock-step restart on the manager they have).
TEST_F(RaceManagerRun, DrivenRacersCrossTheLineAndAreRanked)
{
    RacerControlBase::SetCreator(PursuitControl::Create);
    const RunRecord a = RaceOnce(10.0f, true);
    const RunRecord b = RaceOnce(10.0f, false);
    EXPECT_TRUE(a.initialisedThroughout);
    for (uint32_t id = 0; id < kRacers; ++id) {
        EXPECT_GT(a.travelled[id], 40.0f) << id << " drove off";
        EXPECT_EQ(a.laps[id], 1u) << id << " started its first lap";
    }
    std::vector<uint32_t> places = a.positions;
    std::sort(places.begin(), places.end());
    for (uint32_t i = 0; i < kRacers; ++i)
        EXPECT_EQ(places[i], i) << "every place taken once";
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.positions, b.positions);
}

} // namespace
