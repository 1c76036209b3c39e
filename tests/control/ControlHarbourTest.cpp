/*
 * Runs the controller code on the sample disc's own data rather than on made-up tables. The
 * fixture loads the disc and the track, looks up the track's navigation in the global manager, and
 * takes it all down again after each test, since most of it sits in statics. One test reads the
 * profile lists which that load filled. The other puts a racer on the grid and steps it, so
 * positions go into the tracker, the top state writes the control record, and the vehicle reads
 * that same record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../collision/CollisionTestCache.h"
#include "../framework/GameTimeScope.h"
#include "ControlFixture.h"
#include "SetupTestTables.h"
#include "../racer/SampleDiscStart.h"
#include "TestPaths.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/DebugTTY.h"
#include "framework/MessageManager.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "racer/services/RacerGameServices.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/setup/VMSetupManager.h"
#include "track/nav/NavData.h"
#include "track/nav/NavigationDataManager.h"
#include "track/circuit/TrackChunkHandlers.h"

namespace {

using Viff::NavData::Navigation;
using Viff::NavData::NavTrackMarker;

// The sample disc as the build makes it, its tables and set-ups through the
// setup manager's start-up load with the AI profiles read through the
// start-up hook, and the harbour's navigation.
class ControlHarbour : public CollisionTest {
protected:
    // The profiles hook has to be filled in before the load that calls it. A failed assertion here
    // skips the test body, but TearDown still runs.
    void SetUp() override
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        SetupManager::StartupHooks hooks;
        hooks.aiProfilesLoaded = [](ExcelData& table) { AIProfileManager::Init(table); };
        // A fatal assertion inside a helper only returns from the helper; this wrapper makes SetUp
        // stop too, before it uses managers that may not be there.
        ASSERT_NO_FATAL_FAILURE(StartOnSampleDisc(hooks));
        ResourceManager::s_pResourceManager->LoadViffResource(kTrack);
        ASSERT_NE(ResourceManager::s_pResourceManager->GetResource(kTrack, 0), nullptr);
        m_nav = g_navigationDataManager.Find("track.NavData");
        ASSERT_NE(m_nav, nullptr);
        m_nav->FixupPointers();
    }
    // Has to cope with a SetUp that stopped half-way, hence the null check on the resource
    // manager. The track is unloaded while that manager still exists.
    void TearDown() override
    {
        // The current navigation is cleared before its track is unloaded, so the global does not
        // outlive the data it points into.
        Navigation::SetNavigation(nullptr);
        AIProfileManager::Clear();
        if (ResourceManager::s_pResourceManager != nullptr)
            ResourceManager::s_pResourceManager->UnloadResource(kTrack);
        SetupManager::Destroy();
        ResourceManager::Destroy();
        ResetSurfaceTypes();
        SetForestHooks({});
        VISetPostRetraceCallback(nullptr);
        g_activeTTYOutputTypes = m_savedTTY;
    }

    static constexpr const char* kTrack = "Tracks/harbour.zif";
    GameTimeScope m_time;
    Navigation* m_nav = nullptr;
    uint32_t m_savedTTY = 0;
};

TEST_F(ControlHarbour, TheStartUpLoadReadsTheSampleDiscsProfiles)
{
    using M = AIProfileManager;
    for (const char* name : {"DezoZer"})
        EXPECT_NE(M::Find(M::ms_pBehaviors, Hash(name)), nullptr) << name;
    EXPECT_NE(M::Find(M::ms_pGeneral, Hash("General")), nullptr);
    EXPECT_NE(M::Find(M::ms_pAggression, Hash("Normal")), nullptr);
    for (const char* name : {"KivoCar", "blaze", "marla"})
        EXPECT_NE(M::Find(M::ms_pHandling, Hash(name)), nullptr) << name;
    EXPECT_EQ(SetupManager::GetAIProfilesParams().m_pBuffer, nullptr) << "the table is released once read";

    const AIProfile_GameStyle* easy = M::Find(M::ms_pGameStyles, Hash("GS_Easy"));
    // Fatal, because the lines below read through this pointer.
    ASSERT_NE(easy, nullptr);
    EXPECT_NE(easy->m_pPerformance, nullptr);
    for (int k = 0; k < AIProfile_GameStyle::kPositions; ++k) {
        EXPECT_NE(easy->m_aBehaviour[k], nullptr) << k;
        EXPECT_NE(easy->m_aAggression[k], nullptr) << k;
        EXPECT_NE(easy->m_aGPLeadersBehaviour[k], nullptr) << k;
        EXPECT_NE(easy->m_aGPLeadersAggression[k], nullptr) << k;
    }
    EXPECT_NE(easy->m_pPhotoFinishBehaviour, nullptr);
    EXPECT_NE(easy->m_pPhotoFinishAggression, nullptr);

    const AIProfile_Levels* harbour = M::Find(M::ms_pLevels, Hash("harbour_easy"));
    ASSERT_NE(harbour, nullptr);
    // Compares addresses: the level refers to the very style found by name above, not to a copy of
    // it.
    EXPECT_EQ(harbour->m_pGameStyle, easy);
    EXPECT_FALSE(harbour->m_bUseGravitySettings);
    // These two times must differ, while the no-steering pair below may be equal.
    EXPECT_LT(harbour->m_fDezoZerTimeMin, harbour->m_fDezoZerTimeMax);
    EXPECT_LE(harbour->m_fNoSteeringTimeMin, harbour->m_fNoSteeringTimeMax);

    // The handling of each racer keeps a trapped check a kart can leave.
    for (const AIProfile_Handling* h = M::ms_pHandling; h != nullptr; h = static_cast<AIProfile_Handling*>(h->m_pNext)) {
        // Both limits are strict: a lower speed of 0 fails, and so do two equal speeds.
        EXPECT_GT(h->m_fTrappedSpeedMpsMin, 0.0f) << h->m_szName;
        EXPECT_GT(h->m_fTrappedSpeedMpsMax, h->m_fTrappedSpeedMpsMin) << h->m_szName;
        EXPECT_GT(h->m_fTrappedTimeout, 0.0f) << h->m_szName;
    }
}

// Blaze on the harbour's first grid place, driven by a state that asks for
// full throttle and its gadget: each step the controller's tracker follows
// the kart along the road, the record the vehicle reads carries what the
// state wrote, and the race's notice to every controller reaches the state.
TEST_F(ControlHarbour, AControllerFollowsItsRacerAndItsTopStateDrivesIt)
{
    RacerSetup* blaze = SetupManager::FindRacerSetup(Hash("blaze"));
    ASSERT_NE(blaze, nullptr);
    ScriptedStates states;
    ScriptedState::s_pWrite = [](ControlData& record) {
        record.SetAccelerator(1.0f);
        record.PressButton(ControlData::BUTTON_FIRE);
    };
    EmCollisionWorld world;
    // The global borrows this local object and is set back to null at the end of the test.
    g_pCollisionWorld = &world;
    MessageManager::Init();
    InstallRacerGameServices();
    InstallControlCreator();
    {
        // The racer lives in an inner block so that it is destroyed before the creator, the
        // services and the message manager are taken away.
        auto racer = std::make_unique<Racer>();
        const NavTrackMarker* grid = m_nav->FindGridPosition(1);
        ASSERT_NE(grid, nullptr);
        const KoVector3 up = grid->m_vUp.Get(), dir = grid->m_vDir.Get();
        KoQuaternion rotation;
        // The marker gives only up and forward; their cross product supplies the third axis. With
        // up (0,1,0) and forward (0,0,1) it is (1,0,0), so the matrix is the identity and the
        // racer is not turned.
        rotation.SetTo(KoMatrix33(up.CrossProduct(dir), up, dir));
        racer->Configure(blaze, STATE_Control_AIRacing, 0xFFFFFFFFu, 1, STATE_Control_AIRacing, 0);
        racer->SetStartingPos(grid->m_vPos.Get(), rotation);
        racer->Setup(false);
        racer->m_eState = RacerBody::kRacer_Active;
        racer->SetControlState(RacerBody::kControls_Race);
        auto& control = static_cast<Control&>(*racer->m_pControl);
        ASSERT_EQ(control.m_eControlType, kControlType_Ai);
        ASSERT_NE(racer->m_pVehicle, nullptr);
        // Controller and vehicle share one record by address, so what a state writes needs no
        // copying to reach the vehicle.
        EXPECT_EQ(racer->m_pVehicle->m_pControlData, &control.m_ControlData);
        NavRacingLineTracker& tracker = control.m_RacingLineTracker;

        // The first step is taken standing on the grid, which gives the tracker a segment and a
        // starting distance to measure from.
        racer->m_vPosition = racer->m_vStartingPosition;
        racer->m_bWorldTransformDirty = true;
        racer->Think();
        ASSERT_NE(tracker.GetCurrentSeg(), nullptr) << "on the racing line from the grid";
        const ScriptedState* top = static_cast<const ScriptedState*>(control.m_StateMachine.m_pStack);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->m_eState, STATE_Control_AIRacing);

        const float lap = m_nav->m_fTotalTrackDist;
        const float start = tracker.GetTrackDist();
        for (int step = 1; step <= 50; ++step) {
            // No game loop runs here, so the frame count is moved on by hand before each step.
            ++GameTime::ms_uiLogicFrameCount;
            // The kart moves two metres down its racing line.
            racer->m_vPosition = tracker.GetPointDownRacingLine(2.0f, nullptr, nullptr, nullptr, false);
            racer->m_bWorldTransformDirty = true;
            racer->Think();
            float covered = tracker.GetTrackDist() - start;
            // Takes out whole laps in case the kart crosses the line. With a lap of 1000, going
            // from 995 to 5 gives -990; that rounds to -1 lap, and taking away -1000 leaves the 10
            // metres really covered.
            covered -= lap * std::round(covered / lap);
            // Measured from the start, not from the last step, so the half metre is the limit for
            // the total drift: step 50 must lie within 0.5 of 100.
            EXPECT_NEAR(covered, 2.0f * static_cast<float>(step), 0.5f) << step;
            EXPECT_FALSE(racer->m_bWorldTransformDirty);
        }
        // One update on the grid and one for each of the 50 steps.
        EXPECT_EQ(top->updates, 51);
        const ControlData& read = *racer->m_pVehicle->m_pControlData;
        EXPECT_EQ(read.GetAcceleratorFloat(), 1.0f);
        EXPECT_TRUE(read.IsButtonHeld(ControlData::BUTTON_FIRE));
        EXPECT_TRUE(racer->IsControlType_AI());

        // No receiver is named; the mask 0x4 picks a group that controllers join when they are
        // constructed.
        MessageManager::Send(MSG_A_RACER_HAS_FINISHED, nullptr, nullptr, 0x4, 0);
        MessageManager::Update();
        EXPECT_EQ(top->received, std::vector<MsgID>{MSG_A_RACER_HAS_FINISHED});
    }
    // Taken down in the reverse of the order in which it was set up.
    RemoveControlCreator();
    RemoveRacerGameServices();
    MessageManager::Shutdown();
    g_pCollisionWorld = nullptr;
}

} // namespace
