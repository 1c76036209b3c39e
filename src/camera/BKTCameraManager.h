#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"

class CutSceneCamera;
class FlybyCamera;
class KoCamera;
class Racer;
class RacerCamera;
class RacerViewerCamera;
class TrackCamera;

// The game's side of the camera manager: per view the racer shown and the
// cameras of fixed kinds that follow it, the layouts for one to four
// players, the players' camera buttons read each logic step, the lookups
// from a racer to its camera or view that the whole game uses, and the
// debug free camera's controls. Static members only: there is one manager.
//
// Init makes the cameras once a start; they live until Shutdown, which the
// application's shutdown calls, so that a console that starts again in the
// same process (a restart) begins with cameras that know nothing of the run
// it ended. The racers are not owned. Views of 4 or more are ignored.
class BKTCameraManager {
public:
    static constexpr uint32_t kMaxViews = 4;
    // The selectable in-game cameras of a view, by index.
    enum InGameCamera : uint32_t {
        kRacerCamera = 0,
        kViewerCamera = 1,
        kTrackCamera = 2,
        kCutSceneCamera = 3,
        kNumInGameCameras = 4,
    };
    static constexpr uint32_t kNoView = 0xFFFFFFFFu;

    // Makes each view's cameras, sets the engine's camera hooks and gives
    // view 0 the free camera when it has no camera. Later calls keep the
    // cameras.
    static void Init();
    // The end of a start: every camera Init made goes, every view and
    // racer is forgotten, and the manager is as it was before Init.
    static void Shutdown();
    // The race's clean-up: no players, no racers followed, view 0 alone on
    // the free camera, full screen.
    static void Reset();
    // Every view's presets emptied and the post effect back to its defaults.
    static void ResetPostProcessEffects();
    // Once the start-up load has fixed up the tuning tables: every racer
    // camera loads its wobble effects.
    static void SetupExcelData();
    // Starts the wobble named `effectName` on the camera following
    // `racer`; nothing for the name 0, a racer without a view or an unknown
    // name.
    static void ShakeCamera(const Racer* racer, uint32_t effectName, bool restart);
    // One logic step: the camera buttons, then every view's camera.
    static void Update();
    // Once per rendered frame, `t` the fraction of a logic step rendering is
    // ahead of the last one.
    static void PrepareForRendering(const KoFloatInVec& t);

    // `racer` is the player racer that view `view` follows.
    static void AddRacer(Racer* racer, uint32_t view);
    // Every view with a player racer follows it again; the others follow
    // the racers in race order.
    static void ResetTargets();
    static void DoFullScreen();
    // The layout for the number of players AddRacer gave.
    static void DoSplitScreen();

    // The chase camera of the first view that follows `racer`; null when
    // none.
    static RacerCamera* GetCameraFromRacer(const Racer* racer);
    // That view; kNoView when none.
    static uint32_t GetViewNumberFromRacer(const Racer* racer);
    // The racer's view shows its orbiting viewer camera (the results).
    static void SetToViewerCamera(Racer* racer);
    // View `view` shows its results trackside camera following `racer`,
    // and the master mix fades up.
    static void SetToResultsTrackCamera(Racer* racer, uint32_t view);
    // The fly-by camera plays the shots of group `groupName` (or flies the
    // track) in view 0.
    static void SetToFlybyCamera(unsigned long forestHash, const char* groupName);
    // The fly-by camera lets go of its shots.
    static void ResetFlybyCamera();

    // Developer tools. The callbacks of debug-window buttons ignore their
    // argument.
    static void ToggleFreeCameraMode(void* unused);
    static void SwitchToGameCam(void* unused);
    static void SwitchToFreeCam(void* unused);
    static void CycleRacerZeroCamera(void* unused);
    // Each logic step: the first controller steers the free camera while it
    // is the current camera.
    static void UpdateFreeCameraMode();
    static void ResetRacerZeroCamera();
    static void SetRacerZeroCamera();

    static Racer* ms_pRacers[kMaxViews];
    static Racer* ms_pInitialRacer[kMaxViews];
    static RacerCamera* ms_pRacerCameras[kMaxViews];
    static RacerViewerCamera* ms_pViewerCameras[kMaxViews];
    static CutSceneCamera* ms_pCutSceneCameras[kMaxViews];
    static TrackCamera* ms_pTrackCameras[kMaxViews];        // in game, hands over to the leader
    static TrackCamera* ms_pResultsTrackCamera[kMaxViews]; // behind the results screens
    static FlybyCamera* ms_pFlybyCamera;
    static KoCamera* ms_pInGameCameras[kMaxViews][kNumInGameCameras];
    static uint32_t ms_uRacerSelectedCameraId[kMaxViews];
    static uint32_t ms_uNumPlayers;
    // The D-pad locks of the tools that use the D-pad themselves (the model
    // viewer's pages, the racing-line editor): any bit set keeps the free
    // camera from turning.
    static void AddDPadLock(uint32_t lock) { ms_uiDPadLockFlags |= lock; }
    static void RemovePadLock(uint32_t lock) { ms_uiDPadLockFlags &= ~lock; }
    static uint32_t ms_uiDPadLockFlags;
    static uint32_t mCameraSpeedToggle; // the free camera's speed, 0 to 2
    // The look-back button: held to look back and let go to look forward
    // (the game's way), or, switched off by a developer, pressed once to
    // turn round and once more to turn back.
    static inline bool m_bHoldAndReleaseView = true;

private:
    // The players' camera buttons: jump between racers (developers), cycle
    // the view's cameras in the car viewer, look back.
    static void ChangeTargetsAndViews();
    // The view's racer camera, viewer camera and trackside camera follow
    // the view's racer.
    static void FollowViewRacer(uint32_t view);
    // The selected in-game camera (the free camera when it has none).
    static KoCamera* SelectedCamera(uint32_t view);
    // Shows the view's selected camera at once.
    static void ShowSelectedCamera(uint32_t view);
    // Steps the view's selected camera: through the racer camera's sets,
    // then the viewer, trackside and cut-scene cameras, back to the racer
    // camera.
    static void CycleCamera(uint32_t view);
};
