/*
 * Drives the camera manager through one racer's button record and checks which racer and which
 * camera view 0 ends up with. The fixture ties the racer to view 0; a test then sets the answers
 * of TestGame, writes one button state through Step, which runs the manager's Update, and reads
 * the manager's static tables. Those tables outlive a test, so the fixture resets the manager when
 * it ends. Step rewrites the whole record, so a test spells out each press, hold and release
 * itself.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CameraTestServices.h"
#include "ChaseFixture.h"
#include "camera/cameras/RacerViewerCamera.h"
#include "vehicle/ControlData.h"

namespace {

// The fixture's racer is the player of view 0 in a one-player race, its
// controller's record written by the test; `others` are racers without a
// vehicle or a controller that no player drives.
class CameraButtons : public ChaseCameraTest {
protected:
    // The order matters: Init comes before the calls that use the manager's cameras, and
    // ResetTargets comes last, once the racer is known. The game member is already built and
    // installed by then, with an empty race order.
    CameraButtons()
    {
        BKTCameraManager::Init();
        for (auto& other : others)
            other.reset(new Racer);
        BKTCameraManager::AddRacer(racer.get(), 0);
        BKTCameraManager::DoFullScreen();
        BKTCameraManager::ResetTargets();
    }
    // This body runs before the members are destroyed, so the manager lets go while the racers and
    // the game services still exist.
    ~CameraButtons() override { BKTCameraManager::Reset(); }

    // View 0's chase camera as the manager holds it, not the fixture's inherited `camera`, which
    // these tests leave alone. It may be called only after Init.
    RacerCamera& Chase() { return *BKTCameraManager::ms_pRacerCameras[0]; }
    // One logic step with `button` in `state` and every other button off.
    void Step(ControlData::Button button, ControlData::ButtonState state)
    {
        // The record belongs to the player's racer, so a step reaches the manager through that
        // racer whichever one the view follows.
        ControlData& control = racer->m_pControl->m_ControlData;
        control = ControlData();
        control.m_aButtonState[button] = state;
        BKTCameraManager::Update();
    }

    // Built before the constructor body and destroyed after the destructor body, so its answers
    // are there for every manager call between.
    TestGame game;
    std::unique_ptr<Racer> others[2];
};

TEST_F(CameraButtons, APlayersViewFollowsItsRacerWithItsCameras)
{
    EXPECT_EQ(BKTCameraManager::ms_uNumPlayers, 1u);
    EXPECT_EQ(BKTCameraManager::ms_uRacerSelectedCameraId[0], BKTCameraManager::kRacerCamera);
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], &Chase());
    EXPECT_EQ(BKTCameraManager::GetViewNumberFromRacer(racer.get()), 0u);
    EXPECT_EQ(BKTCameraManager::GetCameraFromRacer(racer.get()), &Chase());
    EXPECT_EQ(BKTCameraManager::ms_pViewerCameras[0]->GetTarget(), racer.get());
    // A racer that was not added has no view and no camera; both lookups say so with a special
    // value instead of falling back to view 0.
    EXPECT_EQ(BKTCameraManager::GetViewNumberFromRacer(others[0].get()), BKTCameraManager::kNoView);
    EXPECT_EQ(BKTCameraManager::GetCameraFromRacer(others[0].get()), nullptr);

    BKTCameraManager::SetToViewerCamera(racer.get());
    RacerViewerCamera* viewer = BKTCameraManager::ms_pViewerCameras[0];
    EXPECT_EQ(KoCameraManager::ms_Cameras[0], viewer);
    EXPECT_FLOAT_EQ(viewer->m_fYaw.v, 0.45f);
    EXPECT_FLOAT_EQ(viewer->m_fPitch.v, -0.34f);
    EXPECT_FALSE(viewer->m_bUseInterpolation);
}

TEST_F(CameraButtons, ViewsWithoutAPlayerFollowTheRaceOrderRoundAndRound)
{
    game.order = {others[0].get(), others[1].get()};
    BKTCameraManager::ResetTargets();
    // View 0 keeps its player's racer. The others count from the leader and wrap at the two racers
    // in the order: view 3 is the third of them, and 2 modulo 2 gives place 0 again.
    Racer* const expected[] = {racer.get(), others[0].get(), others[1].get(), others[0].get()};
    for (uint32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(BKTCameraManager::ms_pRacers[v], expected[v]) << v;
        EXPECT_EQ(BKTCameraManager::ms_pViewerCameras[v]->GetTarget(), expected[v]) << v;
        EXPECT_FALSE(BKTCameraManager::ms_pRacerCameras[v]->m_bUseInterpolation) << v;
    }
    // Their chase cameras keep what they followed.
    EXPECT_EQ(BKTCameraManager::ms_pRacerCameras[1]->GetTarget(), nullptr);
}

TEST_F(CameraButtons, LookBackHoldsWhileTheButtonIsHeldInTheRace)
{
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_PRESSED);
    EXPECT_EQ(Chase().m_uLookDirection, RacerCamera::kLookBack);
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_HELD);
    EXPECT_EQ(Chase().m_uLookDirection, RacerCamera::kLookBack);
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_RELEASED);
    EXPECT_EQ(Chase().m_uLookDirection, RacerCamera::kLookForward);

    // Not before the race runs.
    game.racing = false;
    // The camera already looks forward after the release above, so this shows that the press
    // itself is ignored.
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_PRESSED);
    EXPECT_EQ(Chase().m_uLookDirection, RacerCamera::kLookForward);
    // Looking back when the race stops turns the camera forward at once.
    game.racing = true;
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_PRESSED);
    game.racing = false;
    // The button is still held here, so it is the end of racing, not a release, that turns the
    // camera.
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_HELD);
    EXPECT_EQ(Chase().m_uLookDirection, RacerCamera::kLookForward);
}

// Switched from hold-and-release, the button turns the camera round at one
// press and back at the next.
TEST_F(CameraButtons, WithoutHoldAndReleaseEachPressTurnsTheCamera)
{
    // A static flag that the base fixture's Clear does not touch, so the test puts it back at the
    // end. The checks between are EXPECTs, which go on after a failure and so still reach that
    // line.
    BKTCameraManager::m_bHoldAndReleaseView = false;
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_PRESSED);
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_RELEASED);
    // Neither the release nor the idle step may undo the turn; just the next press does.
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_OFF);
    EXPECT_EQ(Chase().m_uLookDirection, RacerCamera::kLookBack);
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_PRESSED);
    EXPECT_EQ(Chase().m_uLookDirection, RacerCamera::kLookForward);
    BKTCameraManager::m_bHoldAndReleaseView = true;
}

TEST_F(CameraButtons, ASpecialMovesCutSceneEndsALookBackAndRefusesANewOne)
{
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_PRESSED);
    // Each pass starts looking back, first from the press above and later from the press that
    // closes the pass before. The hold must then be cut short, a new press refused, and a press
    // after the return to idle accepted.
    for (eRevengeMode_t mode : {kRevengeCutscene, kRevengePlaying, kRevengeEnding}) {
        racer->m_pRevengeManager->m_eRevengeMode = mode;
        Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_HELD);
        EXPECT_EQ(Chase().m_uLookDirection, RacerCamera::kLookForward) << mode;
        Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_PRESSED);
        EXPECT_EQ(Chase().m_uLookDirection, RacerCamera::kLookForward) << mode;
        racer->m_pRevengeManager->m_eRevengeMode = kRevengeIdle;
        Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_PRESSED);
        EXPECT_EQ(Chase().m_uLookDirection, RacerCamera::kLookBack) << mode;
    }
}

TEST_F(CameraButtons, TheDebugMenuTakesTheButtons)
{
    game.debugMenu = true;
    Step(ControlData::BUTTON_LOOK_BACK, ControlData::BUTTON_STATE_PRESSED);
    EXPECT_EQ(Chase().m_uLookDirection, RacerCamera::kLookForward);
}

TEST_F(CameraButtons, DevelopersStepTheViewThroughTheRaceOrder)
{
    // The player's racer is in the middle place, so one step back reaches place 0, the next wraps
    // to place 2, and a step forward wraps to place 0 again.
    game.order = {others[0].get(), racer.get(), others[1].get()};
    Step(ControlData::BUTTON_CAMERA_PREV, ControlData::BUTTON_STATE_PRESSED);
    EXPECT_EQ(BKTCameraManager::ms_pRacers[0], racer.get()) << "developer functions are off";

    game.debugFunctions = true;
    Step(ControlData::BUTTON_CAMERA_PREV, ControlData::BUTTON_STATE_PRESSED);
    EXPECT_EQ(BKTCameraManager::ms_pRacers[0], others[0].get());
    EXPECT_EQ(Chase().GetTarget(), others[0].get());
    Step(ControlData::BUTTON_CAMERA_PREV, ControlData::BUTTON_STATE_PRESSED);
    EXPECT_EQ(BKTCameraManager::ms_pRacers[0], others[1].get()) << "wrapped to the last place";
    Step(ControlData::BUTTON_CAMERA_NEXT, ControlData::BUTTON_STATE_PRESSED);
    EXPECT_EQ(BKTCameraManager::ms_pRacers[0], others[0].get()) << "wrapped to the first place";
    // The player's racer still owns the buttons.
    EXPECT_EQ(BKTCameraManager::ms_pInitialRacer[0], racer.get());
}

TEST_F(CameraButtons, InTheCarViewerTheViewButtonCyclesTheCameras)
{
    Step(ControlData::BUTTON_CAMERA_VIEW, ControlData::BUTTON_STATE_PRESSED);
    EXPECT_EQ(BKTCameraManager::ms_uRacerSelectedCameraId[0], BKTCameraManager::kRacerCamera) << "not a viewer";

    game.carViewer = true;
    struct Expected {
        uint32_t selected;
        KoCamera* shown;
    };
    // Held as the base class pointer, the type of the manager's view table, so that both kinds of
    // camera fit one list of expectations.
    KoCamera* viewer = BKTCameraManager::ms_pViewerCameras[0];
    // The selection moves on at every press, but the camera shown does not: the track and
    // cut-scene selections leave the viewer camera in the view, and the fourth press returns to
    // the chase camera.
    const Expected presses[] = {{BKTCameraManager::kViewerCamera, viewer},
                                {BKTCameraManager::kTrackCamera, viewer},
                                {BKTCameraManager::kCutSceneCamera, viewer},
                                {BKTCameraManager::kRacerCamera, &Chase()}};
    for (const Expected& e : presses) {
        Step(ControlData::BUTTON_CAMERA_VIEW, ControlData::BUTTON_STATE_PRESSED);
        EXPECT_EQ(BKTCameraManager::ms_uRacerSelectedCameraId[0], e.selected);
        EXPECT_EQ(KoCameraManager::ms_Cameras[0], e.shown) << e.selected;
        EXPECT_EQ(KoCameraManager::ms_CurrentView, 0u);
    }
}

} // namespace
