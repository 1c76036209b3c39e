#pragma once

#include <cstdint>

#include "camera/BKTCameraPostProcessController.h"

#include "camera/KoViewport.h"
#include "engine/camera/KoCamera.h"
#include "foundation/memory/VornSortList.h"

// The engine's side of the camera manager: up to four split-screen views,
// each a camera and a viewport, packed at the front (views 0 to
// ms_uNumViews - 1); the view being drawn; a camera that draws instead of
// every view's own while set; the debug free camera, which stands in for
// view 0 while active; the forced aspect ratio; and the repository of
// registered cameras, kept in ascending order of camera type. The engine
// reaches it through its camera hooks (InstallHooks). Static members only:
// there is one manager.
//
// It owns no camera: a camera removes itself (Remove) when it goes, and a
// view showing a removed camera is left without one. Views of 4 or more are
// ignored by every operation.
class KoCameraManager {
public:
    static constexpr uint32_t kMaxViews = 4;

    using CameraList = VornSortList<KoCamera, &KoCamera::m_VornSortListHook_CameraEntryHook>;

    // Puts `camera` (null: the free camera) into `view`. A view equal to the
    // view count adds a view; a view beyond it, which would leave a gap, is
    // ignored. While the free camera stands in for view 0 a camera for view
    // 0 is only kept, to return to when the free camera goes. The camera is
    // cleaned and takes the view's aspect ratio; a view without a viewport
    // gets the whole screen.
    static void SetCamera(KoCamera* camera, uint32_t view);
    // The forced ratio while forcing, else the view's viewport shape on a 4:3
    // (or 16:9) screen: a half-height view is twice as wide.
    static float GetAspectRatio(uint32_t view);
    static void SetViewport(const KoViewport* viewport, uint32_t view);
    static void SetForcedAspectRatio(float numerator, float denominator);
    static void UnsetForcedAspectRatio() { ms_bForceAspectRatio = false; }
    // Makes a view with a camera the current one: its camera goes into the
    // hardware camera, its post-processing is set up for where the camera
    // stands and the hardware viewport becomes its rectangle. False for a
    // view without a camera.
    static bool ActivateView(uint32_t view);
    // Closes up the views after a view with a camera; a view without one is
    // left alone.
    static void RemoveView(uint32_t view);
    // The free camera while active, else the override camera, else for a
    // view in use that view's camera (null when it has none), and for any
    // other index (-1) the current view's camera or, without one, the free
    // camera.
    static KoCamera* GetCurrentCamera(int32_t view);
    // One logic step of every view's camera.
    static void Update();

    // The repository: newest first among cameras of one type.
    static void Add(KoCamera* camera);
    // Unlinks the camera if registered, and clears every view that shows it
    // (with a warning on the graphics channel).
    static void Remove(KoCamera* camera);
    // The first registered camera of that instance name; null when none.
    static KoCamera* GetCameraByHash(uint32_t nameHash);
    // Puts the first registered camera of that instance name (and, unless
    // `branchHash` is 0, of that branch) into `view`; false when none is.
    static bool SetCameraByHash(uint32_t nameHash, uint32_t branchHash, uint32_t view);

    // Sets the engine's camera hooks to this manager.
    static void InstallHooks();

    static KoCamera* ms_Cameras[kMaxViews];
    static const KoViewport* ms_Viewports[kMaxViews];
    static uint32_t ms_uNumViews;
    static uint32_t ms_CurrentView;
    static KoCamera* ms_pCameraOverride;
    static bool ms_bFreeCamActive;
    static KoCamera* m_pSavedCamera; // view 0's camera while the free camera stands in
    static bool ms_bForceAspectRatio;
    static float ms_fForcedAspectRatioNumerator;
    static float ms_fForcedAspectRatioDenominator;
    static CameraList ms_CameraRepository;
    static BKTCameraPostProcessController ms_postProcessControllers[kMaxViews];
};
