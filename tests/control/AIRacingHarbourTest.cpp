#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "../collision/CollisionTestCache.h"
#include "../framework/GameTimeScope.h"
#include "SetupTestTables.h"
#include "../racer/SampleDiscStart.h"
#include "TestPaths.h"
#include "collision/body/BKTPhysics.h"
#include "collision/world/EmCollisionWorld.h"
#include "collision/body/SurfaceType.h"
#include "collision/body/SurfaceTypesParser.h"
#include "control/ai/AIProfileManager.h"
#include "control/ai/AIRacing_PackManager.h"
#include "control/Control.h"
#include "control/ControlGameServices.h"
#include "control/states/ControlStates.h"
#include "control/ai/State_Control_AIRacing.h"
#include "control/states/State_Control_TrappedRecovery.h"
#include "engine/forest/KoForestLibrary.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "racer/anim/AnimStateChanged.h"
#include "racer/Racer.h"
#include "racer/services/RacerGameServices.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/TrackGameServices.h"
#include "track/triggers/TriggerManager.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "scripthost/setup/VMSetupManager.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/circuit/TrackChunkHandlers.h"
#include "vehicle/Vehicle.h"

namespace {

using Viff::NavData::Navigation;
using Viff::NavData::NavTrackMarker;

constexpr uint32_t kRacers = 8;
constexpr int kLaps = 3;
constexpr int kStepsPerSecond = 50;

// The race as the racers and their drivers see it: each racer's race
// distance counts its laps from the start line, which the grid is behind.
class HarbourRaceServices : public RacerRaceServices, public ControlGameServices {
public:
    // RacerRaceServices
    Racer* GetRacer(uint32_t index) const override { return index < racers.size() ? racers[index] : nullptr; }
    uint32_t GetNumActiveRacers() const override { return static_cast<uint32_t>(racers.size()); }
    int32_t GetGameType() const override { return 1; }
    bool IsRacing() const override { return true; }
    float GetRaceDist(uint32_t id) const override { return RaceDist(id); }

    // ControlGameServices
    StateID GetCurrentRaceState() const override { return STATE_Racing; }
    float GetTotalRaceLength() const override { return lap * kLaps; }
    float GetCurrentTrackDistance(uint32_t id) const override { return RaceDist(id); }
    Circuit* GetCircuit() const override { return circuit; }
    Racer* GetLead(ControlType_t type, float* distance) const override { return Extreme(type, distance, true); }
    Racer* GetLast(ControlType_t type, float* distance) const override { return Extreme(type, distance, false); }

    float RaceDist(uint32_t id) const
    {
        return id < racers.size() ? static_cast<float>(crossings[id] - 1) * lap + racers[id]->GetTrackDist() : 0.0f;
    }
    Racer* Extreme(ControlType_t type, float* distance, bool lead) const
    {
        Racer* best = nullptr;
        float bestDist = 0.0f;
        for (Racer* r : racers) {
            if (r->GetControlType() != type)
                continue;
            const float d = RaceDist(r->m_uRacerID);
            if (best == nullptr || (lead ? d > bestDist : d < bestDist)) {
                best = r;
                bestDist = d;
            }
        }
        if (distance != nullptr)
            *distance = bestDist;
        return best;
    }

    std::vector<Racer*> racers;
    std::array<int, kRacers> crossings{};
    Circuit* circuit = nullptr;
    float lap = 0.0f;
};

// The track's trigger planes, as the race keeps them: the water and the
// plane round the level put a racer that falls in back on the road.
class HarbourTriggers : public TrackGameServices {
public:
    TriggerManager* GetTriggerManager() override { return &triggers; }
    TriggerManager triggers;
};

// What a race leaves to compare.
struct AIRaceRecord {
    std::array<std::vector<int>, kRacers> lapSteps; // the step of each forward start-line crossing
    std::array<int, kRacers> backwards{};
    std::array<int, kRacers> longestOffCorridor{}; // steps in a row off the racing-line corridor
    std::array<std::set<StateID>, kRacers> states; // every state on top of each controller
    // Each drift of a racer's vehicle: where it began and ended (track
    // distances, the end -1 while it still drifts), and how many steps it
    // slid on the ground past the end of the marked turn it began in.
    struct Drift {
        float start = 0.0f;
        float end = -1.0f;
        int stepsPastTurn = 0;
    };
    std::array<std::vector<Drift>, kRacers> drifts;
    // The track distances of each turn's drift marker and cancel marker.
    std::vector<std::pair<float, float>> driftTurns;
    std::array<bool, kRacers> heldDrift{}; // the driver held a drift it asked for
    std::array<int, kRacers> trappedAttempts{}; // the most attempts of one trapped recovery
    float lap = 0.0f;
    // How far along the lap `to` lies from `from`.
    float Along(float from, float to) const { return to >= from ? to - from : to - from + lap; }
    // The marked turn whose drift and cancel markers hold `dist`.
    auto FindDriftTurn(float dist) const
    {
        return std::find_if(driftTurns.begin(), driftTurns.end(),
                            [&](const auto& t) { return Along(t.first, dist) <= Along(t.first, t.second); });
    }
    int packOutOfOrder = 0;                        // steps whose pack list did not follow race distance
    int packSize = 0;
};

// The sample disc as the build makes it, with its AI profiles, the harbour
// and its circuit, and the racers' models.
class AIRacingHarbour : public CollisionTest {
protected:
    void SetUp() override
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        SetupManager::StartupHooks hooks;
        hooks.aiProfilesLoaded = [](ExcelData& table) { AIProfileManager::Init(table); };
        ASSERT_NO_FATAL_FAILURE(StartOnSampleDisc(hooks));
        ResourceManager& rm = *ResourceManager::s_pResourceManager;
        for (const char* file : kFiles) {
            rm.LoadViffResource(file);
            ASSERT_NE(rm.GetResource(file, 0), nullptr) << file;
        }
        m_track = SetupManager::FindTrackSetup(Hash("harbour_easy"));
        ASSERT_NE(m_track, nullptr);
        m_setups[0] = SetupManager::FindRacerSetup(Hash("blaze"));
        m_setups[1] = SetupManager::FindRacerSetup(Hash("marla"));
        ASSERT_NE(m_setups[0], nullptr);
        ASSERT_NE(m_setups[1], nullptr);
        m_style = AIProfileManager::Find(AIProfileManager::ms_pGameStyles, Hash("GS_Easy"));
        ASSERT_NE(m_style, nullptr);
        MessageManager::Init();
        InstallRacerGameServices();
        InstallControlCreator();
        RegisterControlStates();
        RacerRaceServices::Set(&m_race);
        ControlGameServices::Set(&m_race);
        TrackGameServices::Set(&m_triggers);
    }
    void TearDown() override
    {
        TrackGameServices::Set(nullptr);
        ControlGameServices::Set(nullptr);
        RacerRaceServices::Set(nullptr);
        StateBase::SetCreator(STATE_Control_AIRacing, nullptr);
        RemoveControlCreator();
        RemoveRacerGameServices();
        MessageManager::Shutdown();
        AIRacing_PackManager::Clear();
        AIRacing_PackManager::SetGameStyle(nullptr);
        Navigation::SetNavigation(nullptr);
        AIProfileManager::Clear();
        if (ResourceManager::s_pResourceManager != nullptr)
            for (const char* file : kFiles)
                ResourceManager::s_pResourceManager->UnloadResource(file);
        SetupManager::Destroy();
        ResourceManager::Destroy();
        ResetSurfaceTypes();
        SetForestHooks({});
        VISetPostRetraceCallback(nullptr);
        g_activeTTYOutputTypes = m_savedTTY;
    }

    // Eight computer racers, Blaze and Marla by turns, from grid places 1 to
    // 8 in the AI racing state, the lights going at the first step; the race
    // manager's step (the pack first) until each has done `laps` laps or two
    // minutes a lap have gone.
    AIRaceRecord Race(int laps, uint32_t seed)
    {
        RandGame.initRandMT(seed);
        GameTimeScope time;
        EmCollisionWorld world;
        g_pCollisionWorld = &world;
        AIRaceRecord run;
        {
            auto circuit = std::make_unique<Circuit>();
            circuit->Configure(m_track);
            circuit->Setup(false);
            EXPECT_TRUE(circuit->IsSetupValid());
            const Navigation& nav = *Navigation::s_pNavigation;
            m_race.circuit = circuit.get();
            m_race.lap = nav.m_fTotalTrackDist;
            m_race.crossings.fill(0);
            run.lap = m_race.lap;
            for (uint32_t i = 0; i < nav.m_uiTrackMarkers; ++i) {
                const NavTrackMarker& marker = nav.m_aTrackMarkers.get()[i];
                if (marker.m_eType == NavTrackMarker::DRIFT)
                    run.driftTurns.emplace_back(marker.m_pWaypoint->m_fTrackDist, 0.0f);
                else if (marker.m_eType == NavTrackMarker::DRIFT_CANCEL && !run.driftTurns.empty())
                    run.driftTurns.back().second = marker.m_pWaypoint->m_fTrackDist;
            }
            AIRacing_PackManager::Clear();
            AIRacing_PackManager::SetGameStyle(m_style);
            std::vector<std::unique_ptr<Racer>> racers;
            for (uint32_t i = 0; i < kRacers; ++i) {
                auto* racer = new Racer;
                racers.emplace_back(racer);
                racer->m_uRacerID = i;
                racer->m_iStartingGridPosition = static_cast<uint8_t>(i);
                racer->Configure(m_setups[i % 2], STATE_Control_AIRacing, 0xFFFFFFFFu, i, STATE_Control_AIRacing, 0);
                const NavTrackMarker* grid = nav.FindGridPosition(static_cast<int>(i) + 1);
                EXPECT_NE(grid, nullptr);
                KoVector3 pos = grid->m_vPos.Get(), dir = grid->m_vDir.Get(), up = grid->m_vUp.Get();
                if (m_place)
                    m_place(i, pos, dir, up);
                KoQuaternion rotation;
                rotation.SetTo(KoMatrix33(up.CrossProduct(dir), up, dir));
                racer->SetStartingPos(pos, rotation);
                racer->Setup(false);
                if (m_prepare)
                    m_prepare(*racer);
                // Where the countdown's physics steps would have pointed it.
                racer->m_vTravelDirection = dir;
                racer->m_eState = RacerBody::kRacer_Active;
                racer->SetControlState(RacerBody::kControls_Race);
                AnimStateChanged moving;
                moving.m_uFlags = AnimStateChanged::kEnded;
                moving.m_uFromState = Racer::kStateRaceIdle;
                moving.m_uToState = Racer::kStateMovement;
                racer->AnimStateChange(&moving);
                m_race.racers.push_back(racer);
            }
            std::array<uint32_t, kRacers> checkpoint;
            checkpoint.fill(circuit->m_uNumCheckpoints); // not placed yet
            std::array<int, kRacers> offCorridor{};
            const int32_t volumes[1] = {-1};
            for (int step = 0; step < laps * 120 * kStepsPerSecond; ++step) {
                ++GameTime::ms_uiFrameCount;
                ++GameTime::ms_uiLogicFrameCount;
                MessageManager::Update();
                AIRacing_PackManager::OnUpdate();
                run.packOutOfOrder += !PackFollowsRaceDistance();
                for (auto& r : racers) {
                    r->Think();
                    Control& control = static_cast<Control&>(*r->m_pControl);
                    run.states[r->m_uRacerID].insert(control.GetCurrentStateID());
                    if (control.GetCurrentStateID() == STATE_Control_TrappedRecovery)
                        run.trappedAttempts[r->m_uRacerID] = std::max(
                            run.trappedAttempts[r->m_uRacerID],
                            static_cast<const State_Control_TrappedRecovery*>(control.m_StateMachine.m_pStack)
                                ->m_iAttemptCount);
                    if (const StateBase* driver = control.m_StateMachine.FindState(STATE_Control_AIRacing))
                        run.heldDrift[r->m_uRacerID] |=
                            static_cast<const State_Control_AIRacing*>(driver)->m_eControlMode ==
                            State_Control_AIRacing::DRIFTING_HOLD;
                }
                if (step == 0)
                    for (auto& r : racers)
                        StartLights(*r);
                circuit->UpdateLogicAlways();
                for (auto& r : racers) {
                    r->UpdateLogicWhenVisible();
                    r->UpdateLogicAlways();
                }
                circuit->DoPhysicsUpdate();
                for (auto& r : racers)
                    r->DoPhysicsUpdate();
                world.Update();
                BKTPhysics::SolveConstraints(&world.GetResults());
                circuit->PostPhysicsUpdate(1, volumes);
                for (auto& r : racers) {
                    r->PostPhysicsUpdate(1, volumes);
                    r->CheckVisibility(1, volumes);
                }

                bool done = true;
                for (uint32_t i = 0; i < kRacers; ++i) {
                    Racer& r = *racers[i];
                    const int32_t crossed = circuit->CalcCurrentCheckpoint(r.GetTrackDist(), checkpoint[i]);
                    if (crossed > 0) {
                        ++m_race.crossings[i];
                        run.lapSteps[i].push_back(step);
                        // The race tells a racer it has finished as it completes its laps.
                        if (m_finishAfterLaps > 0 && m_race.crossings[i] == m_finishAfterLaps + 1)
                            MessageManager::Send(MSG_RACE_COMPLETED, nullptr, &static_cast<Control&>(*r.m_pControl), 0, 0);
                    }
                    run.backwards[i] += crossed < 0;
                    const bool drifting = r.m_pVehicle->m_eDriftState != kNoDrift;
                    auto& drifts = run.drifts[i];
                    if (drifting && (drifts.empty() || drifts.back().end >= 0.0f))
                        drifts.push_back({r.GetTrackDist()});
                    else if (!drifting && !drifts.empty() && drifts.back().end < 0.0f)
                        drifts.back().end = r.GetTrackDist();
                    if (drifting && !r.IsAirborne()) {
                        const auto turn = run.FindDriftTurn(drifts.back().start);
                        if (turn != run.driftTurns.end() &&
                            run.Along(turn->first, r.GetTrackDist()) > run.Along(turn->first, turn->second))
                            ++drifts.back().stepsPastTurn;
                    }
                    const float across = r.GetRacingLineTracker()->m_locationCurrent.m_fAcrossSeg;
                    offCorridor[i] = across < -0.1f || across > 1.1f ? offCorridor[i] + 1 : 0;
                    run.longestOffCorridor[i] = std::max(run.longestOffCorridor[i], offCorridor[i]);
                    done = done && m_race.crossings[i] > laps;
                }
                if (done)
                    break;
            }
            run.packSize = AIRacing_PackManager::ms_iRacers;
            m_race.racers.clear();
            racers.clear();
            m_race.circuit = nullptr;
            circuit->Cleanup(false);
        }
        g_pCollisionWorld = nullptr;
        return run;
    }

    // The grid state's call when the lights go.
    static void StartLights(Racer& racer)
    {
        auto& control = static_cast<Control&>(*racer.m_pControl);
        ASSERT_NE(control.m_StateMachine.m_pStack, nullptr);
        StateBase* driver = control.m_StateMachine.FindState(STATE_Control_AIRacing);
        ASSERT_NE(driver, nullptr);
        static_cast<State_Control_AIRacing*>(driver)->SetStartingControlOverrides();
    }

    bool PackFollowsRaceDistance() const
    {
        for (int i = 1; i < AIRacing_PackManager::ms_iRacers; ++i)
            if (m_race.RaceDist(AIRacing_PackManager::ms_aPackMembers[i - 1].m_pRacer->m_uRacerID) <
                m_race.RaceDist(AIRacing_PackManager::ms_aPackMembers[i].m_pRacer->m_uRacerID))
                return false;
        return true;
    }

    // Moves a racer's grid place (position, direction) before the race.
    std::function<void(uint32_t, KoVector3&, KoVector3&, KoVector3&)> m_place;
    // Racers are told they have finished after this many laps (0: never).
    int m_finishAfterLaps = 0;
    // Changes a racer once it is set up.
    std::function<void(Racer&)> m_prepare;
    static constexpr const char* kFiles[] = {"Tracks/harbour.zif", "Racers/blaze.vif", "Racers/marla.vif"};
    TrackSetup* m_track = nullptr;
    RacerSetup* m_setups[2] = {};
    AIProfile_GameStyle* m_style = nullptr;
    HarbourRaceServices m_race;
    HarbourTriggers m_triggers;
    uint32_t m_savedTTY = 0;
};

// Eight computer racers drive the harbour by its racing line: each laps it
// three times, forwards only, none off the corridor for more than a few
// seconds; the pack keeps its order by race distance; a second race from the
// same seed gives the same lap times.
TEST_F(AIRacingHarbour, EightComputerRacersLapThreeTimesTheSameWayTwice)
{
    const AIRaceRecord run = Race(kLaps, 5489u);
    EXPECT_EQ(run.packSize, static_cast<int>(kRacers));
    EXPECT_EQ(run.packOutOfOrder, 0);
    for (uint32_t i = 0; i < kRacers; ++i) {
        SCOPED_TRACE(testing::Message() << "racer " << i);
        EXPECT_EQ(run.lapSteps[i].size(), static_cast<size_t>(kLaps + 1));
        EXPECT_EQ(run.backwards[i], 0);
        EXPECT_LE(run.longestOffCorridor[i], 3 * kStepsPerSecond);
    }
    const AIRaceRecord again = Race(kLaps, 5489u);
    for (uint32_t i = 0; i < kRacers; ++i)
        EXPECT_EQ(again.lapSteps[i], run.lapSteps[i]) << "racer " << i;
}

// A racer put off the road beside its grid place and one facing backwards
// on its place come back through their recovery states and lap like the
// rest.
TEST_F(AIRacingHarbour, RacersOffTheRoadOrFacingBackwardsRecoverAndRace)
{
    constexpr uint32_t kOffRoad = 7, kBackwards = 6;
    constexpr float kSideways = 12.5f;
    m_place = [](uint32_t i, KoVector3& pos, KoVector3& dir, KoVector3&) {
        if (i == kOffRoad)
            pos += KoVector3(0.0f, 1.0f, 0.0f).CrossProduct(dir) * KoFloatInVec(kSideways);
        if (i == kBackwards)
            dir = -dir;
    };
    const AIRaceRecord run = Race(1, 5489u);
    EXPECT_TRUE(run.states[kOffRoad].count(STATE_Control_AIOffTrack));
    EXPECT_TRUE(run.states[kBackwards].count(STATE_Control_AIWrongWay));
    for (uint32_t i : {kOffRoad, kBackwards}) {
        SCOPED_TRACE(testing::Message() << "racer " << i);
        EXPECT_GE(run.lapSteps[i].size(), 2u) << "no lap";
        EXPECT_EQ(run.backwards[i], 0);
        EXPECT_LE(run.longestOffCorridor[i], 5 * kStepsPerSecond);
    }
}

// Racers told they have finished after a lap drive on in the finish state
// and lap again.
TEST_F(AIRacingHarbour, FinishedRacersDriveOnInTheFinishState)
{
    m_finishAfterLaps = 1;
    const AIRaceRecord run = Race(2, 5489u);
    for (uint32_t i = 0; i < kRacers; ++i) {
        SCOPED_TRACE(testing::Message() << "racer " << i);
        EXPECT_TRUE(run.states[i].count(STATE_Control_AIRacing_Finish));
        EXPECT_EQ(run.lapSteps[i].size(), 3u);
        EXPECT_EQ(run.backwards[i], 0);
    }
}

// A racer nose first against the quay wall beside its grid place, its
// drive cut (it can still brake and back away), gets no further along the
// track: it makes its three attempts and is respotted onto the road.
TEST_F(AIRacingHarbour, ARacerStuckAgainstTheQuayWallIsRespotted)
{
    constexpr uint32_t kStuck = 7;
    m_place = [](uint32_t i, KoVector3& pos, KoVector3& dir, KoVector3&) {
        if (i != kStuck)
            return;
        const KoVector3 side = KoVector3(0.0f, 1.0f, 0.0f).CrossProduct(dir);
        pos += side * KoFloatInVec(11.5f);
        dir = side;
    };
    m_prepare = [](Racer& racer) {
        if (racer.m_uRacerID == kStuck)
            racer.m_fRetardAcceleration = 0.0f;
    };
    const AIRaceRecord run = Race(1, 5489u);
    EXPECT_TRUE(run.states[kStuck].count(STATE_Control_TrappedRecovery));
    EXPECT_EQ(run.trappedAttempts[kStuck], 3);
    EXPECT_TRUE(run.states[kStuck].count(STATE_Control_Respot));
    EXPECT_LE(run.longestOffCorridor[kStuck], 20 * kStepsPerSecond) << "respotted onto the road";
}

// The AI drifts where the harbour marks its end turns: its vehicles start
// drifting between a turn's drift marker and its cancel marker, and every
// drift is over soon after the turn straightens.
TEST_F(AIRacingHarbour, TheAIDriftsThroughTheMarkedTurns)
{
    const AIRaceRecord run = Race(1, 5489u);
    ASSERT_EQ(run.driftTurns.size(), 2u);
    // A slide dies down within two seconds of the turn's end, however fast
    // the kart leaves it (a mini-boost out of the drift doubles its speed).
    constexpr int kSettleSteps = 2 * kStepsPerSecond;
    int inTurns = 0;
    for (uint32_t i = 0; i < kRacers; ++i) {
        SCOPED_TRACE(testing::Message() << "racer " << i);
        for (const auto& drift : run.drifts[i]) {
            if (run.FindDriftTurn(drift.start) == run.driftTurns.end())
                continue;
            ++inTurns;
            // A drift the end of the run cut short counts what it did until then.
            EXPECT_LE(drift.stepsPastTurn, kSettleSteps) << drift.start << " to " << drift.end;
        }
    }
    EXPECT_GT(inTurns, 0) << "nobody drifted in a marked turn";
    EXPECT_NE(std::count(run.heldDrift.begin(), run.heldDrift.end(), true), 0) << "no driver held a drift";
}

} // namespace
