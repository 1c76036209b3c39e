/*
 * Decides which camera each of the screen's views shows and which racer those cameras follow.
 * Init() makes a set of cameras for each view, which last until Shutdown(); Reset() only detaches
 * them from a race's racers. For a race, AddRacer() ties a player to a view, and DoFullScreen() or
 * DoSplitScreen() hands the chosen cameras to KoCameraManager, which does the updating. On each
 * tick Update() first reads the players' camera buttons and then moves the cameras. All state is
 * static and indexed by view, and racers are held without being owned.
 */
#include "camera/BKTCameraManager.h"

#include "camera/CameraGameServices.h"
#include "camera/cameras/CutSceneCamera.h"
#include "camera/cameras/FlybyCamera.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "camera/cameras/RacerViewerCamera.h"
#include "camera/cameras/TrackCamera.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/effects/PostEffect.h"
#include "engine/state/KoGlobalRenderState.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/interface/XoAudioInterface.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "vehicle/ControlData.h"

// The racer a view shows at present. It starts as the player's own, and ChangeTargetsAndViews()
// can move it to another.
Racer* BKTCameraManager::ms_pRacers[kMaxViews] = {};
// The player's own racer. Its controller steers the view even while another racer is shown, and
// ResetTargets() goes back to it; null marks a view without a player.
Racer* BKTCameraManager::ms_pInitialRacer[kMaxViews] = {};
RacerCamera* BKTCameraManager::ms_pRacerCameras[kMaxViews] = {};
RacerViewerCamera* BKTCameraManager::ms_pViewerCameras[kMaxViews] = {};
CutSceneCamera* BKTCameraManager::ms_pCutSceneCameras[kMaxViews] = {};
TrackCamera* BKTCameraManager::ms_pTrackCameras[kMaxViews] = {};
// Kept out of ms_pInGameCameras, so neither cycling nor the selected id can reach it;
// SetToResultsTrackCamera() shows it.
TrackCamera* BKTCameraManager::ms_pResultsTrackCamera[kMaxViews] = {};
FlybyCamera* BKTCameraManager::ms_pFlybyCamera = nullptr;
// A second set of pointers to the cameras above, indexed by camera id. The typed arrays are the
// ones deleted, so this table has to be cleared with them.
KoCamera* BKTCameraManager::ms_pInGameCameras[kMaxViews][kNumInGameCameras] = {};
uint32_t BKTCameraManager::ms_uRacerSelectedCameraId[kMaxViews] = {kTrackCamera, kTrackCamera, kTrackCamera,
                                                                    kTrackCamera};
// Counted by AddRacer() and cleared by Reset(); it picks the layout in DoSplitScreen().
uint32_t BKTCameraManager::ms_uNumPlayers = 0;
uint32_t BKTCameraManager::ms_uiDPadLockFlags = 0;
uint32_t BKTCameraManager::mCameraSpeedToggle = 1;

namespace {

// The view argument of a camera step run outside the views' own update.
constexpr unsigned int kNoViewUpdate = 0xFFFFFFFFu;

// The output record of the racer's controller; null without one.
const ControlData* ControlDataOf(const Racer& racer)
{
    return racer.m_pControl != nullptr ? &racer.m_pControl->m_ControlData : nullptr;
}

constexpr uint32_t kMasterMixGroup = 0x8BB87623u;
constexpr uint16_t kFadeFromCurrentLevel = 10001; // a fade's start level: where the group stands
constexpr float kFlybyFarClipPlane = 8000.0f;

// The scripts' far clip plane and the renderer's copy of it.
void SetFarClipPlane(float distance)
{
    // The renderer's copy is reached through a pointer that may be null, in which case only the
    // static value changes.
    KoGlobalRenderState::ms_fFarClipPlaneDistance = distance;
    if (KoGlobalRenderState::ms_pFarClipPlaneDistance != nullptr)
        *KoGlobalRenderState::ms_pFarClipPlaneDistance = distance;
}

// These cameras outlive single races, so the heap is told not to report them as leaks. Shutdown()
// deletes them.
template <typename T>
T* MakeRunLongCamera()
{
    T* camera = new T;
    MainHeap()->IgnoreInLeakCheck(camera);
    return camera;
}

} // namespace

// May be called again: a view that already has its chase camera is skipped, and that one camera
// stands for all five of the view.
void BKTCameraManager::Init()
{
    for (uint32_t view = 0; view < kMaxViews; ++view) {
        if (ms_pRacerCameras[view] != nullptr)
            continue;
        ms_pRacerCameras[view] = MakeRunLongCamera<RacerCamera>();
        ms_pViewerCameras[view] = MakeRunLongCamera<RacerViewerCamera>();
        ms_pTrackCameras[view] = MakeRunLongCamera<TrackCamera>();
        ms_pCutSceneCameras[view] = MakeRunLongCamera<CutSceneCamera>();
        ms_pResultsTrackCamera[view] = MakeRunLongCamera<TrackCamera>();
        KoCamera** row = ms_pInGameCameras[view];
        row[kRacerCamera] = ms_pRacerCameras[view];
        row[kViewerCamera] = ms_pViewerCameras[view];
        row[kTrackCamera] = ms_pTrackCameras[view];
        row[kCutSceneCamera] = ms_pCutSceneCameras[view];
        // The two track cameras share a class; this flag is where their setup differs.
        ms_pTrackCameras[view]->m_bRecalcTarget = true;
        ms_pResultsTrackCamera[view]->m_bRecalcTarget = false;
    }
    if (ms_pFlybyCamera == nullptr)
        ms_pFlybyCamera = MakeRunLongCamera<FlybyCamera>();
    KoCameraManager::InstallHooks();
    // Tested first, so that a repeated Init() does not take away a camera that view 0 is already
    // showing.
    if (KoCameraManager::ms_Cameras[0] == nullptr)
        KoCameraManager::SetCamera(nullptr, 0);
}

void BKTCameraManager::Shutdown()
{
    // Has to come before the deletions, because it still calls SetTarget() on the cameras and
    // takes them off the views.
    Reset();
    ms_uiDPadLockFlags = 0;
    mCameraSpeedToggle = 1;
    // The views let go of each camera as it goes (a camera leaves the
    // repository, and every view, in its destructor).
    for (uint32_t view = 0; view < kMaxViews; ++view) {
        delete ms_pRacerCameras[view];
        delete ms_pViewerCameras[view];
        delete ms_pTrackCameras[view];
        delete ms_pCutSceneCameras[view];
        delete ms_pResultsTrackCamera[view];
        // The null is what lets a later Init() make this view's cameras again.
        ms_pRacerCameras[view] = nullptr;
        ms_pViewerCameras[view] = nullptr;
        ms_pTrackCameras[view] = nullptr;
        ms_pCutSceneCameras[view] = nullptr;
        ms_pResultsTrackCamera[view] = nullptr;
        // The table holds the addresses just deleted, and SelectedCamera() would hand them out if
        // they stayed.
        for (KoCamera*& camera : ms_pInGameCameras[view])
            camera = nullptr;
    }
    delete ms_pFlybyCamera;
    ms_pFlybyCamera = nullptr;
}

// Detaches everything that belongs to a race but keeps the cameras. The null tests let it run when
// no cameras have been made.
void BKTCameraManager::Reset()
{
    ms_uNumPlayers = 0;
    for (uint32_t view = 0; view < kMaxViews; ++view) {
        ms_pRacers[view] = nullptr;
        ms_pInitialRacer[view] = nullptr;
        ms_uRacerSelectedCameraId[view] = kTrackCamera;
        // The racer camera lets go of the robot it orbited too: a boss
        // battle's robot leaves with the race, and the next race's camera
        // would circle the freed one.
        if (ms_pRacerCameras[view] != nullptr) {
            ms_pRacerCameras[view]->SetTarget(nullptr);
            ms_pRacerCameras[view]->SetRobotTarget(nullptr);
        }
        // The viewer camera too: the racer it orbited leaves with the race.
        if (ms_pViewerCameras[view] != nullptr)
            ms_pViewerCameras[view]->SetTarget(nullptr);
        if (ms_pTrackCameras[view] != nullptr)
            ms_pTrackCameras[view]->SetTarget(nullptr);
        if (ms_pResultsTrackCamera[view] != nullptr)
            ms_pResultsTrackCamera[view]->SetTarget(nullptr);
    }
    // The fly-by's shots live in the race's forest, which leaves with it.
    ResetFlybyCamera();
    // Goes from the highest view down, so that each removal takes the last one and the lower
    // numbers stay as they are. View 0 remains.
    for (uint32_t view = kMaxViews - 1; view > 0; --view)
        KoCameraManager::RemoveView(view);
    // View 0 is given the full-screen viewport while it holds the track camera, and ends with the
    // same null camera call that Init() uses for an empty view.
    KoCameraManager::SetCamera(ms_pInGameCameras[0][kTrackCamera], 0);
    KoCameraManager::SetViewport(&KoViewport::FULL_SCREEN, 0);
    KoCameraManager::SetCamera(nullptr, 0);
}

void BKTCameraManager::ResetPostProcessEffects()
{
    BKTCameraPostProcessController::DisableEffects();
    PostEffect::SetDefaults();
}

// Works on the cameras that exist at the time, so it has an effect only after Init().
void BKTCameraManager::SetupExcelData()
{
    for (RacerCamera* camera : ms_pRacerCameras)
        if (camera != nullptr) {
            camera->SetupWobbleEffects();
            // The cameras live for the run, and their effects with them.
            if (camera->m_pWobblerEffects != nullptr)
                MainHeap()->IgnoreInLeakCheck(camera->m_pWobblerEffects);
        }
}

// An effect name of 0 means no shake. A racer that no chase camera follows, or an effect the
// camera does not have, is passed over without a word, so callers need not check either.
void BKTCameraManager::ShakeCamera(const Racer* racer, uint32_t effectName, bool restart)
{
    if (effectName == 0)
        return;
    if (RacerCamera* camera = GetCameraFromRacer(racer))
        if (RacerCameraEffect* effect = camera->GetEffect(effectName))
            effect->Begin(restart);
}

void BKTCameraManager::Update()
{
    // Comes before the cameras' update, so that a new target or look direction already counts in
    // this tick.
    ChangeTargetsAndViews();
    KoCameraManager::Update();
    // The fly-by stands still while the game is paused; the other cameras' update above is called
    // regardless.
    if (ms_pFlybyCamera != nullptr && !GameTime::IsPaused())
        ms_pFlybyCamera->TickLogic();
}

void BKTCameraManager::PrepareForRendering(const KoFloatInVec& t)
{
    // Bounded twice, because the number of views on screen belongs to KoCameraManager while this
    // class has room for kMaxViews.
    for (uint32_t view = 0; view < KoCameraManager::ms_uNumViews && view < kMaxViews; ++view)
        if (KoCamera* camera = KoCameraManager::ms_Cameras[view]; camera != nullptr)
            camera->PrepareForRendering(t);
}

// Each call adds a player, even for a view that already has one, so Reset() must come between two
// races or DoSplitScreen() picks too large a layout. A view out of range is ignored and not
// counted.
void BKTCameraManager::AddRacer(Racer* racer, uint32_t view)
{
    if (view >= kMaxViews)
        return;
    ms_pRacers[view] = racer;
    ms_pInitialRacer[view] = racer;
    FollowViewRacer(view);
    ms_uRacerSelectedCameraId[view] = kRacerCamera;
    ++ms_uNumPlayers;
}

// Leaves out the results camera, whose target is set when it is shown. `view` is not checked here,
// so callers must pass one below kMaxViews.
void BKTCameraManager::FollowViewRacer(uint32_t view)
{
    if (ms_pRacerCameras[view] != nullptr)
        ms_pRacerCameras[view]->SetTarget(ms_pRacers[view]);
    if (ms_pViewerCameras[view] != nullptr)
        ms_pViewerCameras[view]->SetTarget(ms_pRacers[view]);
    if (ms_pTrackCameras[view] != nullptr)
        ms_pTrackCameras[view]->SetTarget(ms_pRacers[view]);
}

// Counts positions only for the views without a player. With players on views 0 and 1, views 2 and
// 3 get the racers in positions 0 and 1; if there are fewer racers than such views, the count
// starts again at 0.
void BKTCameraManager::ResetTargets()
{
    const CameraGameServices& race = CameraGameServices::Get();
    uint32_t position = 0;
    for (uint32_t view = 0; view < kMaxViews; ++view) {
        RacerCamera* camera = ms_pRacerCameras[view];
        if (camera == nullptr)
            continue;
        if (ms_pInitialRacer[view] != nullptr) {
            ms_pRacers[view] = ms_pInitialRacer[view];
            camera->SetTarget(ms_pRacers[view]);
        } else {
            // The views without a player show the racers in race order; their
            // chase camera keeps its target.
            ms_pRacers[view] = race.GetRacerInPosition(position);
            if (++position >= race.GetNumRacers())
                position = 0;
        }
        if (ms_pViewerCameras[view] != nullptr)
            ms_pViewerCameras[view]->SetTarget(ms_pRacers[view]);
        if (ms_pTrackCameras[view] != nullptr)
            ms_pTrackCameras[view]->SetTarget(ms_pRacers[view]);
        // Switched off for each view that has a chase camera, including those whose chase camera
        // kept its target.
        camera->m_bUseInterpolation = false;
    }
}

// Does not return null: an id out of range, or a camera that has not been made, gives the free
// camera instead.
KoCamera* BKTCameraManager::SelectedCamera(uint32_t view)
{
    const uint32_t selected = ms_uRacerSelectedCameraId[view];
    KoCamera* camera = selected < kNumInGameCameras ? ms_pInGameCameras[view][selected] : nullptr;
    return camera != nullptr ? camera : &g_FreeCam;
}

void BKTCameraManager::DoFullScreen()
{
    for (uint32_t view = kMaxViews - 1; view > 0; --view)
        KoCameraManager::RemoveView(view);
    // The aspect comes from the viewport view 0 had until now.
    KoCameraManager::SetCamera(SelectedCamera(0), 0);
    KoCameraManager::SetViewport(&KoViewport::FULL_SCREEN, 0);
}

// Sets up the views the layout uses and then removes the rest. The chosen cameras come from
// ms_uRacerSelectedCameraId, so this also replaces a viewer or results camera that was shown
// without being selected.
void BKTCameraManager::DoSplitScreen()
{
    static constexpr const KoViewport* kLayouts[][kMaxViews] = {
        {&KoViewport::FULL_SCREEN, nullptr, nullptr, nullptr},
        {&KoViewport::TOP, &KoViewport::BOTTOM, nullptr, nullptr},
        {&KoViewport::TOP_LEFT, &KoViewport::TOP_RIGHT, &KoViewport::BOTTOM_LEFT, &KoViewport::BOTTOM_RIGHT},
    };
    // Three players share the quarters with a fourth view.
    const uint32_t layout = ms_uNumPlayers <= 1 ? 0 : (ms_uNumPlayers == 2 ? 1 : 2);
    for (uint32_t view = 0; view < kMaxViews; ++view) {
        const KoViewport* viewport = kLayouts[layout][view];
        if (viewport == nullptr)
            continue;
        // The viewport comes first because SetCamera() takes the aspect from the viewport the view
        // has at that moment.
        KoCameraManager::SetViewport(viewport, view);
        KoCameraManager::SetCamera(SelectedCamera(view), view);
    }
    // Runs downwards for the same reason as in Reset(): going from four views to two removes 3 and
    // then 2.
    for (uint32_t view = kMaxViews - 1; view > 0; --view)
        if (kLayouts[layout][view] == nullptr)
            KoCameraManager::RemoveView(view);
}

RacerCamera* BKTCameraManager::GetCameraFromRacer(const Racer* racer)
{
    const uint32_t view = GetViewNumberFromRacer(racer);
    return view != kNoView ? ms_pRacerCameras[view] : nullptr;
}

uint32_t BKTCameraManager::GetViewNumberFromRacer(const Racer* racer)
{
    // Without this test a null racer would match the first chase camera that has no target.
    if (racer == nullptr)
        return kNoView;
    // Compares the chase cameras' targets, not ms_pRacers. The two can differ on a view without a
    // player, where ResetTargets() leaves the chase camera alone, so a racer seen there only by
    // the other cameras is not found. The lowest view wins if several follow the same racer.
    for (uint32_t view = 0; view < kMaxViews; ++view)
        if (ms_pRacerCameras[view] != nullptr && ms_pRacerCameras[view]->GetTarget() == racer)
            return view;
    return kNoView;
}

void BKTCameraManager::SetToViewerCamera(Racer* racer)
{
    const uint32_t view = GetViewNumberFromRacer(racer);
    // Covers a racer that no chase camera follows, and one whose view is not on the screen at
    // present.
    if (view == kNoView || view >= KoCameraManager::ms_uNumViews)
        return;
    RacerViewerCamera* viewer = ms_pViewerCameras[view];
    // The selected id is left as it was, so DoFullScreen() or DoSplitScreen() brings the earlier
    // camera back.
    KoCameraManager::SetCamera(viewer, view);
    viewer->m_bUseInterpolation = false;
    viewer->m_fYaw = 0.45f;
    viewer->m_fPitch = -0.34f;
}

void BKTCameraManager::SetToResultsTrackCamera(Racer* racer, uint32_t view)
{
    if (view >= kMaxViews || ms_pResultsTrackCamera[view] == nullptr)
        return;
    TrackCamera* camera = ms_pResultsTrackCamera[view];
    camera->SetTarget(racer);
    KoCameraManager::SetCamera(camera, view);
    // Run at once, so that the camera has been worked out for its new target before it is first
    // drawn.
    camera->Update(kNoViewUpdate);
    // The fade begins at the group's present level, so the sound does not drop first if it is
    // already partly up. Without the group the camera still changes.
    if (XoAL1_Group* master = XoAudioInterface::GetMixGroupFromEventID(kMasterMixGroup); master != nullptr)
        master->SetFadeUp(250, nullptr, nullptr, 0, kFadeFromCurrentLevel);
}

void BKTCameraManager::SetToFlybyCamera(unsigned long forestHash, const char* groupName)
{
    if (ms_pFlybyCamera == nullptr)
        return;
    // ResetFlybyCamera() sets the same distance, so the far plane is at 8000 both during the
    // fly-by and after it.
    SetFarClipPlane(kFlybyFarClipPlane);
    ms_pFlybyCamera->Setup(forestHash, groupName);
    ms_pFlybyCamera->Activate();
}

void BKTCameraManager::ResetFlybyCamera()
{
    if (ms_pFlybyCamera == nullptr)
        return;
    SetFarClipPlane(kFlybyFarClipPlane);
    ms_pFlybyCamera->Cleanup();
}

void BKTCameraManager::ShowSelectedCamera(uint32_t view)
{
    KoCameraManager::SetCamera(SelectedCamera(view), view);
    KoCameraManager::ActivateView(view);
}

// One press is one step. The chase camera goes through its own settings first, and when
// CycleRacerCamera() returns 0 the viewer camera takes over. The caller must have checked that the
// view has a chase camera.
void BKTCameraManager::CycleCamera(uint32_t view)
{
    uint32_t& selected = ms_uRacerSelectedCameraId[view];
    if (selected == kRacerCamera) {
        if (ms_pRacerCameras[view]->CycleRacerCamera() == 0) {
            selected = kViewerCamera;
            ShowSelectedCamera(view);
        }
        return;
    }
    // The trackside and cut-scene cameras are stepped past without being shown.
    if (++selected >= kNumInGameCameras) {
        selected = kRacerCamera;
        ShowSelectedCamera(view);
    }
}

void BKTCameraManager::ChangeTargetsAndViews()
{
    const CameraGameServices& game = CameraGameServices::Get();
    if (game.IsDebugMenuActive())
        return;
    for (uint32_t view = 0; view < kMaxViews; ++view) {
        // Buttons are read from the player's own racer, so the player keeps control of the view
        // after jumping to another racer.
        const Racer* initial = ms_pInitialRacer[view];
        const ControlData* control = initial != nullptr ? ControlDataOf(*initial) : nullptr;
        RacerCamera* camera = ms_pRacerCameras[view];
        if (control == nullptr || camera == nullptr)
            continue;
        // Judged by the player's own racer as well, not by the one on show.
        const bool changesAllowed = !RacerCamera::SpecialMoveHoldsCamera(*initial);
        const bool previous = control->IsButtonPressed(ControlData::BUTTON_CAMERA_PREV);
        if ((previous || control->IsButtonPressed(ControlData::BUTTON_CAMERA_NEXT)) &&
            game.IsDebugFunctionalityAllowed()) {
            // Jumps to the racer one place ahead or behind the view's racer.
            const uint32_t racers = game.GetNumActiveRacers();
            if (racers == 0 || ms_pRacers[view] == nullptr)
                continue;
            const uint32_t current = game.GetRacerPosition(*ms_pRacers[view]);
            // Positions wrap at both ends. With 8 racers, previous from 0 gives 7 and next from 7
            // gives 0. If both buttons are pressed, previous wins.
            const uint32_t position = previous ? (current == 0 ? racers - 1 : current - 1)
                                               : (current + 1 >= racers ? 0 : current + 1);
            ms_pRacers[view] = game.GetRacerInPosition(position);
            FollowViewRacer(view);
            // The three cameras are stepped at once to take up the new target. The other two need
            // no null test, as Init() makes them together with the chase camera.
            camera->Update(kNoViewUpdate);
            ms_pViewerCameras[view]->Update(kNoViewUpdate);
            ms_pTrackCameras[view]->Update(kNoViewUpdate);
            continue;
        }
        // The button uses up the view's tick even when the car viewer is not active, so no
        // look-back input is read along with it.
        if (changesAllowed && control->IsButtonPressed(ControlData::BUTTON_CAMERA_VIEW)) {
            if (game.IsCarViewerActive())
                CycleCamera(view);
            continue;
        }
        if (camera->m_currentCameraSet == 1)
            continue;
        // Look back while the button is held (or, switched, from one press
        // to the next).
        const bool racing = changesAllowed && game.IsRacing();
        if (game.IsTrackViewerActive()) {
            if (control->IsButtonPressed(ControlData::BUTTON_LOOK_BACK))
                camera->ToggleLookDirection(RacerCamera::kLookBack, true);
        } else if (camera->m_uLookDirection != RacerCamera::kLookForward) {
            // In hold mode the view turns back as soon as the button is up; in switch mode it
            // needs a fresh press.
            const bool turnBack = m_bHoldAndReleaseView ? !control->IsButtonHeld(ControlData::BUTTON_LOOK_BACK)
                                                        : control->IsButtonPressed(ControlData::BUTTON_LOOK_BACK);
            // Outside racing, any other direction is ended. During racing only looking back is, so
            // a further direction would stay until something else changes it.
            if (!racing || (camera->m_uLookDirection == RacerCamera::kLookBack && turnBack))
                camera->ToggleLookDirection(RacerCamera::kLookForward, true);
        } else if (racing && control->IsButtonPressed(ControlData::BUTTON_LOOK_BACK)) {
            camera->ToggleLookDirection(RacerCamera::kLookBack, true);
        }
    }
}
