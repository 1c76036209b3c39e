/*
 * Tests the car viewer in three settings: as bare instances and static helpers that need no race,
 * entered over a harbour race from the sample disc, and created by a compiled script. Where a race
 * is used, the resource manager and the viewer's logic are updated in turn until the viewer
 * reaches kViewer, so a test starts with the road and sky loaded. The tests then change the
 * viewer's flags or surface, run UpdateLogic or PrepareForRendering so that the change takes
 * effect, and read the result from road instances, racer models and cameras. Statics such as
 * s_pInstance and ms_pRacers are shared between tests, so each fixture clears what it set.
 */
#include "devtools/viewers/CarViewerState.h"

#include <gtest/gtest.h>

#include "../race/RaceManagerHarbour.h"
#include "../script/debug/MemoryTransport.h"
#include "MinePreview.h"
#include "VrnScriptDebugClient.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerViewerCamera.h"
#include "foundation/maths/KoMathsConstants.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "engine/tree/KoRenderInstance.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "race/RaceTypes.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/services/RacerToolServices.h"
#include "racer/anim/ActiveAnimation.h"
#include "racer/anim/RacerAnimation.h"
#include "vehicle/Vehicle.h"
#include "MachineScript.h"
#include "devtools/DevToolsRacerServices.h"
#include "devtools/viewers/VMStateObjects.h"
#include "script/VrnScriptVM.h"
#include "scripthost/core/KoScriptMachine.h"
#include "scripthost/core/VrnScriptPackage.h"

namespace {

// The two ends of the reaction cycle. Stepping back from the first gives the last, and stepping on
// from the last gives the first.
constexpr uint32_t kReactionFirst = 0xA7A4B00F;
constexpr uint32_t kReactionLast = Hash("NodeTauntSelectLeft");

TEST(CarViewerStateTest, TheReactionCycleWrapsBothWaysAndKeepsStrangers)
{
    EXPECT_EQ(CarViewerState::StepReaction(kReactionLast, true), kReactionFirst);
    EXPECT_EQ(CarViewerState::StepReaction(kReactionFirst, false), kReactionLast);
    EXPECT_EQ(CarViewerState::StepReaction(kReactionFirst, true), 0x7CAD4E8Cu);
    EXPECT_EQ(CarViewerState::StepReaction(Hash("NodeTauntSelectFwd"), true), Hash("NodeTauntSelectBack"));
    // A hash outside the cycle comes back unchanged instead of being moved to one of the ends.
    EXPECT_EQ(CarViewerState::StepReaction(1234u, true), 1234u);
    // Eleven steps forward come back to the start.
    uint32_t reaction = kReactionFirst;
    // Eleven is prime and the first step already led to another hash, so coming back after eleven
    // steps means the cycle has exactly eleven members, with no shorter loop inside it.
    for (int i = 0; i < 11; ++i)
        reaction = CarViewerState::StepReaction(reaction, true);
    EXPECT_EQ(reaction, kReactionFirst);
}

TEST(CarViewerStateTest, AnItemNameGivesTheGadgetOfItsFirstWord)
{
    // "Super Dash x3" and "Revenge Dash" must not get the gadget of "Dash", so a search for a
    // known word anywhere in the name would fail here. "Land Mine" and "Mortar" share a gadget,
    // while an unknown word and an empty name give 0.
    const struct {
        const char* name;
        uint32_t gadget;
    } cases[] = {
        {"Super Dash x3", 0xBA8E1DCA}, {"Dash", 0x53EB2F26},      {"Land Mine", 0x805C3C3B},
        {"Mortar", 0x805C3C3B},        {"Revenge Dash", 0xB678E022}, {"Rainbow", 0x84917C21},
        {"Banana", 0},                 {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CarViewerState::GadgetForItem(c.name), c.gadget) << c.name;
}

TEST(CarViewerStateTest, TheGroundIsThePlaneAtHeightZero)
{
    const KoVector3 down(0.0f, -1.0f, 0.0f);
    EmCollisionRayCastResult hit;
    // The ray starts at height 1 and may run 2 units down, so it meets the plane after 1 unit,
    // directly below its start, with the normal pointing up.
    ASSERT_TRUE(CarViewerState::DoRayCheck(KoVector3(0.0f, 1.0f, 0.0f), down, KoFloatInVec(2.0f), &hit));
    EXPECT_FLOAT_EQ(hit.m_fIntersectDistance.v, 1.0f);
    EXPECT_EQ(hit.m_vContactPoint, KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(hit.m_vContactNormal, KoVector3(0.0f, 1.0f, 0.0f));
    EmCollisionRayCastResult miss;
    // Half a unit down from height 1 ends at 0.5, short of the plane.
    EXPECT_FALSE(CarViewerState::DoRayCheck(KoVector3(0.0f, 1.0f, 0.0f), down, KoFloatInVec(0.5f), &miss));
    // An upward ray leads away from the plane, however long it is.
    EXPECT_FALSE(CarViewerState::DoRayCheck(KoVector3(0.0f, 1.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f),
                                            KoFloatInVec(5.0f), &miss));
    // Starting under the ground and going down is no hit either; the plane lies behind the ray.
    EXPECT_FALSE(CarViewerState::DoRayCheck(KoVector3(0.0f, -1.0f, 0.0f), down, KoFloatInVec(5.0f), &miss));
}

TEST(CarViewerStateTest, WhileEffectsReloadOnlyEffectsFoldersAreLoadedAgain)
{
    CarViewerState viewer(nullptr);
    // While no effects reload is running the path is not filtered, so a file outside an effects
    // folder passes.
    EXPECT_TRUE(viewer.IsReloading("Racers/blaze.vif"));
    viewer.m_bReloadingFX = true;
    // Both kinds of path separator must be recognised around the folder name.
    EXPECT_TRUE(viewer.IsReloading("Racers\\FX\\blaze.vif"));
    EXPECT_TRUE(viewer.IsReloading("Racers/FX/blaze.vif"));
    EXPECT_FALSE(viewer.IsReloading("Racers/blaze.vif"));
    // "FX" has to be a whole folder name. A file name that merely begins with it does not count.
    EXPECT_FALSE(viewer.IsReloading("Racers/FXblaze.vif"));
}

TEST(CarViewerStateTest, TheLastViewerMadeIsTheOneReachedAndLeavingUnentered)
{
    {
        CarViewerState first(nullptr);
        {
            CarViewerState second(nullptr);
            EXPECT_EQ(CarViewerState::s_pInstance, &second);
            EXPECT_EQ(GetCarViewerLink(), &second);
            second.OnExit(); // never entered: nothing to undo
        }
        // Destroying the second viewer clears the pointer and does not hand it back to the first,
        // though the first is still alive. Code that goes through s_pInstance must therefore
        // expect null.
        EXPECT_EQ(CarViewerState::s_pInstance, nullptr);
        first.ShowGhost(0x0FFFFFFF); // no race: nothing
    }
    EXPECT_EQ(CarViewerState::s_pInstance, nullptr);
    EXPECT_EQ(GetCarViewerLink(), nullptr);
}

// The viewer on the sample disc, over one harbour racer in the car-viewer
// game type, with the link in memory.
class CarViewerHarbourTest : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        // A fatal assertion in a called function leaves only that function. The wrapper makes
        // SetUp stop as well, so the later steps do not run on a half-built race.
        ASSERT_NO_FATAL_FAILURE(RaceManagerHarbour::SetUp());
        InstallRacerAnimation({}); // the models' animators, as start-up installs them
        ASSERT_NO_FATAL_FAILURE(Describe(kGameType_CarViewer, 1, 1));
        Place();
        BKTCameraManager::ms_pRacers[0] = manager->GetRacer(0); // the racer of view 0
        InstallDevToolsRacerServices(); // the viewer's switches, as start-up installs them
        // The viewer takes the transport over, so the fixture does not delete it. The raw pointer
        // is kept for queueing packets and must not be used once m_viewer is reset.
        m_transport = new MemoryTransport;
        m_viewer = std::make_unique<CarViewerState>(m_transport);
        m_viewer->OnEnter();
        // Entering only starts the loading. Each turn lets the resource manager get on with its
        // loads before the viewer looks at them, and the limit of 200 turns makes a load that
        // never ends fail at the assertion below instead of hanging the run.
        for (int i = 0; i < 200 && m_viewer->m_eMode != CarViewerState::kViewer; ++i) {
            ResourceManager::s_pResourceManager->Update();
            m_viewer->UpdateLogic();
        }
        ASSERT_EQ(m_viewer->m_eMode, CarViewerState::kViewer);
    }
    void TearDown() override
    {
        // The viewer goes first, while the race, the racer of view 0 and the tool services it was
        // entered with still stand.
        m_viewer.reset();
        RacerToolServices::Set(nullptr);
        BKTCameraManager::ms_pRacers[0] = nullptr;
        RemoveRacerAnimation();
        RaceManagerHarbour::TearDown();
    }
    Racer& LocalRacer() { return *RaceManager::GetLocalRacer(0); }
    RacerRenderComponent& Render() { return *LocalRacer().m_pRenderComponent; }
    // Where road tile `tile`'s first instance stands after this frame's
    // placement.
    KoVector3 TilePosition(uint32_t tile) const
    {
        // The world matrix is as old as the last PrepareForRendering, so call that before asking.
        // A tile without an instance gives (-1, -1, -1), whose height differs from the road's 0
        // and so fails the height check.
        const KoRenderInstance* instance = FirstInstance(m_viewer->m_pEnvironment[tile]);
        return instance != nullptr ? instance->m_pWorldMatrices[0].m_vTran.AsKoVector3() : KoVector3(-1, -1, -1);
    }
    static const KoRenderInstance* FirstInstance(const BKTObjectFactory* factory)
    {
        if (factory == nullptr)
            return nullptr;
        // A static instance is preferred. Without one the first object's instance is used, so the
        // factory must hold at least one of the two.
        return factory->m_pStaticInstanceList != nullptr ? factory->m_pStaticInstanceList
                                                         : factory->m_pObjectList->m_pInstance;
    }
    static bool Enabled(const BKTDynamicObject* model) { return (model->m_uFlags & BKTDynamicObject::kEnabled) != 0; }
    static bool BranchShown(const KoRenderInstance& instance, const char* branch)
    {
        // GetBranchIndex gives 0xFFFFFFFF for a name the model lacks. Both bits are needed for a
        // branch to count as shown: one without the override reads as not shown, whatever its
        // default visibility.
        const unsigned int index = instance.GetBranchIndex(Hash(branch));
        constexpr uint8_t on = KoRenderInstance::kVisOverride | KoRenderInstance::kVisOverrideOn;
        return index != 0xFFFFFFFFu && (instance.m_pVisibilityFlags[index] & on) == on;
    }

    MemoryTransport* m_transport = nullptr; // the viewer's
    std::unique_ptr<CarViewerState> m_viewer;
};

TEST_F(CarViewerHarbourTest, EnteringLoadsTheEnvironmentAndLeavingUndoesIt)
{
    EXPECT_TRUE(manager->IsCarViewerActive());
    EXPECT_NE(m_viewer->m_pSkydome, nullptr);
    for (BKTObjectFactory* tile : m_viewer->m_pEnvironment)
        EXPECT_NE(tile, nullptr);
    EXPECT_NE(m_viewer->m_pVehicleLightInstances, nullptr);
    EXPECT_EQ(Vehicle::ms_pCarViewerRayTest != nullptr, true);
    EXPECT_NE(LocalRacer().m_uCheats & Racer::kCheat_InfiniteBoost, 0u);
    EXPECT_EQ(m_viewer->m_uSurfaceType, g_surfaceTypes[0].mNameHash);
    m_viewer->OnExit();
    // The second exit must find nothing left to undo.
    m_viewer->OnExit();
    EXPECT_FALSE(manager->IsCarViewerActive());
    EXPECT_EQ(m_viewer->m_pSkydome, nullptr);
    // Index 8 is the last of the nine tiles, so clearing that stops early is caught here.
    EXPECT_EQ(m_viewer->m_pEnvironment[8], nullptr);
    EXPECT_EQ(Vehicle::ms_pCarViewerRayTest, nullptr);
    EXPECT_EQ(LocalRacer().m_uCheats & Racer::kCheat_InfiniteBoost, 0u);
}

TEST_F(CarViewerHarbourTest, TheRoadRunsFromBehindToAheadAndRepeatsEveryTile)
{
    m_viewer->PrepareForRendering(KoFloatInVec(1.0f));
    const KoVector3 first = TilePosition(0);
    const KoVector3 last = TilePosition(8);
    // Nine tiles have eight gaps between them, so 320 units from first to last makes each gap 40.
    EXPECT_NEAR((last - first).GetLength().v, 320.0f, 1e-3f);
    EXPECT_NEAR(first.y, 0.0f, 1e-5f);
    // Scrolled by 45 the road stands as scrolled by 5.
    m_viewer->m_fOldEnvironmentDist = m_viewer->m_fEnvironmentDist = KoFloatInVec(45.0f);
    m_viewer->PrepareForRendering(KoFloatInVec(1.0f));
    const KoVector3 at45 = TilePosition(3);
    // The old and the current distance are set alike, so blending between them gives the same
    // scroll for any render fraction.
    m_viewer->m_fOldEnvironmentDist = m_viewer->m_fEnvironmentDist = KoFloatInVec(5.0f);
    m_viewer->PrepareForRendering(KoFloatInVec(1.0f));
    // The road repeats every 40 units and 45 is 40 + 5, so tile 3 must stand in the same place for
    // both distances.
    EXPECT_NEAR((TilePosition(3) - at45).GetLength().v, 0.0f, 1e-3f);
    // Unscrolled, tile 3 stands three eighths of the way along, 120 units from tile 0. A scroll of
    // 5 moves it 5 units from there; the length alone does not tell the direction.
    EXPECT_NEAR((TilePosition(3) - (first + (last - first) * (3.0f / 8.0f))).GetLength().v, 5.0f, 1e-3f);
}

TEST_F(CarViewerHarbourTest, TheRoadShowsTheChosenSurfaceOrGrey)
{
    const auto shown = [this](const char* branch) {
        return BranchShown(*FirstInstance(m_viewer->m_pEnvironment[4]), branch);
    };
    m_viewer->SetSurfaceType(Hash("grass"));
    // The branches are switched while preparing to render, so each change of surface or flag needs
    // this call before it can be seen.
    m_viewer->PrepareForRendering(KoFloatInVec(0.0f));
    EXPECT_FALSE(shown("ROAD"));
    EXPECT_FALSE(shown("GREY"));
    m_viewer->Flags().m_bShowGreyRoad = true;
    m_viewer->PrepareForRendering(KoFloatInVec(0.0f));
    // The grey flag outranks the surface: no other surface was chosen, yet the grass branch is no
    // longer shown.
    EXPECT_TRUE(shown("GREY"));
    EXPECT_FALSE(shown("GRASS"));
    m_viewer->SetSurfaceType(Hash("no such surface"));
    // An unknown name clears both the hash and the table index, so the two cannot disagree about
    // the surface.
    EXPECT_EQ(m_viewer->m_uSurfaceType, CarViewerState::kNone);
    EXPECT_EQ(m_viewer->m_uSurfaceTypeIndex, CarViewerState::kNone);
}

TEST_F(CarViewerHarbourTest, ViewModelsShowOneModelAtATimeAndZeroShowsAll)
{
    RacerRenderComponent& render = Render();
    const BKTDynamicObject* vehicle = render.GetVehicleModel();
    const BKTDynamicObject* driver = render.GetDriverModel();
    ASSERT_NE(vehicle, nullptr);
    ASSERT_NE(driver, nullptr);
    // A fixed view is set beforehand so that SetViewModels(0) has something to reset; it ends the
    // orthogonal view as well as showing both models.
    m_viewer->Flags().m_uOrthogonalView = 3;
    m_viewer->SetViewModels(1);
    EXPECT_TRUE(Enabled(vehicle));
    EXPECT_FALSE(Enabled(driver));
    m_viewer->SetViewModels(2);
    EXPECT_FALSE(Enabled(vehicle));
    EXPECT_TRUE(Enabled(driver));
    m_viewer->SetViewModels(0);
    EXPECT_EQ(m_viewer->Flags().m_uOrthogonalView, 0u);
    EXPECT_TRUE(Enabled(vehicle));
    EXPECT_TRUE(Enabled(driver));
}

TEST_F(CarViewerHarbourTest, AViewedModelStandsAloneInItsRestPoseUntilTheWholeRacerShowsAgain)
{
    RacerRenderComponent& render = Render();
    BKTDynamicObject* driver = render.GetDriverModel();
    ASSERT_NE(driver, nullptr);
    // These are pointers into the driver, not copies, so the comparisons below see later changes
    // of the pose without fetching them again.
    const KoMatrix44* head = driver->GetLocalMatrixPtrByName(Hash("head"));
    const KoMatrix44* rest = driver->GetOriginalLocalMatrixPtrByName(Hash("head"));
    ASSERT_NE(head, nullptr);
    ASSERT_NE(rest, nullptr);
    // Half-way through its reaction the driver's head is turned.
    render.ShowAnimation(Hash("react"), 1);
    for (int i = 0; i < 20; ++i)
        driver->UpdateAnimation();
    driver->PrepareForRendering(KoFloatInVec(1.0f), 0);
    // Without this check the comparison after SetViewModels would also pass for a head that had
    // never moved.
    ASSERT_NE(std::memcmp(head, rest, sizeof *head), 0);

    m_viewer->SetViewModels(2);
    EXPECT_TRUE(Enabled(driver));
    EXPECT_FALSE(Enabled(render.GetVehicleModel()));
    EXPECT_FALSE(driver->IsAnimating());
    // Nothing was prepared for rendering in between, so SetViewModels itself must have put the
    // head back.
    EXPECT_EQ(std::memcmp(head, rest, sizeof *head), 0);
    constexpr uint32_t posing = BKTDynamicObject::kProcedural | BKTDynamicObject::kAnimatorPrepare |
                                RacerRenderComponent::kModelCarViewerSetup;
    EXPECT_EQ(driver->m_uFlags & posing, 0u) << "neither animated nor procedural while viewed";

    m_viewer->SetViewModels(0);
    EXPECT_TRUE(Enabled(render.GetVehicleModel()));
    EXPECT_NE(driver->m_uFlags & BKTDynamicObject::kAnimatorPrepare, 0u) << "the set-up's switches again";
}

// Synchronised with the preview, the racer's show clips play once each; a
// model whose clip has ended starts it again when asked to restart.
TEST_F(CarViewerHarbourTest, ShowClipsPlayOnceAndRestartTogether)
{
    RacerRenderComponent& render = Render();
    BKTDynamicObject* driver = render.GetDriverModel();
    EXPECT_FALSE(render.SynchroniseShowAnimations(true)) << "not showing";
    render.ShowAnimation(Hash("react"), ActiveAnimation::kLoopForever);
    EXPECT_FALSE(render.SynchroniseShowAnimations(false)) << "nothing restarted without asking";
    // The clip was asked to loop for ever. The limit ends this loop if it really does, and the
    // check below then fails.
    for (int i = 0; i < 120 && driver->IsAnimating(); ++i)
        driver->UpdateAnimation();
    EXPECT_FALSE(driver->IsAnimating()) << "played once, not for ever";
    EXPECT_TRUE(render.SynchroniseShowAnimations(true));
    EXPECT_EQ(driver->GetAnimFrame(), 0.0f);
    // Frame 0 alone could mean that the clip was rewound but left standing; one more update shows
    // that it runs.
    driver->UpdateAnimation();
    EXPECT_GT(driver->GetAnimFrame(), 0.0f) << "playing again";
}

TEST_F(CarViewerHarbourTest, TheShowingReactionIsTheLayeredClipTheVehicleNames)
{
    RacerRenderComponent& render = Render();
    EXPECT_STREQ(m_viewer->GetShowingReactionName(), "None");
    render.UpdateLogic(); // the graph plays a state to lay the reaction on
    ASSERT_TRUE(render.PlayReaction(kReactionFirst));
    render.UpdateLogic(); // it fades in
    render.UpdateActiveAnimations();
    // The name is that of the clip being played, not of the reaction node that was asked for.
    EXPECT_STREQ(m_viewer->GetShowingReactionName(), "react");
    render.ResetAnimations();
    EXPECT_STREQ(m_viewer->GetShowingReactionName(), "None");
}

TEST_F(CarViewerHarbourTest, TheRaceEnablesItsCamerasOnTheViewerCameraAndFixedViewsAreOrthographic)
{
    BKTCameraManager::Init();
    BKTCameraManager::AddRacer(&LocalRacer(), 0);
    // The racer camera's one set wraps at once: the viewer camera is next,
    // and the camera button steps on from it.
    manager->EnableGameCameras();
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], BKTCameraManager::ms_pViewerCameras[0]);
    EXPECT_EQ(BKTCameraManager::ms_uRacerSelectedCameraId[0], BKTCameraManager::kViewerCamera);

    RacerViewerCamera& orbit = *BKTCameraManager::ms_pViewerCameras[0];
    orbit.SetTarget(&LocalRacer());
    const struct {
        uint32_t view;
        float pitch, yaw;
    } views[] = {{3, 0.0f, kPi}, {5, -kHalfPi, 0.0f}};
    for (const auto& v : views) {
        m_viewer->Flags().m_uOrthogonalView = v.view;
        // Update sets the angles of a fixed view, and PrepareForRendering then builds the
        // projection, so the two results are checked after separate calls.
        orbit.Update(0);
        EXPECT_FLOAT_EQ(orbit.m_fPitch.v, v.pitch) << v.view;
        EXPECT_FLOAT_EQ(orbit.m_fYaw.v, v.yaw) << v.view;
        orbit.PrepareForRendering(KoFloatInVec(1.0f));
        // An orthographic matrix leaves w at 1, so this entry is 1. A perspective matrix takes w
        // from depth and has 0 here.
        EXPECT_FLOAT_EQ(orbit.m_ProjMat.GetRowW().w, 1.0f) << "orthographic";
        // The vertical scale is 2 divided by the view's height, and 2 / 8 gives 0.25.
        EXPECT_FLOAT_EQ(orbit.m_ProjMat.GetRowY().y, 0.25f) << "8 m high";
    }
    m_viewer->Flags().m_uOrthogonalView = 0;
    orbit.PrepareForRendering(KoFloatInVec(1.0f));
    EXPECT_FLOAT_EQ(orbit.m_ProjMat.GetRowW().w, 0.0f) << "perspective";
    // The camera belongs to the manager's static array and outlives this test's racer, so it must
    // let go of it.
    orbit.SetTarget(nullptr);
}

TEST_F(CarViewerHarbourTest, TheMinesModelFromThePcToolBecomesThePreview)
{
    std::string error;
    const std::vector<uint8_t> stream = MinePreviewStream(error);
    ASSERT_FALSE(stream.empty()) << error;
    // The reader cuts the byte stream back into packets, which are queued as though they had come
    // over the link. UpdateLogic takes them from there.
    DebugStreamReader reader;
    reader.Feed(stream.data(), stream.size());
    DebugClientPacket packet;
    while (reader.Next(&packet))
        m_transport->incoming.push_back({packet.ident, packet.requestId, packet.body});
    for (int i = 0; i < 4 && m_viewer->GetPreviewDynamicInstance() == nullptr; ++i)
        m_viewer->UpdateLogic();
    const BKTDynamicObject* preview = m_viewer->GetPreviewDynamicInstance();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->IsAnimating());
    EXPECT_TRUE(RaceManager::g_bHideRacerModels);
    // Attached, the racer shows beside it.
    m_viewer->Flags().m_bPreviewAttached = true;
    // The attached flag is acted on in the logic step, so the racer stays hidden until this call.
    m_viewer->UpdateLogic();
    EXPECT_FALSE(RaceManager::g_bHideRacerModels);
    // The hide switch is a global. Leaving must clear it, or the racers of a later race would stay
    // hidden.
    m_viewer->OnExit();
    EXPECT_EQ(m_viewer->m_pPreviewForest, nullptr);
    EXPECT_FALSE(RaceManager::g_bHideRacerModels);
}

// A script compiled as the game's are makes the viewer by name and enters
// it; the application's steps then bring it to its running mode.
class CarViewerScriptTest : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RaceManagerHarbour::SetUp());
        InstallRacerAnimation({});
        ASSERT_NO_FATAL_FAILURE(Describe(kGameType_CarViewer, 1, 1));
        Place();
        BKTCameraManager::ms_pRacers[0] = manager->GetRacer(0);
        InstallStateObjectNatives();
    }
    void TearDown() override
    {
        // The script made the viewer, so the fixture reaches it through the static pointer, which
        // is null if the script failed. It is left before DestroyStateObjects deletes it.
        if (CarViewerState::s_pInstance != nullptr)
            CarViewerState::s_pInstance->OnExit();
        DestroyStateObjects();
        BKTCameraManager::ms_pRacers[0] = nullptr;
        RemoveRacerAnimation();
        RaceManagerHarbour::TearDown();
    }
};

TEST_F(CarViewerScriptTest, ACompiledScriptMakesTheViewerWhichReachesItsRoadUnderTheSky)
{
    MachineScript script = CompileMachineScript(R"(
var viewer = StateObject_Create(#"CarViewer");
StateObject_OnEnter(viewer);
)",
                                                 "carviewer.vsc");
    // A script that does not compile stops the test here with the compiler's message, before its
    // record is handed to the machine.
    ASSERT_TRUE(script.error.empty()) << script.error;
    KoScriptMachine machine;
    machine.SetScript(&script.record, true);
    int owner = 0;
    EXPECT_TRUE(machine.Init(&owner)); // it ran to its end
    // The viewer must survive the clearing of the machine that created it; the steps below run
    // without the script.
    machine.Clear(&owner);

    CarViewerState* viewer = CarViewerState::s_pInstance;
    ASSERT_NE(viewer, nullptr);
    for (int i = 0; i < 200 && viewer->m_eMode != CarViewerState::kViewer; ++i) {
        ResourceManager::s_pResourceManager->Update();
        viewer->UpdateLogic();
    }
    ASSERT_EQ(viewer->m_eMode, CarViewerState::kViewer);
    EXPECT_TRUE(manager->IsCarViewerActive());
    EXPECT_NE(viewer->m_pSkydome, nullptr);
    int tiles = 0;
    for (const BKTObjectFactory* tile : viewer->m_pEnvironment)
        tiles += tile != nullptr ? 1 : 0;
    EXPECT_EQ(tiles, 9);
}

} // namespace
