#include <algorithm>
#include <cmath>
#include <vector>

#include "../engine/RenderStateFixture.h"
#include "../racer/PursuitControl.h"
#include "RaceManagerHarbour.h"
#include "RecordingState.h"
#include "framework/GameTime.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "engine/effects/RenderWiiCharacterShadowMaps.h"
#include "engine/state/KoTempAlloc.h"
#include "race/BKTHost.h"
#include "race/HUDController.h"
#include "race/RacerInfo.h"
#include "resources/loading/ResourceManager.h"
#include "ui/objects/CTextureObject.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffResourceHooks.h"
#include "racer/anim/AnimStateChanged.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavRacingLineTracker.h"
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
        const uint32_t racers = manager->GetNumActiveRacers();
        for (uint32_t id = 0; id < racers; ++id)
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
        for (uint32_t id = 0; id < racers; ++id) {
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

int* s_projected = nullptr; // the frame's shadow projections, counted

// The race draws its racers: each has its kart and driver in the race's
// object factory; a frame prepared after two seconds' driving has every
// kart where its racer is, and its drawing puts the racers' primitives on
// the chip, which the switch that hides the racers takes off again.
TEST_F(RaceManagerRun, EachFrameDrawsTheRacersWhereTheyAre)
{
    alignas(32) static uint8_t s_drawFifo[64 * 1024];
    ResetRenderChip(s_drawFifo, sizeof s_drawFifo);
    RacerControlBase::SetCreator(PursuitControl::Create);
    RecordingStates states({STATE_Racing});
    BKTCameraManager::Init();
    const uint32_t savedViews = KoCameraManager::ms_uNumViews;
    KoCameraManager::ms_uNumViews = 1;
    Describe(kGameType_Race);
    Place();
    BKTCameraManager::AddRacer(manager->GetRacer(0), 0);
    StartRacing();
    const auto inFactory = [&](const BKTDynamicObject* model) {
        for (const BKTDynamicObject* o = manager->GetObjectFactory()->m_pObjectList; o != nullptr; o = o->m_pNext)
            if (o == model)
                return true;
        return false;
    };
    for (uint32_t id = 0; id < kRacers; ++id) {
        const RacerRenderComponent* render = manager->GetRacer(id)->m_pRenderComponent;
        ASSERT_NE(render, nullptr) << id;
        EXPECT_TRUE(inFactory(render->GetVehicleModel())) << id;
        EXPECT_TRUE(inFactory(render->GetDriverModel())) << id;
    }
    Run(2.0f);
    manager->EnableGameCameras();
    manager->PrepareForRendering(KoFloatInVec(1.0f));
    for (uint32_t id = 0; id < kRacers; ++id) {
        const Racer& racer = *manager->GetRacer(id);
        const KoVector3 kart = racer.m_pRenderComponent->GetVehicleModel()->GetWorldTransform()->GetRowW().AsKoVector3();
        EXPECT_LT((kart - racer.GetPositionForModels()).GetLength().v, 1.0f) << id;
    }
    const auto drawn = [&] {
        // The chip plays the models' lists for a reader of what it draws.
        std::vector<host_gx::DrawRecord> drawn;
        host_gx::SetDrawSink(&drawn);
        manager->Render();
        host_gx::SetDrawSink(nullptr);
        return static_cast<uint32_t>(drawn.size());
    };
    const uint32_t withRacers = drawn();
    RaceManager::g_bHideRacerModels = true;
    const uint32_t without = drawn();
    RaceManager::g_bHideRacerModels = false;
    EXPECT_GT(withRacers, without);

    // The racers near the view cast their models' shadows onto the circuit's
    // collision mesh, and the race projects them right after the circuit.
    RenderWiiCharacterShadowMaps::Initialise(GX_TF_I4, 256, 256, true);
    KoTempAllocInit(512 * 1024, 512 * 1024); // the maps' texels, for the frame
    RenderWiiCharacterShadowMaps& shadows = *RenderWiiCharacterShadowMaps::GetInstance();
    const auto* mesh = manager->GetCircuit()->GetCollisionMesh();
    ASSERT_NE(mesh, nullptr);
    std::vector<host_gx::DrawRecord> mapped; // the maps are drawn for a reader
    host_gx::SetDrawSink(&mapped);
    shadows.RenderMaps(mesh);
    host_gx::SetDrawSink(nullptr);
    EXPECT_GT(shadows.m_NumMapsUsed, 0u);
    int projected = 0;
    s_projected = &projected;
    RaceManager::ms_pfnRenderProjectedShadows = [] { ++*s_projected; };
    drawn();
    RaceManager::ms_pfnRenderProjectedShadows = nullptr;
    EXPECT_EQ(projected, 1);
    RenderWiiCharacterShadowMaps::Shutdown();
    manager->CleanupRace(false);
    KoCameraManager::ms_uNumViews = savedViews;
    BKTCameraManager::Reset();
}

// The HUD's UI set from the sample disc over a four-racer harbour race,
// racer 0 the player, in the layout of `players` views.
class RaceManagerHud : public RaceManagerRun {
protected:
    static constexpr const char* kPackage = "Resource/VornToolResources/HUD";
    static constexpr uint32_t kRacersHere = 4;
    static constexpr float kBarHeight = 0.6f; // the bar-point keys' travel, foot to top

    void SetUp() override
    {
        RaceManagerRun::SetUp();
        RacerControlBase::SetCreator(PursuitControl::Create);
        // The start-up load ran without the UI runtime: its handlers join
        // now, once for the program.
        const VornToolSetHooks hooks = ViffResourceHooks();
        SetVornToolSetHooks(hooks);
        static const bool registered = (hooks.registerHandlers(), hooks.registerTextureHandler(), true);
        (void)registered;
        ResourceManager::s_pResourceManager->LoadCompressedVornToolResource(kPackage);
        ResourceManager::s_pResourceManager->WaitLoad(kPackage);
        RecordingState::s_actions["update Racing"] = [](StateBase&) {
            RaceHandler::UpdateTimer();
            RaceHandler::UpdateRacerInfos();
            RaceHandler::UpdateCurrentPositions();
        };
    }
    void TearDown() override
    {
        if (m_scene != 0)
            g_scene_manager.KillScene(m_scene);
        ResourceManager::s_pResourceManager->UnloadResource(kPackage);
        SetVornToolSetHooks({});
        BKTCameraManager::ms_uNumPlayers = m_savedPlayers;
        KoCameraManager::ms_uNumViews = m_savedViews;
        RaceManagerRun::TearDown();
    }
    // The race placed and started with the HUD scene `scene` up; the HUD is
    // the race manager's.
    HUDController* StartHudRace(uint32_t players, const char* scene, uint32_t gameType = kGameType_Race)
    {
        m_scene = Hash(scene);
        EXPECT_TRUE(g_scene_manager.CreateScene(m_scene, true, 0)) << scene;
        BKTCameraManager::ms_uNumPlayers = players;
        KoCameraManager::ms_uNumViews = players;
        Describe(gameType, 0, kRacersHere);
        Place();
        manager->GetRacer(0)->m_pControl->m_eControlType = kControlType_Human;
        StartRacing();
        return manager->GetHudController();
    }
    static float Height(const char* group)
    {
        const CurrentKeyFrameState* state = g_scene_manager.GetObjectState(Hash(group));
        return state != nullptr ? static_cast<float>(state->KeyframeData.y) : -1.0f;
    }
    static float HeightAt(float fraction) { return kBarHeight * (1.0f - fraction); }

    RecordingStates m_states{STATE_Racing};
    uint32_t m_scene = 0;
    uint32_t m_savedPlayers = BKTCameraManager::ms_uNumPlayers;
    uint32_t m_savedViews = KoCameraManager::ms_uNumViews;
};

// One view: every racer's marker sits where its race distance puts it in
// the 1000 m window round the player, the four lap ticks stay in the
// window, the finish line shows while the start line is in it, and the
// full clean-up deletes the HUD.
TEST_F(RaceManagerHud, TheBarFollowsTheRacersRaceDistances)
{
    constexpr float kWindow = 500.0f;
    HUDController* hud = StartHudRace(1, "HUD");
    ASSERT_NE(hud, nullptr);

    const uint32_t icon = Hash("HUD\\ITEM_IMG");
    const CTextureObject* iconObject = g_object_manager.GetTextureObject(icon);
    ASSERT_NE(iconObject, nullptr);
    const uint32_t emptyIcon = iconObject->ptextureobjectdata->texture_hash;
    hud->SetNewGadgetTexture(0, Hash("HEAD_MARLA"), 0);
    EXPECT_EQ(iconObject->ptextureobjectdata->texture_hash, emptyIcon) << "not before the HUD is initialised";
    hud->InitaliseHUD();
    hud->InitaliseProgressBar();
    hud->m_bRaceUnderway = true;
    hud->SetNewGadgetTexture(0, Hash("HEAD_MARLA"), 0);
    EXPECT_EQ(iconObject->ptextureobjectdata->texture_hash, Hash("HEAD_MARLA"));
    hud->SetNewGadgetTexture(1, emptyIcon, 0); // no second view: ignored
    EXPECT_EQ(iconObject->ptextureobjectdata->texture_hash, Hash("HEAD_MARLA"));

    const auto height = Height;
    const auto heightAt = HeightAt;
    // A tick sits at its distance's place in the window, or, when it just
    // left one end, at the other end. (The harbour's lap is shorter than the
    // window, so a tick placed at an end reads back inside it.)
    const char* const ticks[] = {"lap_group_1", "lap_group_2", "lap_group_3", "lap_group_4"};
    auto expectTicks = [&](float player, int sample) {
        for (int t = 0; t < 4; ++t) {
            const PositionMarkers& tick = hud->m_aLapMarkers[t];
            EXPECT_TRUE(tick.m_bActive) << t;
            const float f =
                0.5f * (1.0f + Viff::NavData::Navigation::GetTrackDistTo(player, tick.ftCurrentTrackDist) / kWindow);
            const float h = height(ticks[t]);
            const bool atFoot = tick.ftCurrentTrackDist == player - kWindow && h == heightAt(0.0f);
            const bool atTop = tick.ftCurrentTrackDist == player + kWindow && h == heightAt(1.0f);
            if (!atFoot && !atTop) {
                EXPECT_NEAR(h, heightAt(f), 1e-3f) << ticks[t] << " at sample " << sample;
            }
        }
    };
    // Fresh, two ticks split the window in thirds.
    EXPECT_NEAR(height(ticks[0]), heightAt(1.0f / 3.0f), 1e-4f);
    EXPECT_NEAR(height(ticks[1]), heightAt(2.0f / 3.0f), 1e-4f);
    expectTicks(RaceHandler::GetRacerInfo(0u)->GetCurrentTrackDistance(), -1);

    std::vector<float> lastHeights;
    bool moved = false;
    for (int sample = 0; sample < 5; ++sample) {
        Run(3.0f);
        hud->UpdateProgressBar();
        const float player = RaceHandler::GetRacerInfo(0u)->GetCurrentTrackDistance();
        std::vector<float> heights;
        for (uint32_t id = 0; id < kRacersHere; ++id) {
            const float d = Viff::NavData::Navigation::GetTrackDistTo(
                player, RaceHandler::GetRacerInfo(id)->GetCurrentTrackDistance());
            ASSERT_LT(std::fabs(d), kWindow) << "the racers stay together in this short race";
            const std::string group = id == 0 ? "player_group_1" : "rival_group_" + std::to_string(id + 1);
            heights.push_back(height(group.c_str()));
            EXPECT_NEAR(heights.back(), heightAt(0.5f * (1.0f + d / kWindow)), 1e-3f)
                << group << " at sample " << sample;
            EXPECT_TRUE(g_scene_manager.IsObjectVisible(Hash(group.c_str()))) << group;
        }
        moved = moved || (!lastHeights.empty() && heights != lastHeights);
        lastHeights = heights;
        expectTicks(player, sample);
        const float line = Viff::NavData::Navigation::GetTrackDistTo(manager->GetCircuit()->m_afCheckpoints[0],
                                                                     manager->GetRacer(0)->GetTrackDist());
        const bool near = std::fabs(line) <= kWindow;
        EXPECT_EQ(g_scene_manager.IsObjectVisible(Hash("finish_group")), near) << sample;
        if (near) {
            EXPECT_NEAR(height("finish_group"), heightAt(std::clamp(0.5f * (1.0f - line / kWindow), 0.0f, 1.0f)),
                        1e-3f);
        }
        if (sample == 0) {
            EXPECT_TRUE(near) << "the race starts at the line";
        }
    }
    EXPECT_TRUE(moved) << "the markers follow the racers";

    manager->CleanupRace(false);
    EXPECT_EQ(manager->GetHudController(), nullptr);
}

// A time trial's completed lap shows the lap timer (on the mission scene,
// which holds it) and flashes it.
TEST_F(RaceManagerHud, ATimeTrialLapFlashesTheLapTimer)
{
    HUDController* hud = StartHudRace(1, "HUD", kGameType_TimeTrial);
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("MISION_HUD"), true, 0));
    hud->InitaliseHUD();
    CObjectEntry* timer = g_scene_manager.GetObject(Hash("MISION_HUD\\TIMER"));
    CObjectEntry* flash = g_scene_manager.GetObject(Hash("MISION_HUD\\TIMER_FLASH"));
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(timer->GetKeyFrameState()->KeyframeData.is_on, 0) << "hidden until the HUD shows it";
    EXPECT_FALSE(flash->m_bIsPlayingAnimation);

    manager->GetRacer(0)->OnLapComplete();
    EXPECT_NE(timer->GetKeyFrameState()->KeyframeData.is_on, 0);
    EXPECT_TRUE(flash->m_bIsPlayingAnimation);
    g_scene_manager.UpdateScenes();
    EXPECT_NE(flash->GetKeyFrameState()->KeyframeData.is_on, 0);
    EXPECT_GT(flash->GetKeyFrameState()->KeyframeData.a, 0) << "the flash is seen";
    g_scene_manager.KillScene(Hash("MISION_HUD"));
}

// Split screen: the bar spans the race, and the lap ticks divide it by the
// laps, five at most, so eight laps use all four ticks.
TEST_F(RaceManagerHud, SplitScreenLapTicksDivideTheRace)
{
    HUDController* hud = StartHudRace(2, "HUD_2P_SPLIT");
    ASSERT_NE(hud, nullptr);
    hud->InitaliseHUD();
    const char* const ticks[] = {"2P_lap_group_1", "2P_lap_group_2", "2P_lap_group_3", "2P_lap_group_4"};
    struct Case {
        uint8_t laps;
        uint32_t shown;
        float spacing;
    } const cases[] = {{8, 4, 5.0f}, {5, 4, 5.0f}, {3, 2, 3.0f}, {1, 0, 1.0f}};
    for (const Case& c : cases) {
        RaceHandler::SetNumLaps(c.laps);
        hud->InitaliseProgressBar();
        for (uint32_t t = 0; t < 4; ++t) {
            const bool shown = t < c.shown;
            EXPECT_EQ(hud->m_aLapMarkers[t].m_bActive, shown) << int(c.laps) << " laps, tick " << t;
            EXPECT_EQ(g_scene_manager.IsObjectVisible(Hash(ticks[t])), shown) << int(c.laps) << " laps, tick " << t;
            if (shown) {
                EXPECT_NEAR(Height(ticks[t]), HeightAt(static_cast<float>(t + 1) / c.spacing), 1e-4f)
                    << int(c.laps) << " laps, tick " << t;
            }
        }
    }
    EXPECT_TRUE(g_scene_manager.IsObjectVisible(HUDController::kEndFlagSplit));
    EXPECT_FALSE(g_scene_manager.IsObjectVisible(HUDController::kBarSingle));
}

} // namespace
