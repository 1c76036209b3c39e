#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "../collision/CollisionTestCache.h"
#include "../engine/FreeCameraScene.h"
#include "../engine/RenderStateFixture.h"
#include "TTYCapture.h"
#include "../framework/GameTimeScope.h"
#include "PursuitControl.h"
#include "SetupTestTables.h"
#include "SampleDiscStart.h"
#include "TestPaths.h"
#include "collision/body/BKTPhysics.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "collision/body/SurfaceType.h"
#include "collision/body/SurfaceTypesParser.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GXState.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "racer/anim/AnimStateChanged.h"
#include "objects/BKTObjectFactory.h"
#include "objects/BKTRenderCommandManager.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/debug/KoPlatformImmediatePrimitive.h"
#include "camera/effects/OcclusionShadow.h"
#include "camera/effects/SkidMarkExtruder.h"
#include "camera/effects/TrailShapeExtruder.h"
#include "engine/tree/KoRenderInstance.h"
#include "objects/BKTTrail.h"
#include "vehicle/services/VehicleMarkServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/anim/RacerAnimation.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerGameServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerReactionsComponent.h"
#include "racer/services/RacerToolServices.h"
#include "racer/anim/AnimStatesController.h"
#include "CsvTable.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManagerOffline.h"
#include "framework/determinism/NetworkChangeNavLineEvent.h"
#include "framework/determinism/NetworkRacerPerformActionEvent.h"
#include "racer/presentation/StartLineTauntController.h"
#include "racer/presentation/VehicleProceduralAnimationComponent.h"
#include "racer/presentation/CharacterProceduralAnimationComponent.h"
#include "racer/presentation/LookAtController.h"
#include "racer/RevengeManagerBase.h"
#include "framework/FEMessagePort.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "scripthost/setup/VMSetupManager.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/circuit/TrackGameServices.h"
#include "track/triggers/TriggerManager.h"
#include "track/circuit/TrackChunkHandlers.h"
#include "track/vis/VisManager.h"
#include "vehicle/Vehicle.h"

namespace {

using Viff::NavData::Navigation;
using Viff::NavData::NavTrackMarker;

constexpr uint32_t kRacers = 8;
constexpr int kLaps = 3;

// A test driver that holds its pedal and wheel where the test puts them.
class HeldControl : public RacerControlBase {
public:
    static RacerControlBase* Create() { return new HeldControl; }
    void SetRacer(Racer* racer) override
    {
        RacerControlBase::SetRacer(racer);
        m_eControlType = kControlType_Ai;
    }
};

// The race as the racers see it: eight racers, racing, and who finished.
class GridRace : public RacerRaceServices {
public:
    Racer* GetRacer(uint32_t index) const override { return index < racers.size() ? racers[index] : nullptr; }
    uint32_t GetNumActiveRacers() const override { return static_cast<uint32_t>(racers.size()); }
    int32_t GetGameType() const override { return 1; }
    bool IsRacing() const override { return true; }
    Racer* GetFinisherRacer(uint32_t place) const override
    {
        return place < finishers.size() ? finishers[place] : nullptr;
    }
    uint32_t GetNumLaps() const override { return laps; }
    bool GetLapRecord(uint32_t, LapRecord& record) const override
    {
        record = lap;
        return laps > 0;
    }
    uint32_t GetNumHumanRacers() const override { return 1; }
    bool IsPreRaceBuildup() const override { return buildup; }
    int32_t GetViewNumber(const Racer& racer) const override { return &racer == viewed ? 0 : -1; }
    bool IsCarViewerActive() const override { return carViewer; }
    bool IsApprovalViewerActive() const override { return approvalViewer; }
    // A ghost's recording gives the animation inputs in `recorded`, when set.
    bool PlaybackGhostAnimation(const GhostData&, AnimLogicUpdateParams& params) const override
    {
        if (recorded)
            params.m_Params = *recorded;
        return recorded.has_value();
    }
    const DeterministicEventFactory* GetEventFactory() const override { return &factory; }
    DeterministicEventManager* GetEventManager() override { return events.get(); }
    BKTObjectFactory* GetObjectFactory() const override { return models; }
    // The running order: racer id by place, when set.
    uint32_t GetRacePosition(uint32_t id) const override
    {
        const auto at = std::find(order.begin(), order.end(), id);
        return static_cast<uint32_t>(at - order.begin());
    }
    Racer* GetRacerInPosition(uint32_t place) const override
    {
        return place < order.size() ? GetRacer(order[place]) : nullptr;
    }
    uint32_t GetRaceTime() const override { return raceTime; }
    std::vector<Racer*> racers;
    BKTObjectFactory* models = nullptr; // racers make their models only when set
    std::vector<uint32_t> order;
    uint32_t raceTime = 0;
    std::vector<Racer*> finishers;
    uint32_t laps = 0; // no lap records until set
    LapRecord lap;
    const Racer* viewed = nullptr;
    bool buildup = false;
    bool carViewer = false;
    bool approvalViewer = false;
    std::optional<sAnimLogicParams> recorded;
    DeterministicEventFactory factory;
    std::unique_ptr<DeterministicEventManager> events;
};

// The mission instructions asked for.
class InstructionLog : public RacerProgressServices {
public:
    void RequestMissionInstruction(uint32_t, uint32_t hash, uint32_t, uint32_t, bool) override
    {
        instructions.push_back(hash);
    }
    std::vector<uint32_t> instructions;
};

// The track's triggers, which the circuit builds from its logic data.
class HarbourTriggers : public TrackGameServices {
public:
    TriggerManager* GetTriggerManager() override { return &triggers; }
    TriggerManager triggers;
};

// What a run leaves to compare.
struct RaceRecord {
    std::vector<std::array<KoVector3, kRacers>> positions; // each step
    // Forward crossings of the start line; the grid is behind it, so the
    // first starts lap 1 and each later one completes a lap.
    std::array<int, kRacers> crossings{};
    std::array<int, kRacers> backwards{};
    std::array<uint32_t, kRacers> wheelsDownAfterTheStart{};
    int respots = 0;
    float lowest = 1e9f;
    int culled = 0; // racer-steps no view saw
};

// The sample disc as the build makes it: its set-ups and tables through
// the setup manager's start-up load, the harbour loaded and its circuit set
// up, the racers' models loaded.
class HarbourRace : public CollisionTest {
protected:
    void SetUp() override
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        ASSERT_NO_FATAL_FAILURE(StartOnSampleDisc());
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
        MessageManager::Init();
        InstallRacerGameServices();
        RacerControlBase::SetCreator(PursuitControl::Create);
        RacerRaceServices::Set(&m_race);
    }
    void TearDown() override
    {
        RacerRaceServices::Set(nullptr);
        RacerControlBase::SetCreator(nullptr);
        RemoveRacerGameServices();
        MessageManager::Shutdown();
        Navigation::SetNavigation(nullptr);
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

    // One logic step in the race's order.
    // One logic step in the race's order. With a camera, its view culls as
    // the race does: a racer it cannot see skips its visible-only logic.
    static void Step(Circuit& circuit, EmCollisionWorld& world, const std::vector<std::unique_ptr<Racer>>& racers,
                     KoCamera* view = nullptr)
    {
        const int32_t volumes[1] = {view != nullptr ? g_VisManager.FindCameraVolume(view) : -1};
        ++GameTime::ms_uiFrameCount;
        ++GameTime::ms_uiLogicFrameCount;
        MessageManager::Update();
        for (auto& r : racers)
            r->Think();
        circuit.UpdateLogicAlways();
        for (auto& r : racers) {
            if (r->m_visibleThisFrame != 0)
                r->UpdateLogicWhenVisible();
            r->UpdateLogicAlways();
        }
        circuit.DoPhysicsUpdate();
        for (auto& r : racers)
            r->DoPhysicsUpdate();
        world.Update();
        BKTPhysics::SolveConstraints(&world.GetResults());
        circuit.PostPhysicsUpdate(1, volumes);
        for (auto& r : racers) {
            r->PostPhysicsUpdate(1, volumes);
            r->CheckVisibility(1, volumes);
        }
    }

    // Eight racers, Blaze and Marla by turns, on grid positions 1 to 8,
    // stepped in the race's order until each has done `laps` laps (or two
    // minutes a lap have gone); with `culled`, seen by one view from a
    // camera over the bridge.
    RaceRecord Race(int laps, bool culled = false)
    {
        RandGame.initRandMT(5489u);
        GameTimeScope time;
        EmCollisionWorld world;
        g_pCollisionWorld = &world;
        RaceRecord run;
        {
            auto circuit = std::make_unique<Circuit>();
            circuit->Configure(m_track);
            circuit->Setup(false);
            EXPECT_TRUE(circuit->IsSetupValid());
            const Navigation& nav = *Navigation::s_pNavigation;
            std::vector<std::unique_ptr<Racer>> racers;
            for (uint32_t i = 0; i < kRacers; ++i) {
                const NavTrackMarker* grid = nav.FindGridPosition(static_cast<int>(i) + 1);
                EXPECT_NE(grid, nullptr);
                Place(racers, i, grid->m_vPos.Get(), grid->m_vDir.Get(), grid->m_vUp.Get());
            }
            std::array<uint32_t, kRacers> checkpoint;
            checkpoint.fill(circuit->m_uNumCheckpoints); // not placed yet
            constexpr int kSettled = 100;
            KoFreeCam bridge;
            bridge.m_Position = KoVector3(0.0f, 8.0f, 60.0f);
            for (int step = 0; step < laps * 120 * 50; ++step) {
                Step(*circuit, world, racers, culled ? &bridge : nullptr);
                for (const auto& r : racers)
                    run.culled += r->m_visibleThisFrame == 0;

                std::array<KoVector3, kRacers>& at = run.positions.emplace_back();
                bool done = true;
                for (uint32_t i = 0; i < kRacers; ++i) {
                    Racer& r = *racers[i];
                    at[i] = r.m_vPosition;
                    run.lowest = std::min(run.lowest, r.m_vPosition.y);
                    const int32_t crossed = circuit->CalcCurrentCheckpoint(r.GetTrackDist(), checkpoint[i]);
                    run.crossings[i] += crossed > 0;
                    run.backwards[i] += crossed < 0;
                    if (step == kSettled)
                        run.wheelsDownAfterTheStart[i] = r.m_pVehicle->m_uNumWheelsOnGround;
                    done = done && run.crossings[i] > laps;
                }
                for (const Message* m = MessageManager::s_pQueue; m != nullptr; m = m->m_pNext)
                    run.respots += m->m_eType == MSG_RESPOT;
                if (done && step > kSettled)
                    break;
            }
            m_race.racers.clear();
            racers.clear();
            circuit->Cleanup(false);
        }
        g_pCollisionWorld = nullptr;
        return run;
    }

    // Racer `id` (Blaze for even ids, Marla for odd) on grid position id + 1
    // at `position`, facing `dir`, active and racing.
    Racer* Place(std::vector<std::unique_ptr<Racer>>& racers, uint32_t id, const KoVector3& position,
                 const KoVector3& dir, const KoVector3& up = KoVector3(0.0f, 1.0f, 0.0f))
    {
        auto* racer = new Racer;
        racers.emplace_back(racer);
        racer->m_uRacerID = id;
        racer->m_iStartingGridPosition = static_cast<uint8_t>(id);
        racer->Configure(m_setups[id % 2], STATE_Control_StartingGridAI, 0xFFFFFFFFu, id, STATE_Control_AIRacing, 0);
        KoQuaternion rotation;
        rotation.SetTo(KoMatrix33(up.CrossProduct(dir), up, dir));
        racer->SetStartingPos(position, rotation);
        racer->Setup(false);
        racer->m_eState = RacerBody::kRacer_Active;
        racer->SetControlState(RacerBody::kControls_Race);
        // The driver's animation leaving the race idle for movement starts
        // the engine.
        AnimStateChanged moving;
        moving.m_uFlags = AnimStateChanged::kEnded;
        moving.m_uFromState = Racer::kStateRaceIdle;
        moving.m_uToState = Racer::kStateMovement;
        racer->AnimStateChange(&moving);
        m_race.racers.push_back(racer);
        return racer;
    }

    static constexpr const char* kFiles[] = {"Tracks/harbour.zif", "Racers/blaze.vif", "Racers/marla.vif"};
    TrackSetup* m_track = nullptr;
    RacerSetup* m_setups[2] = {};
    GridRace m_race;
    uint32_t m_savedTTY = 0;
};

// The set-up script gives each racer its models from the Settings sheet,
// the driver in the kart's forest, and its hull.
TEST_F(HarbourRace, TheSampleRacersFindTheirModelsAndHull)
{
    for (const RacerSetup* setup : m_setups) {
        SCOPED_TRACE(setup->m_sName);
        const RacerModelParams& kart = setup->m_aRacerModelParams[0];
        const RacerModelParams& driver = setup->m_aRacerModelParams[1];
        KoRenderTree* tree = nullptr;
        EXPECT_NE(g_forestManager.FindForestAndTree(kart.m_uiForestHash, kart.m_uiTreeHash, &tree), nullptr);
        ASSERT_NE(tree, nullptr);
        for (const char* wheel : {"wheel_fl", "wheel_rl", "wheel_fr", "wheel_rr"})
            EXPECT_NE(tree->GetBranchIndex(Hash(wheel)), 0xFFFFFFFFu) << wheel;
        EXPECT_EQ(driver.m_uiForestHash, kart.m_uiForestHash);
        tree = nullptr;
        g_forestManager.FindForestAndTree(driver.m_uiForestHash, driver.m_uiTreeHash, &tree);
        EXPECT_NE(tree, nullptr);
        g_forestManager.FindForestAndTree(kart.m_uiForestHash, Hash("Camera"), &tree);
        EXPECT_NE(tree, nullptr);

        const EmCollisionObjSetup* hull = setup->GetNextEmCollisionObjSetup(nullptr);
        ASSERT_NE(hull, nullptr);
        EXPECT_EQ(hull->m_uNameHash, Racer::kHullObjectHash);
        EXPECT_EQ(hull->m_uPhysObjectType, 0x2u);
        EXPECT_EQ(hull->m_uPhysCollideTypesFlag, 0x8CFu); // and touches rockets, mines and item boxes
        EXPECT_EQ(hull->m_uPhysResponseTypesFlag, 0x883u); // the track, racers, the soccer ball and walls
    }
}

// Each sample racer finds its tyre marks' materials in its own forest: the
// road's tracks and every surface's skid and drift marks.
TEST_F(HarbourRace, TheSampleRacersFindTheirMarkMaterials)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        std::vector<std::unique_ptr<Racer>> racers;
        const NavTrackMarker* grid = Navigation::s_pNavigation->FindGridPosition(1);
        ASSERT_NE(grid, nullptr);
        for (uint32_t id : {0u, 1u}) {
            const Racer& racer = *Place(racers, id, grid->m_vPos.Get(), grid->m_vDir.Get(), grid->m_vUp.Get());
            for (const char* surface : {"skid_tarmac", "default"}) {
                const Vehicle::TrackMarkDef* def = racer.m_pVehicle->m_trackMarkDefs.Find(Hash(surface));
                ASSERT_NE(def, nullptr) << surface;
                ASSERT_NE(def->m_pMaterial, nullptr);
                ASSERT_NE(def->m_pBlurryMaterial, nullptr);
                EXPECT_STREQ(def->m_pMaterial->m_pName.get(), "mark_track");
                EXPECT_STREQ(def->m_pBlurryMaterial->m_pName.get(), "mark_drift");
            }
        }
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
}

// Eight racers from the grid: each settles on its wheels, none is
// respotted or falls, each laps the harbour three times by its checkpoints,
// forwards only; a second race goes exactly the same way, although a view
// from the bridge culls the racers it cannot see this time (what only
// presentation does is skipped for them).
TEST_F(HarbourRace, EightRacersLapThreeTimesTheSameWayTwiceCulledOrNot)
{
    const RaceRecord run = Race(kLaps);
    for (uint32_t i = 0; i < kRacers; ++i) {
        EXPECT_EQ(run.wheelsDownAfterTheStart[i], 4u) << "racer " << i;
        EXPECT_EQ(run.crossings[i] - 1, kLaps) << "racer " << i;
        EXPECT_EQ(run.backwards[i], 0) << "racer " << i;
    }
    EXPECT_EQ(run.respots, 0);
    EXPECT_GT(run.lowest, -0.5f) << "on the road all the way round, above the water";

    EXPECT_EQ(run.culled, 0);

    const RaceRecord again = Race(kLaps, true);
    EXPECT_GT(again.culled, 1000) << "racers out of the view's sight";
    ASSERT_EQ(again.positions.size(), run.positions.size());
    for (size_t step = 0; step < run.positions.size(); ++step)
        for (uint32_t i = 0; i < kRacers; ++i)
            ASSERT_EQ(again.positions[step][i], run.positions[step][i]) << "step " << step << ", racer " << i;
}

// Two racers on the harbour: one driven off the side of the bridge falls
// into the water, asks for a respot, and (its controller pressing the
// respot button as the controller's respot state does) is back on the road
// by the racing line within two seconds of leaving it; the other, driven
// into the first one's side, shunts it; at the end the results go to the
// front end and the two finishers stand on podium places 1 and 2.
TEST_F(HarbourRace, TwoRacersFallInBumpAndTakeThePodium)
{
    HarbourTriggers track;
    TrackGameServices::Set(&track);
    RacerControlBase::SetCreator(HeldControl::Create);
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        ASSERT_TRUE(circuit->IsSetupValid());
        ASSERT_NE(track.triggers.GetFirstTrigger(), nullptr) << "the water plane";
        std::vector<std::unique_ptr<Racer>> racers;
        // On the top of the bridge, facing north: straight off its side.
        Racer& diver = *Place(racers, 0, KoVector3(0.0f, 4.5f, 60.0f), KoVector3(0.0f, 0.0f, 1.0f));
        Racer& rammer = *Place(racers, 1, KoVector3(-60.0f, 0.5f, -68.0f), KoVector3(0.0f, 0.0f, 1.0f));
        diver.m_pControl->m_ControlData.m_pkfAccelerator.m_Data = 1.0f;

        // Steps the race, pressing the diver's respot button whenever a
        // respot is due for it, as its controller's respot state does;
        // stops after `steps` or once `done` holds.
        int respotAsks = 0;
        auto run = [&](int steps, auto done) {
            for (int step = 0; step < steps; ++step) {
                for (const Message* m = MessageManager::s_pQueue; m != nullptr; m = m->m_pNext)
                    if (m->m_eType == MSG_RESPOT && m->m_pTo == &diver &&
                        m->m_uiDeliveryFrame <= GameTime::ms_uiLogicFrameCount) {
                        ++respotAsks;
                        diver.m_pControl->m_ControlData.m_aButtonState[ControlData::BUTTON_RESPOT] =
                            ControlData::BUTTON_STATE_PRESSED;
                    }
                Step(*circuit, world, racers);
                if (done())
                    return step;
            }
            return -1;
        };
        auto onBridge = [&] { return std::fabs(diver.m_vPosition.z - 60.0f) < 5.0f && diver.m_vPosition.y > 0.5f; };
        auto byTheLine = [&] {
            const NavRacingLineLocation* on = diver.m_pControl->m_RacingLineTracker.GetBestValidLocation();
            return on != nullptr && (on->m_vWorldPos - diver.m_vPosition).GetLength().v < 6.0f;
        };
        auto settle = [&] {
            diver.m_pControl->m_ControlData.m_pkfAccelerator.m_Data = 0.0f;
            diver.ResetCar();
            run(50, [] { return false; });
        };

        const int offTheRoad = run(200, [&] { return std::fabs(diver.m_vPosition.z - 60.0f) > 5.5f; });
        ASSERT_GE(offTheRoad, 0) << "drove off the bridge";
        const int back = run(100, onBridge);
        EXPECT_GE(back, 0) << "back on the bridge within two seconds";
        EXPECT_EQ(respotAsks, 1) << "the water's edge asked once";
        EXPECT_TRUE(byTheLine());
        settle();
        EXPECT_EQ(diver.m_pVehicle->m_uNumWheelsOnGround, 4u) << "back on its wheels";

        // Beyond the water's edge the kart falls through the water plane.
        diver.ResetPosition(KoVector3(0.0f, 1.0f, 76.0f), KoVector3(0.0f, 0.0f, 1.0f), KoVector3(0.0f, 1.0f, 0.0f));
        EXPECT_GE(run(100, onBridge), 0) << "back from the water within two seconds";
        EXPECT_EQ(respotAsks, 2);
        EXPECT_TRUE(byTheLine());
        settle();

        // On the south quay, the second racer at 30 m/s into the first one's
        // side: the one hit is shunted.
        diver.ResetPosition(KoVector3(40.0f, 0.5f, -60.0f), KoVector3(1.0f, 0.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f));
        settle();
        rammer.ResetPosition(KoVector3(40.0f, 0.5f, -66.0f), KoVector3(0.0f, 0.0f, 1.0f), KoVector3(0.0f, 1.0f, 0.0f));
        rammer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 30.0f);
        bool shunted = false;
        for (int step = 0; step < 50 && !shunted; ++step) {
            Step(*circuit, world, racers);
            shunted = diver.m_eCollisionType == RacerBody::kShunt && diver.m_fCollisionTimer > 0.0f &&
                      diver.m_eShuntCollSeverity >= Racer::kShuntCollSeverity_Med;
        }
        EXPECT_TRUE(shunted);
        EXPECT_TRUE(diver.m_pLastRacerHitForAchievement == &rammer || rammer.m_pLastRacerHitForAchievement == &diver);

        // The race is over: the front end hears of the result and the two
        // finishers stand on their podium places; place 3 stays empty.
        struct Post {
            uint32_t message, view, result;
        };
        static std::vector<Post> posts;
        posts.clear();
        FEMessagePort::Connect([](uint32_t, uint32_t, uint32_t message, const VrnScriptVM::VMValue& value) {
            const VrnScriptVM::VMValue* view = VrnScriptVMArrayTypeHandler::Get(value, 0);
            const VrnScriptVM::VMValue* result = VrnScriptVMArrayTypeHandler::Get(value, 1);
            posts.push_back({message, view != nullptr ? view->m_data.valu : 99u, result != nullptr ? result->m_data.valu : 0u});
            return true;
        });
        SendResultsStartMessage(0, diver.m_uRacerID);
        FEMessagePort::Disconnect();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].message, Hash("RESULTS_START"));
        EXPECT_EQ(posts[0].view, 0u);
        EXPECT_EQ(posts[0].result, Hash("FINISH"));

        m_race.finishers = {&rammer, &diver};
        StartLineTauntController& podium = *StartLineTauntController::GetInstance();
        {
            // The winner cheers, the runner-up groans.
            TTYCapture voices(tty::kAudio);
            podium.InitPodium();
            const std::string said = voices.Take();
            EXPECT_NE(said.find("VO eNOISE_CHARVO_RCE_WON for marla"), std::string::npos) << said;
            EXPECT_NE(said.find("VO eNOISE_CHARVO_RCE_LST for blaze"), std::string::npos) << said;
            EXPECT_EQ(said.find("RCE_WON for blaze"), std::string::npos) << said;
        }
        const Navigation& nav = *Navigation::s_pNavigation;
        for (uint32_t place = 1; place <= 2; ++place) {
            SCOPED_TRACE(place);
            const NavTrackMarker* marker = nav.FindTrackMarker(NavTrackMarker::PODIUM, static_cast<int>(place));
            ASSERT_NE(marker, nullptr);
            Racer& r = *m_race.finishers[place - 1];
            EXPECT_EQ(podium.PodiumRacers[place - 1].lpRacer, &r);
            const KoVector3 at = marker->m_vPos.Get();
            EXPECT_NEAR(r.m_vPosition.x, at.x, 1e-3f);
            EXPECT_NEAR(r.m_vPosition.z, at.z, 1e-3f);
            EXPECT_NEAR(r.m_vPosition.y, at.y + 0.125f, 0.05f) << "on the ground under the marker";
            EXPECT_EQ(r.m_vLinearVelocity, KoVector3(0.0f, 0.0f, 0.0f));
        }
        EXPECT_EQ(podium.PodiumRacers[2].lpRacer, nullptr);
        EXPECT_TRUE(podium.UpdatePodium());
        StartLineTauntController::CleanupInstance();

        m_race.racers.clear();
        m_race.finishers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
    TrackGameServices::Set(nullptr);
}

// The harbour's visibility data cull a racer: from the camera volume over
// the west end of the south quay a racer there is seen and one at the far
// end of the east turn is not; a view outside every volume sees both, and
// only the views there are count.
TEST_F(HarbourRace, ARacerNoViewCanSeeIsCulled)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        ASSERT_NE(g_VisManager.GetData(), nullptr);
        std::vector<std::unique_ptr<Racer>> racers;
        const KoVector3 east(1.0f, 0.0f, 0.0f);
        Racer& near = *Place(racers, 0, KoVector3(-60.0f, 0.5f, -60.0f), east);
        Racer& far = *Place(racers, 1, KoVector3(160.0f, 0.5f, 0.0f), KoVector3(0.0f, 0.0f, 1.0f));
        Step(*circuit, world, racers); // each finds its item volume
        ASSERT_GE(near.m_visVolume, 0);
        ASSERT_GE(far.m_visVolume, 0);

        KoFreeCam camera;
        camera.m_Position = KoVector3(-70.0f, 4.0f, -60.0f);
        const int32_t south = g_VisManager.FindCameraVolume(&camera);
        ASSERT_GE(south, 0);
        const struct {
            uint32_t views;
            int32_t volumes[4];
            uint8_t near, far;
        } cases[] = {
            {1, {south, -1, -1, -1}, 0x1, 0x0},
            {1, {-1, -1, -1, -1}, 0x1, 0x1},
            {2, {south, -1, -1, -1}, 0x3, 0x2},
            {2, {south, south, -1, -1}, 0x3, 0x0},
        };
        for (const auto& c : cases) {
            near.CheckVisibility(c.views, c.volumes);
            far.CheckVisibility(c.views, c.volumes);
            EXPECT_EQ(near.m_visibleThisFrame, c.near) << c.views << " views, volume " << c.volumes[0];
            EXPECT_EQ(far.m_visibleThisFrame, c.far) << c.views << " views, volume " << c.volumes[0];
        }

        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
}

// On a track without podium markers the finishers stand on the grid
// markers of their places.
// A kart put down with its axles a little under the road (a respot onto a
// slope, a reposition a little low) comes up onto it on four wheels instead
// of falling through: the wheels look for the road from above the axles.
TEST_F(HarbourRace, AKartPlacedALittleUnderTheRoadComesUpOntoIt)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        std::vector<std::unique_ptr<Racer>> racers;
        const KoVector3 at(-60.0f, 0.0f, -68.0f), north(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f);
        Racer& blaze = *Place(racers, 0, at + KoVector3(0.0f, 0.5f, 0.0f), north);
        EmCollisionRayCastResult road;
        ASSERT_TRUE(world.RayCast(road, at + KoVector3(0.0f, 10.0f, 0.0f), KoVector3(0.0f, -20.0f, 0.0f), 0x60000001));
        const float roadHeight = road.m_vContactPoint.y;
        const float axle = blaze.m_pVehicle->m_pOnWheelsParams->vAxlePosition[0].y;
        for (float under : {0.05f, 0.1f, 0.2f}) {
            SCOPED_TRACE(testing::Message() << "axles " << under << " m under the road");
            blaze.ResetPosition(KoVector3(at.x, roadHeight - under - axle, at.z), north, up);
            for (int step = 0; step < 100; ++step)
                Step(*circuit, world, racers);
            EXPECT_EQ(blaze.m_pVehicle->m_uNumWheelsOnGround, 4u);
            EXPECT_GT(blaze.m_vPosition.y + axle, roadHeight) << "the axles stayed under the road";
            EXPECT_LT(blaze.m_vPosition.y + axle, roadHeight + 1.0f);
        }
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
}

// A kart that gets out of the level, beyond the west turn's wall or the
// south quay's, asks for a respot once it drops a few metres below the
// road, not two hundred.
TEST_F(HarbourRace, AKartOutOfTheLevelAsksForARespotBeforeItFallsFar)
{
    HarbourTriggers track;
    TrackGameServices::Set(&track);
    RacerControlBase::SetCreator(HeldControl::Create);
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        std::vector<std::unique_ptr<Racer>> racers;
        Racer& lost = *Place(racers, 0, KoVector3(-60.0f, 0.5f, -60.0f), KoVector3(1.0f, 0.0f, 0.0f));
        for (const KoVector3& beyond : {KoVector3(-185.0f, 0.5f, 0.0f), KoVector3(0.0f, 0.5f, -90.0f)}) {
            SCOPED_TRACE(testing::Message() << "out at " << beyond.x << ", " << beyond.z);
            lost.ResetPosition(beyond, KoVector3(1.0f, 0.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f));
            MessageManager::DeleteMessagesFor(&lost);
            float lowest = beyond.y;
            bool asked = false;
            for (int step = 0; step < 300 && !asked; ++step) {
                for (const Message* m = MessageManager::s_pQueue; m != nullptr; m = m->m_pNext)
                    asked = asked || (m->m_eType == MSG_RESPOT && m->m_pTo == &lost);
                Step(*circuit, world, racers);
                lowest = std::min(lowest, lost.m_vPosition.y);
            }
            EXPECT_TRUE(asked) << "no respot";
            EXPECT_GT(lowest, -10.0f) << "fell far before the respot";
        }
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
    TrackGameServices::Set(nullptr);
}

TEST_F(HarbourRace, WithoutPodiumMarkersTheGridServes)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        const Navigation& nav = *Navigation::s_pNavigation;
        for (uint32_t i = 0; i < nav.m_uiTrackMarkers; ++i)
            if (NavTrackMarker& m = nav.m_aTrackMarkers.get()[i]; m.m_eType == NavTrackMarker::PODIUM)
                m.m_eType = NavTrackMarker::NOT_SET;
        std::vector<std::unique_ptr<Racer>> racers;
        Racer& racer = *Place(racers, 0, KoVector3(0.0f, 0.5f, 0.0f), KoVector3(1.0f, 0.0f, 0.0f));
        StartLineTauntController::GetInstance()->AssignPodiumSlot(&racer, 3);
        const NavTrackMarker* grid = nav.FindTrackMarker(NavTrackMarker::GRIDPOSITION, 3);
        ASSERT_NE(grid, nullptr);
        EXPECT_NEAR(racer.m_vPosition.x, grid->m_vPos.Get().x, 1e-3f);
        EXPECT_NEAR(racer.m_vPosition.z, grid->m_vPos.Get().z, 1e-3f);
        EXPECT_EQ(StartLineTauntController::GetInstance()->PodiumRacers[2].lpRacer, &racer);
        StartLineTauntController::CleanupInstance();
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
}

} // namespace

// The race's messages sent by hand to a racer on the harbour, through the
// bus: the final lap is announced and its time shown, the finish brings up
// the results; racing-line and respot events come back through the race's
// event manager and apply to the racer, a line the track lacks does not.
TEST_F(HarbourRace, TheRaceTalksToARacerThroughTheBusAndItsEvents)
{
    InstructionLog progress;
    RacerProgressServices::Set(&progress);
    // The race's receiver: every event applies to its racer on delivery.
    m_race.events = std::make_unique<DeterministicEventManagerOffline>(
        &m_race.factory,
        [](Determinism::EventCallbackType type, const DeterministicEvent* event, const NetId&, const void* race) {
            if (type != Determinism::EVENT_CALLBACK_SYNCHRONISING || event == nullptr)
                return;
            const auto& grid = *static_cast<const GridRace*>(race);
            if (event->GetType() == Determinism::EVENT_CHANGE_NAV_LINE) {
                const auto& line = static_cast<const NetworkChangeNavLineEvent&>(*event);
                grid.GetRacer(line.m_uRacerID)->OnReceiveEventChangeNavLine(line.m_uNavLineIndex);
            } else {
                const auto& action = static_cast<const NetworkRacerPerformActionEvent&>(*event);
                grid.GetRacer(action.m_uRacerID)->OnReceiveActionEvent(event->GetType());
            }
        },
        &m_race);
    struct Post {
        uint32_t target, message;
    };
    static std::vector<Post> posts;
    posts.clear();
    FEMessagePort::Connect([](uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue&) {
        posts.push_back({target, message});
        return true;
    });
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        std::vector<std::unique_ptr<Racer>> racers;
        Place(racers, 0, KoVector3(40.0f, 0.5f, -60.0f), KoVector3(1.0f, 0.0f, 0.0f));
        Racer& racer = *Place(racers, 1, KoVector3(40.0f, 0.5f, -66.0f), KoVector3(1.0f, 0.0f, 0.0f));
        m_race.viewed = &racer;
        m_race.laps = kLaps;
        m_race.lap.numLapsCompleted = kLaps;

        MessageManager::Send(MSG_LAP_COMPLETE, nullptr, &racer, 0, 0);
        Step(*circuit, world, racers);
        EXPECT_EQ(progress.instructions, std::vector<uint32_t>{Hash("FINAL_LAP")});
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].target, Hash("hud"));
        EXPECT_EQ(posts[0].message, Hash("HUD_RACE_LAP_COMPLETE"));

        posts.clear();
        MessageManager::Send(MSG_RACE_COMPLETED, nullptr, &racer, 0, 0);
        Step(*circuit, world, racers);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].target, Hash("results"));
        EXPECT_EQ(posts[0].message, Hash("RESULTS_START"));

        const Navigation& nav = *Navigation::s_pNavigation;
        ASSERT_GE(nav.m_uiRacingLines, 1u);
        NavRacingLine* const last = &nav.m_aRacingLines.get()[nav.m_uiRacingLines - 1];
        NavRacingLineTracker& tracker = racer.m_pControl->m_RacingLineTracker;
        tracker.SetFixedRacingLine(nullptr);
        racer.SendChangeNavLineEvent(nav.m_uiRacingLines - 1);
        EXPECT_EQ(tracker.m_pFixedRacingLine, last);
        tracker.SetFixedRacingLine(nullptr);
        racer.OnReceiveEventChangeNavLine(nav.m_uiRacingLines);
        EXPECT_EQ(tracker.m_pFixedRacingLine, nullptr) << "no such line";

        racer.SendActionEvent(Determinism::EVENT_RACER_ACTION_RESPOT);
        EXPECT_FLOAT_EQ(racer.m_fRacerCollisionsTimeout, 4.0f);
        EXPECT_EQ(racers[0]->m_fRacerCollisionsTimeout, 0.0f) << "only the racer named";

        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
    FEMessagePort::Disconnect();
    m_race.events.reset();
    RacerProgressServices::Set(nullptr);
}

namespace {

// The race's render side for the racers of one test: their models' factory,
// the command lists, a chip and a camera.
struct RacerDrawing {
    RacerDrawing()
    {
        ResetRenderChip(fifo, sizeof fifo);
        scene.emplace();
        RacerAnimationHooks hooks;
        InstallRacerAnimation(hooks);
    }
    ~RacerDrawing()
    {
        RemoveRacerAnimation();
        factory.Clear();
        scene.reset();
    }
    // The camera 8 m behind and 2 m above `target`, looking down -z.
    void LookAt(const KoVector3& target)
    {
        scene->Camera().m_Position = target + KoVector3(0.0f, 2.0f, 8.0f);
        scene->Camera().Update(0);
        scene->Camera().SetHardwareCamera();
    }
    // Primitives the chip drew for the racer's draw commands.
    uint32_t Draw(Racer& racer)
    {
        LookAt(racer.m_vPosition);
        commands.Start(BKTRenderCommandManager::kRender);
        racer.AddRenderCommands(&commands, false);
        // The chip plays the models' lists for a reader of what it draws.
        std::vector<host_gx::DrawRecord> drawn;
        host_gx::SetDrawSink(&drawn);
        commands.ProcessCommands(BKTRenderCommandManager::kRender);
        host_gx::SetDrawSink(nullptr);
        return static_cast<uint32_t>(drawn.size());
    }

    alignas(32) uint8_t fifo[64 * 1024];
    std::optional<FreeCameraScene> scene;
    BKTObjectFactory factory;
    BKTRenderCommandManager commands{1024};
};

bool MatrixChanged(const KoMatrix44& a, const KoMatrix44& b) { return std::memcmp(&a, &b, sizeof a) != 0; }

} // namespace

// The eight racers of the grid with their models, stepped round a lap and
// drawn every frame: each queues its prepare and draw commands, its kart and
// driver follow it, wheels and driver animate, the chip draws them, and the
// racers of one kart draw separate copies of its forest.
TEST_F(HarbourRace, EightRacersDrawThemselvesRoundALap)
{
    RandGame.initRandMT(5489u);
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    // A copy of each kart's models per racer that drives it, as the race
    // loads them.
    ResourceManager& rm = *ResourceManager::s_pResourceManager;
    for (int copy = 1; copy < 4; ++copy)
        for (const char* file : {"Racers/blaze.vif", "Racers/marla.vif"})
            rm.LoadViffResource(file, false, true);
    {
        RacerDrawing drawing;
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        ASSERT_TRUE(circuit->IsSetupValid());
        const Navigation& nav = *Navigation::s_pNavigation;
        std::vector<std::unique_ptr<Racer>> racers;
        for (uint32_t i = 0; i < kRacers; ++i) {
            const NavTrackMarker* grid = nav.FindGridPosition(static_cast<int>(i) + 1);
            ASSERT_NE(grid, nullptr);
            Racer* racer = Place(racers, i, grid->m_vPos.Get(), grid->m_vDir.Get(), grid->m_vUp.Get());
            racer->AutoCreateVehicleDynamicObject(&drawing.factory);
            ASSERT_NE(racer->m_pRenderComponent, nullptr);
            ASSERT_NE(racer->m_pRenderComponent->GetVehicleModel(), nullptr) << "racer " << i;
            ASSERT_NE(racer->m_pRenderComponent->GetDriverModel(), nullptr) << "racer " << i;
            ASSERT_NE(racer->m_pRenderComponent->GetController(), nullptr) << "racer " << i;
        }
        // Blaze (racers 0, 2, ...) and Marla (1, 3, ...): one forest copy each.
        const auto forestOf = [&](uint32_t i) {
            return racers[i]->m_pRenderComponent->GetVehicleModel()->m_pInstance->m_pTree;
        };
        std::set<const KoRenderTree*> trees;
        for (uint32_t i = 0; i < kRacers; ++i)
            trees.insert(forestOf(i));
        EXPECT_EQ(trees.size(), kRacers);

        const auto vehicleOf = [&](uint32_t i) { return racers[i]->m_pRenderComponent->GetVehicleModel(); };
        const auto driverOf = [&](uint32_t i) { return racers[i]->m_pRenderComponent->GetDriverModel(); };
        const uint32_t wheel = forestOf(0)->GetBranchIndex(Hash("wheel_fl"));
        const uint32_t head = driverOf(0)->m_pInstance->m_pTree->GetBranchIndex(Hash("head"));
        ASSERT_LT(head, driverOf(0)->m_pInstance->m_pTree->m_uNumBranches);
        std::array<KoMatrix44, kRacers> firstWheel, firstHead;
        std::array<uint32_t, kRacers> wheelMoves{}, headMoves{}, drawnFrames{};
        std::array<uint32_t, kRacers> checkpoint;
        checkpoint.fill(circuit->m_uNumCheckpoints);
        int crossings = 0;
        for (int step = 0; step < 120 * 50 && crossings < 2; ++step) {
            Step(*circuit, world, racers);
            crossings += circuit->CalcCurrentCheckpoint(racers[0]->GetTrackDist(), checkpoint[0]) > 0;
            drawing.commands.Start(BKTRenderCommandManager::kPrepareForRendering);
            for (auto& r : racers)
                r->AddPrepareForRenderingCommands(&drawing.commands, KoFloatInVec(1.0f));
            ASSERT_GE(drawing.commands.m_auNumCommands[BKTRenderCommandManager::kPrepareForRendering], 8u * 4u);
            drawing.commands.ProcessCommands(BKTRenderCommandManager::kPrepareForRendering);
            for (uint32_t i = 0; i < kRacers; ++i) {
                Racer& r = *racers[i];
                // The kart stands where the racer is (its model offset aside).
                const KoVector3 at = vehicleOf(i)->GetWorldTransform()->GetRowW().AsKoVector3();
                ASSERT_LT((at - r.GetPositionForModels()).GetLength().v, 1.0f) << "racer " << i << ", step " << step;
                ASSERT_LT((driverOf(i)->GetWorldTransform()->GetRowW().AsKoVector3() - at).GetLength().v, 2.0f);
                const KoMatrix44& w = vehicleOf(i)->m_pInstance->m_pLocalMatrices[wheel];
                const KoMatrix44& h = driverOf(i)->m_pInstance->m_pLocalMatrices[head];
                if (step == 0) {
                    firstWheel[i] = w;
                    firstHead[i] = h;
                }
                wheelMoves[i] += MatrixChanged(w, firstWheel[i]);
                headMoves[i] += MatrixChanged(h, firstHead[i]);
                drawnFrames[i] += drawing.Draw(r) > 0;
            }
        }
        EXPECT_EQ(crossings, 2) << "racer 0 completed its lap";
        for (uint32_t i = 0; i < kRacers; ++i) {
            EXPECT_GT(wheelMoves[i], 0u) << "racer " << i;
            EXPECT_GT(headMoves[i], 0u) << "racer " << i;
            EXPECT_GT(drawnFrames[i], 0u) << "racer " << i;
        }
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
    for (int copy = 1; copy < 4; ++copy)
        for (const char* file : {"Racers/blaze.vif", "Racers/marla.vif"})
            rm.UnloadResource(file);
}

// What the racer's condition shows, row by row of the base-state choice,
// and the landing clip by the strict thresholds.
TEST_F(HarbourRace, TheRacersConditionPicksItsAnimationState)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        RacerDrawing drawing;
        RacerControlBase::SetCreator(HeldControl::Create);
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        std::vector<std::unique_ptr<Racer>> racers;
        Racer& r = *Place(racers, 0, KoVector3(-60.0f, 0.5f, -68.0f), KoVector3(0.0f, 0.0f, 1.0f));
        r.AutoCreateVehicleDynamicObject(&drawing.factory);
        RacerRenderComponent& c = *r.m_pRenderComponent;
        ASSERT_NE(c.GetController(), nullptr);
        r.m_fSpeed = 0.0f;

        struct Case {
            const char* what;
            void (*set)(Racer&, RacerRenderComponent&, GridRace&);
            BaseStates_t expected;
        };
        const Case cases[] = {
            {"stopped", [](Racer&, RacerRenderComponent&, GridRace&) {}, kStateRaceIdle},
            {"stopped in the build-up", [](Racer&, RacerRenderComponent&, GridRace& race) { race.buildup = true; },
             kStateStartLineIdle},
            {"stopped and shunted",
             [](Racer& racer, RacerRenderComponent&, GridRace&) { racer.m_eShuntCollDir = Racer::kShuntCollDir_Left; },
             kStateShunt},
            {"landing beats a shunt",
             [](Racer& racer, RacerRenderComponent&, GridRace&) {
                 racer.m_eShuntCollDir = Racer::kShuntCollDir_Left;
                 racer.m_bLanding = true;
             },
             kStateLand},
            {"dancing", [](Racer& racer, RacerRenderComponent&, GridRace&) { racer.m_uDisabledFlags = 0x1; }, kStateDance},
            {"disabled", [](Racer& racer, RacerRenderComponent&, GridRace&) { racer.m_uDisabledFlags = 0x4; },
             kStateDisabled},
            {"podium beats a large collision",
             [](Racer& racer, RacerRenderComponent& component, GridRace&) {
                 component.SetOnPodium(true);
                 racer.m_fCollisionTimer = 1.0f;
                 racer.m_bLargeCollision = true;
                 racer.m_eLargeCollision = RacerBody::kLargeCollFlipOut;
             },
             kStatePodium},
            {"large collision",
             [](Racer& racer, RacerRenderComponent&, GridRace&) {
                 racer.m_fCollisionTimer = 1.0f;
                 racer.m_bLargeCollision = true;
                 racer.m_eLargeCollision = RacerBody::kLargeCollFlipOut;
             },
             kStateCollision},
            {"the special move's cut-scene beats everything",
             [](Racer& racer, RacerRenderComponent& component, GridRace&) {
                 component.SetOnPodium(true);
                 component.m_uFlags |= RacerRenderComponent::kRevengeInCutscene;
                 racer.m_pRevengeManager->m_eRevengeMode = kRevengeCutscene;
             },
             kStateRevenge},
            {"a cut-scene the move does not animate",
             [](Racer& racer, RacerRenderComponent& component, GridRace&) {
                 component.m_uFlags = (component.m_uFlags & ~RacerRenderComponent::kRevengeInCutscene) |
                                      RacerRenderComponent::kRevengeInPlay;
                 racer.m_pRevengeManager->m_eRevengeMode = kRevengeCutscene;
             },
             kStateRaceIdle},
            {"moving", [](Racer& racer, RacerRenderComponent&, GridRace&) { racer.m_fSpeed = 1.0f; }, kStateMovement},
            {"moving in a stunt",
             [](Racer& racer, RacerRenderComponent&, GridRace&) {
                 racer.m_fSpeed = 1.0f;
                 racer.m_bIsInStunt = true;
             },
             kStateStunt},
        };
        const uint32_t flags = c.m_uFlags;
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            c.ResetAnimations();
            c.m_uFlags = flags;
            m_race.buildup = false;
            r.m_fSpeed = 0.0f;
            r.m_eShuntCollDir = Racer::kShuntCollDir_Unknown;
            r.m_bLanding = false;
            r.m_uDisabledFlags = 0;
            r.m_fCollisionTimer = 0.0f;
            r.m_bLargeCollision = false;
            r.m_bIsInStunt = false;
            r.m_pRevengeManager->m_eRevengeMode = kRevengeOff;
            k.set(r, c, m_race);
            c.UpdateActiveAnimationStates();
            EXPECT_EQ(c.CalcAnimationState(), k.expected);
            EXPECT_EQ(c.GetAnimLogicParams()->m_Params.GetIdealStateId(), static_cast<uint32_t>(k.expected));
        }
        r.m_pRevengeManager->m_eRevengeMode = kRevengeOff;

        // The landing clip: hard below the hard threshold, medium below the
        // medium one, soft otherwise; a speed at a threshold is not below it.
        const FlightParams& flight = r.GetRacerSetup()->m_FlightParams;
        const float hard = flight.fLandHardDescentSpeed.GetAsFloat();
        const float medium = flight.fLandMediumDescentSpeed.GetAsFloat();
        ASSERT_LT(hard, medium);
        const struct {
            float speed;
            uint32_t id;
        } landings[] = {{hard - 0.1f, 2}, {hard, 1}, {medium, 0}, {medium + 0.1f, 0}};
        for (const auto& l : landings) {
            r.m_fLandingSpeed = l.speed;
            AnimStateChanged start;
            start.m_uFlags = AnimStateChanged::kStateChanged;
            start.m_uFromState = start.m_uToState = kStateLand;
            RacerRenderComponent::AnimStateChangeCallback(&r, &start);
            EXPECT_EQ(c.GetAnimLogicParams()->m_Params.GetAnimationId(), l.id) << "speed " << l.speed;
            EXPECT_TRUE(c.GetStateParams().m_bPlayingLanding);
        }
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
}

// Blaze stopped on the grid plays its idle selector: the rest clip twice
// (a second of clip each, 50 steps), then a glance about. Moving, a drift
// blends in the lean of its side at full weight once it has grown (0.95 and
// up counts as full). A shunt from the right of medium weight plays that
// jolt once and ends the shunt.
TEST_F(HarbourRace, TheDriverLooksAboutOnTheGridLeansInDriftsAndJoltsInShunts)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        RacerDrawing drawing;
        RacerControlBase::SetCreator(HeldControl::Create);
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        std::vector<std::unique_ptr<Racer>> racers;
        Racer& r = *Place(racers, 0, KoVector3(-60.0f, 0.5f, -68.0f), KoVector3(0.0f, 0.0f, 1.0f));
        r.AutoCreateVehicleDynamicObject(&drawing.factory);
        RacerRenderComponent& c = *r.m_pRenderComponent;
        ASSERT_NE(c.GetController(), nullptr);
        const AnimStatesController& controller = *c.GetController();
        auto playing = [&controller](const char* clip) {
            for (uint32_t i = 0; i < controller.GetNumActiveAnimations(); ++i)
                if (controller.GetActiveAnimation(i).m_uAnimationHash == Hash(clip))
                    return true;
            return false;
        };
        auto step = [&c] {
            c.UpdateActiveAnimationStates();
            c.UpdateActiveAnimations();
        };
        const char* const glances[] = {"idle_look_left", "idle_look_right", "idle_look_up"};
        auto glancing = [&] { return std::any_of(std::begin(glances), std::end(glances), playing); };

        m_race.buildup = true;
        r.m_fSpeed = 0.0f;
        int rest = 0;
        for (; rest < 200 && !glancing(); ++rest) {
            step();
            ASSERT_EQ(controller.m_uCurrStateId, static_cast<uint32_t>(kStateStartLineIdle));
            ASSERT_TRUE(controller.IsAnimationNodeActive(Hash("grid_idle")));
        }
        EXPECT_TRUE(glancing()) << "no glance in " << rest << " steps";
        EXPECT_GE(rest, 95); // the rest clip twice first
        EXPECT_FALSE(playing("idle")) << "a glance plays alone once it has blended in";

        m_race.buildup = false;
        r.m_fSpeed = 1.0f;
        r.m_eDriftState = kDriftingLeft;
        r.m_fDriftAmount = 1.0f;
        for (int i = 0; i < 60; ++i)
            step();
        EXPECT_EQ(controller.m_uCurrStateId, static_cast<uint32_t>(kStateMovement));
        EXPECT_TRUE(playing("drift_left"));
        EXPECT_FALSE(playing("drift_right"));
        r.m_eDriftState = kDriftingRight;
        for (int i = 0; i < 60; ++i)
            step();
        EXPECT_TRUE(playing("drift_right"));
        EXPECT_FALSE(playing("drift_left"));
        r.m_eDriftState = kNoDrift;
        r.m_fDriftAmount = 0.0f;

        r.m_eShuntCollDir = Racer::kShuntCollDir_Right;
        r.m_eShuntCollSeverity = Racer::kShuntCollSeverity_Med;
        step();
        EXPECT_EQ(controller.m_uCurrStateId, static_cast<uint32_t>(kStateShunt));
        bool jolted = false;
        int shunt = 0;
        for (; shunt < 100 && r.m_eShuntCollDir != Racer::kShuntCollDir_Unknown; ++shunt) {
            jolted = jolted || playing("shunt_right_medium");
            EXPECT_FALSE(playing("shunt_left_medium") || playing("shunt_right_heavy"));
            step();
        }
        EXPECT_TRUE(jolted);
        EXPECT_EQ(r.m_eShuntCollDir, Racer::kShuntCollDir_Unknown) << "the jolt ended the shunt";
        EXPECT_LT(shunt, 30); // 24 frames of clip: 20 steps
        step();
        EXPECT_NE(controller.m_uCurrStateId, static_cast<uint32_t>(kStateShunt));

        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
}

// A ghost car animates from its recording while the recording has inputs
// for the moment, the live steering and the overrides left out; without
// them it animates from its own driving.
TEST_F(HarbourRace, AGhostCarAnimatesFromItsRecording)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        RacerDrawing drawing;
        RacerControlBase::SetCreator(HeldControl::Create);
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        std::vector<std::unique_ptr<Racer>> racers;
        Racer& r = *Place(racers, 0, KoVector3(-60.0f, 0.5f, -68.0f), KoVector3(0.0f, 0.0f, 1.0f));
        r.AutoCreateVehicleDynamicObject(&drawing.factory);
        RacerRenderComponent& c = *r.m_pRenderComponent;
        ASSERT_NE(c.GetAnimLogicParams(), nullptr);
        r.m_fSpeed = 0.0f;
        c.m_uiAnimLogicOverrideFlags = 0x1;
        c.m_fvAnimLogicOverrideValues[0] = KoFloatInVec(0.75f);
        // The recording is the race's; the racer only hands it over.
        alignas(8) static unsigned char s_ghostRecord[8];
        r.m_bIsGhostCar = true;
        r.m_pGhostData = reinterpret_cast<GhostData*>(s_ghostRecord);
        sAnimLogicParams recorded;
        recorded.SetIdealStateId(kStateBoost);
        recorded.SetSteering(-0.5f);
        m_race.recorded = recorded;
        c.UpdateActiveAnimationStates();
        const sAnimLogicParams& p = c.GetAnimLogicParams()->m_Params;
        EXPECT_EQ(p.GetIdealStateId(), static_cast<uint32_t>(kStateBoost));
        EXPECT_NEAR(p.GetSteering(), -0.5f, 1.0f / 31.0f);
        m_race.recorded.reset();
        c.UpdateActiveAnimationStates();
        EXPECT_EQ(p.GetIdealStateId(), static_cast<uint32_t>(kStateRaceIdle)) << "its own condition";
        EXPECT_NEAR(p.GetSteering(), 0.75f, 1.0f / 31.0f) << "the override";
        r.m_pGhostData = nullptr;
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
}

// Passengers by their index in order of adding: index "all" finds none,
// while switching "all" switches every one.
TEST_F(HarbourRace, PassengersAreFoundByIndexAndSwitchedTogether)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        RacerDrawing drawing;
        RacerControlBase::SetCreator(HeldControl::Create);
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        std::vector<std::unique_ptr<Racer>> racers;
        Racer& r = *Place(racers, 0, KoVector3(-60.0f, 0.5f, -68.0f), KoVector3(0.0f, 0.0f, 1.0f));
        r.AutoCreateVehicleDynamicObject(&drawing.factory);
        RacerRenderComponent& c = *r.m_pRenderComponent;
        const RacerModelParams& driver = r.GetRacerSetup()->m_aRacerModelParams[1];
        KoRenderTree* tree = nullptr;
        g_forestManager.FindForestAndTree(driver.m_uiForestHash, driver.m_uiTreeHash, &tree);
        ASSERT_NE(tree, nullptr);
        BKTDynamicObject* first = BKTDynamicObject::CreateObject(tree, "first");
        BKTDynamicObject* second = BKTDynamicObject::CreateObject(tree, "second");
        c.AddDynamicObject(RacerRenderComponent::kPassengerModel, first);
        c.AddDynamicObject(RacerRenderComponent::kPassengerModel, second);

        using R = RacerRenderComponent;
        EXPECT_EQ(c.FindObject(R::kPassengerModel, 0), first);
        EXPECT_EQ(c.FindObject(R::kPassengerModel, 1), second);
        EXPECT_EQ(c.FindObject(R::kPassengerModel, 2), nullptr);
        EXPECT_EQ(c.FindObject(R::kPassengerModel, R::kAllModels), nullptr);
        EXPECT_EQ(c.FindObject(R::kRacerEffect, 0), nullptr);
        c.DisableObject(R::kPassengerModel, R::kAllModels);
        EXPECT_EQ(first->m_uFlags & BKTDynamicObject::kEnabled, 0u);
        EXPECT_EQ(second->m_uFlags & BKTDynamicObject::kEnabled, 0u);
        EXPECT_NE(c.GetVehicleModel()->m_uFlags & BKTDynamicObject::kEnabled, 0u) << "passengers only";
        c.EnableObject(R::kPassengerModel, 1);
        EXPECT_EQ(first->m_uFlags & BKTDynamicObject::kEnabled, 0u);
        EXPECT_NE(second->m_uFlags & BKTDynamicObject::kEnabled, 0u);

        // Enabled models are prepared; of those, the ones not left out of
        // the view drawn.
        c.GetVehicleModel()->m_uiDisabledInView = 0x1;
        drawing.commands.Start(BKTRenderCommandManager::kRender);
        c.AddRenderCommands(&drawing.commands);
        EXPECT_EQ(drawing.commands.m_auNumCommands[BKTRenderCommandManager::kRender], 2u);
        drawing.commands.Start(BKTRenderCommandManager::kPrepareForRendering);
        c.AddPrepareForRenderingCommands(&drawing.commands, KoFloatInVec(0.5f));
        EXPECT_EQ(drawing.commands.m_auNumCommands[BKTRenderCommandManager::kPrepareForRendering], 3u);
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
}

// The kart's wheels follow the vehicle: each spins by the distance driven
// over its radius and rides its suspension, the front ones steer; the
// brake lights follow braking, a person's with shorter limits than the AI's.
TEST_F(HarbourRace, TheKartsWheelsAndBrakeLightsFollowTheVehicle)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        RacerDrawing drawing;
        RacerControlBase::SetCreator(HeldControl::Create);
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        std::vector<std::unique_ptr<Racer>> racers;
        Racer& r = *Place(racers, 0, KoVector3(-60.0f, 0.5f, -68.0f), KoVector3(0.0f, 0.0f, 1.0f));
        r.AutoCreateVehicleDynamicObject(&drawing.factory);
        BKTDynamicObject& kart = *r.m_pRenderComponent->GetVehicleModel();
        ASSERT_NE(kart.m_pProceduralAnimator, nullptr);
        ASSERT_EQ(kart.m_pProceduralAnimator->GetType(), VehicleProceduralAnimationComponent::kType);
        auto& wheels = static_cast<VehicleProceduralAnimationComponent&>(*kart.m_pProceduralAnimator);
        EXPECT_EQ(wheels.m_uNumOverrides, 4u);
        EXPECT_EQ(wheels.m_uNumBrakesLightsOn, 1u);
        EXPECT_EQ(wheels.m_uNumBrakesLightsOff, 1u);

        // One step at 0.3 m a step, steering fully left.
        Vehicle& v = *r.m_pVehicle;
        const VehicleParams& params = *v.m_pVehicleParams;
        r.m_fSpeed = 0.3f;
        r.m_fSteering = -1.0f;
        for (WheelData_t& w : v.m_wheel)
            w.m_fRoll = w.m_fTurn = 0.0f;
        wheels.Update();
        const WheelData_t& fl = v.m_wheel[kWheelFL];
        const WheelData_t& rr = v.m_wheel[kWheelRR];
        EXPECT_FLOAT_EQ(fl.m_fRoll.v, 0.3f / params.fWheelRadius[kWheelFL].v);
        EXPECT_FLOAT_EQ(rr.m_fRoll.v, 0.3f / params.fWheelRadius[kWheelRR].v);
        const float steering = r.m_pRenderComponent->GetAnimLogicParams()->m_Params.GetSteering();
        const float expectedTurn = steering < 0.0f ? -steering * params.fMaxWheelTurn[kWheelFL].v
                                                   : steering * params.fMinWheelTurn[kWheelFL].v;
        EXPECT_FLOAT_EQ(fl.m_fTurn.v, expectedTurn);
        EXPECT_EQ(rr.m_fTurn.v, 0.0f);

        // Drawn at the step: the front-left node turned and spun about its
        // pivot, lifted by its suspension.
        v.m_wheel[kWheelFL].m_fTurn = 0.4f;
        v.m_wheel[kWheelFL].m_fOldTurn = 0.4f;
        v.m_wheel[kWheelFL].m_fRenderSuspensionPos = v.m_wheel[kWheelFL].m_fRenderOldSuspensionPos = 0.05f;
        v.m_wheel[kWheelFL].m_uSuspensionFlags = 0;
        v.m_fRemoveSuspensionForModels = 0.0f;
        wheels.PrepareForRendering(KoFloatInVec(1.0f));
        const KoMatrix44* proc = kart.GetLocalProcMatrixPtrByName(Hash("wheel_fl"));
        ASSERT_NE(proc, nullptr);
        KoMatrix44 spin, turn;
        spin.SetToXRotation(fl.m_fRoll.v);
        turn.SetToYRotation(0.4f);
        const KoMatrix44 expected = spin * turn;
        for (const auto& [got, want] : {std::pair{proc->GetRowX(), expected.GetRowX()},
                                        std::pair{proc->GetRowZ(), expected.GetRowZ()}}) {
            EXPECT_NEAR(got.x, want.x, 1e-5f);
            EXPECT_NEAR(got.y, want.y, 1e-5f);
            EXPECT_NEAR(got.z, want.z, 1e-5f);
        }
        EXPECT_NEAR(proc->GetRowW().y, 0.05f, 1e-6f);

        // The brake lights, frame by frame: (brake, accelerator) in, lit out.
        struct Frame {
            float brake, accelerator;
            bool lit;
        };
        const auto run = [&](ControlType_t type, const std::vector<Frame>& frames) {
            r.m_pControl->m_eControlType = type;
            wheels.m_uFlags = 0;
            wheels.m_iBrakesOnCounter = wheels.m_iBrakesOffCounter = 0;
            int n = 0;
            for (const Frame& f : frames) {
                r.m_pControl->m_ControlData.SetBrake(f.brake);
                r.m_pControl->m_ControlData.SetAccelerator(f.accelerator);
                wheels.PrepareForRendering(KoFloatInVec(1.0f));
                EXPECT_EQ((wheels.m_uFlags & VehicleProceduralAnimationComponent::kBrakesShowing) != 0, f.lit)
                    << "frame " << n;
                ++n;
            }
        };
        // A person's tap after three frames off shows for two frames; braking
        // while accelerating shows nothing.
        run(kControlType_Human, {{0, 0, false}, {0, 0, false}, {0, 0, false}, {1, 0, true}, {0, 0, true},
                                 {0, 0, false}, {1, 1, false}});
        // The AI waits eight frames off and holds for eight.
        std::vector<Frame> ai(8, Frame{0, 0, false});
        ai.push_back({1, 0, true});
        for (int i = 0; i < 7; ++i)
            ai.push_back({0, 0, true});
        ai.push_back({0, 0, false});
        run(kControlType_Ai, ai);
        // A special move's cut-scene keeps them off, whatever the pedals.
        r.m_pRevengeManager->m_eRevengeMode = kRevengeCutscene;
        run(kControlType_Human, {{0, 0, false}, {0, 0, false}, {0, 0, false}, {1, 0, false}});
        r.m_pRevengeManager->m_eRevengeMode = kRevengeOff;

        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
}

// Which wheel each override kind advances and draws: the front-left group
// advances that wheel once a step however many name it, other kinds once
// per record; kinds past the last do nothing; without suspension only the
// kinds that need none are drawn.
TEST_F(HarbourRace, WheelOverridesShareTheFrontLeftAdvance)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        RacerDrawing drawing;
        RacerControlBase::SetCreator(HeldControl::Create);
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        RacerSetup& setup = *m_setups[0];
        setup.m_uNumVehicleProcduralAnimationOverrides = 0;
        setup.AddVehicleProceduralAnimationOverride(Hash("wheel_fl"), kFrontLeftWheel, kHashNone);
        setup.AddVehicleProceduralAnimationOverride(Hash("wheel_fr"), kJustSpinBRWheel, kHashNone);
        setup.AddVehicleProceduralAnimationOverride(Hash("wheel_rl"), kFrontRightWheel, kHashNone);
        setup.AddVehicleProceduralAnimationOverride(Hash("wheel_rr"), kFrontRightWheel, kHashNone);
        setup.AddVehicleProceduralAnimationOverride(Hash("wheel_rr"), static_cast<ProceduralAnimationOverride_t>(72),
                                                    kHashNone);
        std::vector<std::unique_ptr<Racer>> racers;
        Racer& r = *Place(racers, 0, KoVector3(-60.0f, 0.5f, -68.0f), KoVector3(0.0f, 0.0f, 1.0f));
        r.AutoCreateVehicleDynamicObject(&drawing.factory);
        BKTDynamicObject& kart = *r.m_pRenderComponent->GetVehicleModel();
        auto& wheels = static_cast<VehicleProceduralAnimationComponent&>(*kart.m_pProceduralAnimator);
        Vehicle& v = *r.m_pVehicle;
        for (WheelData_t& w : v.m_wheel)
            w.m_fRoll = w.m_fOldRoll = 0.0f;
        r.m_fSpeed = 0.28f;
        wheels.Update();
        const float step = 0.28f / v.m_pVehicleParams->fWheelRadius[kWheelFL].v;
        EXPECT_FLOAT_EQ(v.m_wheel[kWheelFL].m_fRoll.v, step);
        EXPECT_FLOAT_EQ(v.m_wheel[kWheelFR].m_fRoll.v, 2.0f * step);
        EXPECT_EQ(v.m_wheel[kWheelRL].m_fRoll.v, 0.0f);
        EXPECT_EQ(v.m_wheel[kWheelRR].m_fRoll.v, 0.0f);

        // The spin-only kind on the front-right node turns with the
        // front-left wheel and stays where it is.
        v.m_fRemoveSuspensionForModels = 1.0f;
        KoMatrix44 untouched = KoMatrix44Constants::g_IDENTITY;
        untouched.SetRowW(KoVector4(7.0f, 7.0f, 7.0f, 1.0f));
        *kart.GetLocalProcMatrixPtrByName(Hash("wheel_fl")) = untouched;
        wheels.PrepareForRendering(KoFloatInVec(1.0f));
        const KoMatrix44& fr = *kart.GetLocalProcMatrixPtrByName(Hash("wheel_fr"));
        KoMatrix44 spin;
        spin.SetToXRotation(step);
        EXPECT_NEAR(fr.GetRowY().z, spin.GetRowY().z, 1e-5f);
        EXPECT_EQ(fr.GetRowW().y, 0.0f);
        // Without suspension the front-left kind rests.
        EXPECT_EQ(kart.GetLocalProcMatrixPtrByName(Hash("wheel_fl"))->GetRowW().x, 7.0f);

        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
}

// A driver whose look-at block asks for a controller turns its neck toward
// its target: the turned head fades in over five frames, and once the
// controller is disabled the angles decay by an eighth a frame before the
// weight falls; a reset keeps the pitch.
TEST_F(HarbourRace, TheDriversHeadTurnsToItsTargetAndBack)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    {
        RacerDrawing drawing;
        RacerControlBase::SetCreator(HeldControl::Create);
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        LookAtParams& lookAt = m_setups[0]->m_LookAtParams[kDriverAnim - 1];
        lookAt.bUseLookAtController = true;
        lookAt.uBoneHash = Hash("head");
        std::vector<std::unique_ptr<Racer>> racers;
        Racer& r = *Place(racers, 0, KoVector3(-60.0f, 0.5f, -68.0f), KoVector3(0.0f, 0.0f, 1.0f));
        r.AutoCreateVehicleDynamicObject(&drawing.factory);
        CharacterProceduralAnimationComponent* head =
            RacerRenderComponent::FindCharacterAnimation(r.m_pRenderComponent->GetDriverModel());
        ASSERT_NE(head, nullptr);
        LookAtController* look = head->GetLookAtController();
        ASSERT_NE(look, nullptr);
        EXPECT_FALSE(look->m_bEnabled);
        EXPECT_EQ(look->m_uBoneNameHash, Hash("head"));

        // A target straight above the neck: pitch chases 0.75, yaw stays 0.
        const KoMatrix44* neck = r.m_pRenderComponent->GetDriverModel()->GetWorldMatrixPtrByName(Hash("head"));
        ASSERT_NE(neck, nullptr);
        look->SetTarget(KoVector3(neck->GetRowW().x, neck->GetRowW().y + 10.0f, neck->GetRowW().z));
        look->m_bEnabled = true;
        const float weights[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
        float pitch = 0.0f;
        for (float w : weights) {
            head->PrepareForRendering(KoFloatInVec(1.0f));
            pitch += (0.75f - pitch) * 0.125f;
            EXPECT_NEAR(look->m_BlendFactor.v, w, 1e-5f);
            EXPECT_NEAR(look->m_fCurrentPitch.v, pitch, 1e-4f);
            EXPECT_NEAR(look->m_fCurrentYaw.v, 0.0f, 1e-5f);
        }

        // Disabled: the pitch comes back by an eighth a frame and the weight
        // holds until it has.
        look->m_bEnabled = false;
        head->PrepareForRendering(KoFloatInVec(1.0f));
        EXPECT_NEAR(look->m_fCurrentPitch.v, pitch * 0.875f, 1e-4f);
        EXPECT_EQ(look->m_BlendFactor.v, 1.0f);
        head->Reset();
        EXPECT_EQ(look->m_BlendFactor.v, 0.0f);
        EXPECT_NEAR(look->m_fCurrentPitch.v, pitch * 0.875f, 1e-4f) << "a reset keeps the pitch";
        int frames = 0;
        while (std::fabs(look->m_fCurrentPitch.v) >= LookAtController::kSettled && frames < 200) {
            head->PrepareForRendering(KoFloatInVec(1.0f));
            ++frames;
        }
        EXPECT_LT(frames, 200);
        const float before = look->m_BlendFactor.v;
        head->PrepareForRendering(KoFloatInVec(1.0f));
        EXPECT_NEAR(look->m_BlendFactor.v, std::max(before - 0.2f, 0.0f), 1e-5f);

        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    g_pCollisionWorld = nullptr;
}

// Two sample racers with their models and heads on the harbour, the driver
// free to react (above 100 mph, on its wheels, driving): the one that moves
// up a place plays its overtake reaction, its node active in the graph, and
// the driver it passed, 10 m behind, turns its head to it.
TEST_F(HarbourRace, AnOvertakePlaysTheReactionAndThePassedDriverLooksAtTheOvertaker)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    CsvTable table({{std::string("Reactions"),
                     std::string("name, Reason:string, Type:string, Priority:string, LifeTime:float, "
                                 "Probability:float\n"
                                 "Overtake, Overtake, Positive, High, 2.0, 1.0\n")}});
    RacerReactionsComponent::SetupReactionsDictionary(table.Data());
    {
        RacerDrawing drawing;
        m_race.models = &drawing.factory;
        RacerControlBase::SetCreator(HeldControl::Create);
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        // The sample drivers' own look-at: the "head" branch, at racers
        // within 15 m.
        for (const RacerSetup* setup : m_setups) {
            const LookAtParams& lookAt = setup->m_LookAtParams[kDriverAnim - 1];
            EXPECT_TRUE(lookAt.bUseLookAtController) << setup->m_sName;
            EXPECT_EQ(lookAt.uBoneHash, Hash("head")) << setup->m_sName;
            EXPECT_EQ(lookAt.fLookAtRadiusSquared.v, 225.0f) << setup->m_sName;
        }
        std::vector<std::unique_ptr<Racer>> racers;
        const KoVector3 forward(0.0f, 0.0f, 1.0f);
        Racer& passed = *Place(racers, 0, KoVector3(-60.0f, 0.5f, -68.0f), forward);
        Racer& overtaker = *Place(racers, 1, KoVector3(-60.0f, 0.5f, -58.0f), forward);
        for (int i = 0; i < 50; ++i)
            Step(*circuit, world, racers); // down on their wheels
        ASSERT_NE(passed.m_pReactionsComponent, nullptr);
        ASSERT_NE(overtaker.m_pReactionsComponent, nullptr);
        EXPECT_EQ(passed.m_pReactionsComponent->m_uLookAtCount, 1u);
        const auto freeToReact = [](Racer& r) {
            ASSERT_FALSE(r.IsAirborne());
            r.m_fSpeedMPH = 120.0f;
            r.m_pRenderComponent->GetController()->m_uCurrStateId = Racer::kStateMovement;
            r.m_pReactionsComponent->m_fReactionTimer = 0.0f;
        };

        m_race.raceTime = 100;
        m_race.order = {0, 1};
        overtaker.m_pReactionsComponent->Update();
        EXPECT_EQ(overtaker.m_pReactionsComponent->m_iReactionLastPos, 1);
        m_race.order = {1, 0};
        freeToReact(overtaker);
        overtaker.m_pReactionsComponent->Update();
        EXPECT_EQ(overtaker.m_pReactionsComponent->m_uNumStackEntries, 0u) << "played";
        EXPECT_NE(overtaker.m_pRenderComponent->m_uFlags & RacerRenderComponent::kReactionPlaying, 0u);
        EXPECT_TRUE(overtaker.m_pRenderComponent->GetController()->IsAnimationNodeActive(0xA7A4B00F));

        // Going slower than 100 mph, the passed driver neither reacts nor looks.
        LookAtController* look =
            RacerRenderComponent::FindCharacterAnimation(passed.m_pRenderComponent->GetDriverModel())
                ->GetLookAtController();
        ASSERT_NE(look, nullptr);
        passed.m_pReactionsComponent->Update();
        EXPECT_FALSE(look->m_bEnabled);
        passed.m_pReactionsComponent->m_afLookAtTimer[0] = 0.0f;
        freeToReact(passed);
        passed.m_pReactionsComponent->Update();
        EXPECT_EQ(passed.m_pReactionsComponent->m_apBodyToLookAt[0], &overtaker);
        EXPECT_TRUE(look->m_bEnabled);
        const KoVector3 up = overtaker.GetWorldTransform().GetRowY().AsKoVector3();
        EXPECT_NEAR((look->m_TargetWS - (overtaker.m_vPosition + up * 2.0f)).GetLength().v, 0.0f, 1e-4f);

        // Its next pick may not be the same racer again: the head lets go.
        passed.m_pReactionsComponent->m_afLookAtTimer[0] = 0.0f;
        freeToReact(passed);
        passed.m_pReactionsComponent->Update();
        EXPECT_EQ(passed.m_pReactionsComponent->m_apBodyToLookAt[0], nullptr);
        EXPECT_FALSE(look->m_bEnabled);

        m_race.models = nullptr;
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    RacerReactionsComponent::ReleaseReactionsDictionary();
    g_pCollisionWorld = nullptr;
}

// The car viewer's look-at test: with no racer to look at, the driver's
// head follows a target 32 m out that circles the racer, there and back
// every 2047 frames; without the test the head lets go.
TEST_F(HarbourRace, TheCarViewersLookAtTestTurnsTheHeadToACirclingTarget)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    struct LookAtTest : RacerToolServices {
        bool IsCarViewerTestingLookAt() const override { return testing; }
        bool testing = true;
    } tools;
    RacerToolServices::Set(&tools);
    {
        RacerDrawing drawing;
        m_race.models = &drawing.factory;
        RacerControlBase::SetCreator(HeldControl::Create);
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        LookAtParams& lookAt = m_setups[0]->m_LookAtParams[kDriverAnim - 1];
        lookAt.bUseLookAtController = true;
        lookAt.uBoneHash = Hash("head");
        std::vector<std::unique_ptr<Racer>> racers;
        Racer& r = *Place(racers, 0, KoVector3(-60.0f, 0.5f, -68.0f), KoVector3(0.0f, 0.0f, 1.0f));
        RacerReactionsComponent& reactions = *r.m_pReactionsComponent;
        LookAtController* look =
            RacerRenderComponent::FindCharacterAnimation(r.m_pRenderComponent->GetDriverModel())->GetLookAtController();
        ASSERT_NE(look, nullptr);
        const auto step = [&](uint32_t frame) {
            GameTime::ms_uiFrameCount = frame;
            reactions.m_afLookAtTimer[0] = 0.0f;
            reactions.Update();
        };

        // The viewer's switch alone does nothing outside the car viewer.
        step(0);
        EXPECT_FALSE(look->m_bEnabled);
        m_race.carViewer = true;
        const struct {
            uint32_t frame;
            float x, z; // the target's offset from the racer
        } cases[] = {{0, 0.0f, 32.0f}, {256, 0.0f, -32.0f}, {512, 0.0f, 32.0f}, {2047, 0.0f, 32.0f}};
        for (const auto& c : cases) {
            step(c.frame);
            ASSERT_TRUE(look->m_bEnabled) << c.frame;
            const KoVector3 offset = look->m_TargetWS - r.m_vPosition;
            EXPECT_NEAR(offset.x, c.x, 0.25f) << c.frame; // the frames fall near, not on, the turns
            EXPECT_NEAR(offset.y, 1.5f, 1e-4f) << c.frame;
            EXPECT_NEAR(offset.z, c.z, 0.25f) << c.frame;
        }
        // A quarter of the way round, the target stands to the side.
        step(128);
        const KoVector3 side = look->m_TargetWS - r.m_vPosition;
        EXPECT_NEAR(std::fabs(side.x), 32.0f, 0.25f);
        EXPECT_NEAR(side.z, 0.0f, 0.25f);

        tools.testing = false;
        step(1);
        EXPECT_FALSE(look->m_bEnabled);

        m_race.models = nullptr;
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    RacerToolServices::Set(nullptr);
    g_pCollisionWorld = nullptr;
}

// Blaze round the harbour with the race's shadow and skid-mark makers
// installed: each drawn frame with its wheels down puts its contact shadow
// in the graphics stream, and its tyres leave strips on the tarmac.
TEST_F(HarbourRace, ARacersFramesDrawItsShadowAndSkidStrips)
{
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    OcclusionShadow::InstallCreator();
    SkidMarkExtruder::InstallCreator();
    {
        RacerDrawing drawing;
        KoPlatformImmediatePrimitive::Initialise(); // the strips' vertex buffers
        m_race.models = &drawing.factory;
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        const NavTrackMarker* grid = Navigation::s_pNavigation->FindGridPosition(1);
        ASSERT_NE(grid, nullptr);
        std::vector<std::unique_ptr<Racer>> racers;
        Racer& r = *Place(racers, 0, grid->m_vPos.Get(), grid->m_vDir.Get(), grid->m_vUp.Get());
        ASSERT_NE(r.GetVehicleModel(), nullptr);
        r.m_bForcePassVisibilityTest = true;

        std::vector<host_gx::DrawRecord> stream;
        host_gx::SetDrawSink(&stream);
        const auto drawn = [&](auto draw) {
            stream.clear();
            draw();
            return !stream.empty();
        };
        int wheelsDownFrames = 0, shadowFrames = 0, stripFrames = 0;
        for (int step = 0; step < 400; ++step) {
            Step(*circuit, world, racers);
            drawing.commands.Start(BKTRenderCommandManager::kPrepareForRendering);
            r.AddPrepareForRenderingCommands(&drawing.commands, KoFloatInVec(1.0f));
            drawing.commands.ProcessCommands(BKTRenderCommandManager::kPrepareForRendering);
            r.PostPrepareForRendering(KoFloatInVec(1.0f));
            drawing.LookAt(r.m_vPosition);
            KoTempAllocSetCurrentBuffer(step & 1); // a new frame's temporary memory
            const bool down = r.m_pVehicle->m_uNumWheelsOnGround == kMaxNumWheels;
            wheelsDownFrames += down;
            shadowFrames += down && drawn([&] { r.RenderOcclusionShadow(); });
            stripFrames += drawn([&] { r.RenderTrackMarks(); });
        }
        host_gx::SetDrawSink(nullptr);
        EXPECT_GT(wheelsDownFrames, 300);
        EXPECT_EQ(shadowFrames, wheelsDownFrames) << "the shadow on every frame with the wheels down";
        EXPECT_GT(stripFrames, wheelsDownFrames / 2) << "the tyres mark the harbour's tarmac";

        // The approval viewer showing one model on its own shows no shadow;
        // driving normally in it, the racer casts one.
        ASSERT_EQ(r.m_pVehicle->m_uNumWheelsOnGround, kMaxNumWheels);
        struct ViewModels : RacerToolServices {
            uint32_t GetCarViewerViewModels() const override { return model; }
            uint32_t model = 1;
        } viewer;
        RacerToolServices::Set(&viewer);
        m_race.approvalViewer = true;
        host_gx::SetDrawSink(&stream);
        EXPECT_FALSE(drawn([&] { r.RenderOcclusionShadow(); }));
        viewer.model = 0;
        EXPECT_TRUE(drawn([&] { r.RenderOcclusionShadow(); }));
        m_race.approvalViewer = false;
        RacerToolServices::Set(nullptr);
        host_gx::SetDrawSink(nullptr);

        m_race.models = nullptr;
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
        KoPlatformImmediatePrimitive::Cleanup();
    }
    VehicleMarkServices::ms_pCreateShadow = nullptr;
    VehicleMarkServices::ms_pCreateSkidMark = nullptr;
    g_pCollisionWorld = nullptr;
}

// Each sample kart carries the boost trails its column of the trails sheet
// names: drawn with the material of its own forest, swept along the
// cross-section its model file holds, keeping the samples asked for and
// following the named branches rather than the model's root.
TEST_F(HarbourRace, TheSampleKartsCarryTheirBoostTrails)
{
    struct Expected {
        const char* material;
        int points;
        int samples;
        std::vector<const char*> branches; // newest trail first
    };
    const Expected expected[] = {{"trail_fire", 5, 30, {"trail_r", "trail_l"}},
                                 {"trail_petal", 3, 24, {"exhaust_1"}}};
    GameTimeScope time;
    EmCollisionWorld world;
    g_pCollisionWorld = &world;
    const TrailShapeExtruderCreator savedCreator = GetTrailShapeExtruderCreator();
    TrailShapeExtruder::InstallCreator();
    {
        RacerDrawing drawing;
        m_race.models = &drawing.factory;
        auto circuit = std::make_unique<Circuit>();
        circuit->Configure(m_track);
        circuit->Setup(false);
        std::vector<std::unique_ptr<Racer>> racers;
        const NavTrackMarker* grid = Navigation::s_pNavigation->FindGridPosition(1);
        ASSERT_NE(grid, nullptr);
        for (uint32_t id : {0u, 1u}) {
            const Expected& want = expected[id];
            SCOPED_TRACE(want.material);
            const Racer& racer = *Place(racers, id, grid->m_vPos.Get(), grid->m_vDir.Get(), grid->m_vUp.Get());
            const BKTDynamicObject* kart = racer.m_pRenderComponent->GetVehicleModel();
            ASSERT_NE(kart, nullptr);
            const KoRenderInstance& instance = *kart->m_pInstance;
            std::vector<uint32_t> followed;
            for (const BKTTrail* trail = kart->m_pTrail; trail != nullptr; trail = trail->m_pNext) {
                const auto& ribbon = static_cast<const TrailShapeExtruder&>(*trail->m_pTrailExtruder);
                ASSERT_NE(ribbon.m_pMaterial, nullptr);
                EXPECT_STREQ(ribbon.m_pMaterial->m_pName.get(), want.material);
                EXPECT_EQ(ribbon.m_iNumPoints, want.points);
                EXPECT_EQ(ribbon.m_iMaxItemsInTrailBuffer, want.samples);
                followed.push_back(static_cast<uint32_t>(trail->m_pTrailMatrix - &instance.m_pWorldMatrices[0]));
            }
            std::vector<uint32_t> named;
            for (const char* branch : want.branches)
                named.push_back(instance.m_pTree->GetBranchIndex(Hash(branch)));
            EXPECT_EQ(followed, named);
            EXPECT_EQ(std::count(named.begin(), named.end(), 0u), 0); // none falls back to the root
        }
        m_race.models = nullptr;
        m_race.racers.clear();
        racers.clear();
        circuit->Cleanup(false);
    }
    SetTrailShapeExtruderCreator(savedCreator);
    g_pCollisionWorld = nullptr;
}
