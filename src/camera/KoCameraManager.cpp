/*
 * Keeps the table of split-screen views and the type-ordered list of registered cameras, all in
 * static state. SetCamera fills a view's slot and gives the camera its aspect ratio, Update steps
 * the cameras in use, and ActivateView loads one view into the hardware before it is drawn. Remove
 * takes a camera out of the list and out of the views, so a slot below ms_uNumViews can be null
 * and readers have to allow for it. InstallHooks exposes the same state to the engine through
 * function pointers.
 */
#include "camera/KoCameraManager.h"

#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/state/KoGlobalRenderState.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"

KoCamera* KoCameraManager::ms_Cameras[kMaxViews] = {};
const KoViewport* KoCameraManager::ms_Viewports[kMaxViews] = {};
uint32_t KoCameraManager::ms_uNumViews = 0;
uint32_t KoCameraManager::ms_CurrentView = 0;
KoCamera* KoCameraManager::ms_pCameraOverride = nullptr;
bool KoCameraManager::ms_bFreeCamActive = false;
KoCamera* KoCameraManager::m_pSavedCamera = nullptr;
bool KoCameraManager::ms_bForceAspectRatio = false;
float KoCameraManager::ms_fForcedAspectRatioNumerator = 16.0f;
float KoCameraManager::ms_fForcedAspectRatioDenominator = 9.0f;
KoCameraManager::CameraList KoCameraManager::ms_CameraRepository;
BKTCameraPostProcessController KoCameraManager::ms_postProcessControllers[kMaxViews];

namespace {

bool IsRegistered(const KoCamera* camera)
{
    // A camera that is alone in the list has neither neighbour, so null links do not prove it is
    // unregistered; the comparison with the head covers that case.
    const VornSortListHook<KoCamera>& hook = camera->m_VornSortListHook_CameraEntryHook;
    return hook.m_pNext != nullptr || hook.m_pPrev != nullptr ||
           KoCameraManager::ms_CameraRepository.GetFirst() == camera;
}

} // namespace

void KoCameraManager::SetCamera(KoCamera* camera, uint32_t view)
{
    if (camera == nullptr)
        camera = &g_FreeCam;
    // With one view in use, view 1 is accepted and raises the count to 2, while view 2 is refused
    // because slot 1 would be empty.
    if (view >= kMaxViews || view > ms_uNumViews)
        return;
    if (view == ms_uNumViews)
        ++ms_uNumViews;
    // The free camera keeps slot 0 here, so the new camera is only remembered and cleaned; it gets
    // no aspect ratio on this path.
    if (ms_bFreeCamActive && view == 0 && ms_Cameras[0] == &g_FreeCam) {
        m_pSavedCamera = camera;
        camera->Clean();
        return;
    }
    ms_Cameras[view] = camera;
    camera->Clean();
    if (ms_Viewports[view] == nullptr)
        ms_Viewports[view] = &KoViewport::FULL_SCREEN;
    // The viewport default has to be settled first, since the ratio comes from it. The dirty flag
    // then makes the projection follow the new ratio.
    camera->m_fAspect = GetAspectRatio(view);
    camera->m_projectDirty = true;
}

float KoCameraManager::GetAspectRatio(uint32_t view)
{
    if (ms_bForceAspectRatio)
        return ms_fForcedAspectRatioNumerator / ms_fForcedAspectRatioDenominator;
    // An index out of range or a view without a viewport is measured as the whole screen. On a 4:3
    // screen, a view of width 1 and height 0.5 gives 4 / 1.5, about 2.67.
    const KoViewport& viewport =
        view < kMaxViews && ms_Viewports[view] != nullptr ? *ms_Viewports[view] : KoViewport::FULL_SCREEN;
    if (KoGlobalRenderState::IsWidescreen())
        return (viewport.width * 16.0f) / (viewport.height * 9.0f);
    return (viewport.width * 4.0f) / (viewport.height * 3.0f);
}

// Only the pointer is stored, so the rectangle must outlive its use here. The view's camera keeps
// its present aspect ratio until SetCamera runs again, so set the viewport first.
void KoCameraManager::SetViewport(const KoViewport* viewport, uint32_t view)
{
    if (view < kMaxViews)
        ms_Viewports[view] = viewport;
}

// The denominator must not be zero, as GetAspectRatio divides by it unchecked.
void KoCameraManager::SetForcedAspectRatio(float numerator, float denominator)
{
    ms_fForcedAspectRatioNumerator = numerator;
    ms_fForcedAspectRatioDenominator = denominator;
    ms_bForceAspectRatio = true;
}

bool KoCameraManager::ActivateView(uint32_t view)
{
    if (view >= kMaxViews || ms_Cameras[view] == nullptr)
        return false;
    ms_CurrentView = view;
    // The camera goes into the hardware before the view's effects are set up, because those depend
    // on where it stands.
    ms_Cameras[view]->SetHardwareCamera();
    ms_postProcessControllers[view].SetupEffects(view);
    const KoViewport& viewport = ms_Viewports[view] != nullptr ? *ms_Viewports[view] : KoViewport::FULL_SCREEN;
    g_hwCamera.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    return true;
}

void KoCameraManager::RemoveView(uint32_t view)
{
    if (view >= kMaxViews || ms_Cameras[view] == nullptr)
        return;
    // Cameras and viewports move down together so that each pair stays matched: removing view 1 of
    // three moves view 2 into slot 1 and leaves a count of 2. Stopping at v + 1 < kMaxViews keeps
    // the read inside the arrays.
    for (uint32_t v = view; v + 1 < kMaxViews; ++v) {
        ms_Cameras[v] = ms_Cameras[v + 1];
        ms_Viewports[v] = ms_Viewports[v + 1];
    }
    ms_Cameras[kMaxViews - 1] = nullptr;
    ms_Viewports[kMaxViews - 1] = nullptr;
    if (ms_uNumViews > 0)
        --ms_uNumViews;
}

KoCamera* KoCameraManager::GetCurrentCamera(int32_t view)
{
    if (ms_bFreeCamActive)
        return &g_FreeCam;
    if (ms_pCameraOverride != nullptr)
        return ms_pCameraOverride;
    // The sign is tested before the cast, so -1 takes this branch for the current view.
    if (view < 0 || static_cast<uint32_t>(view) >= ms_uNumViews) {
        KoCamera* current = ms_CurrentView < kMaxViews ? ms_Cameras[ms_CurrentView] : nullptr;
        return current != nullptr ? current : &g_FreeCam;
    }
    return ms_Cameras[view];
}

void KoCameraManager::Update()
{
    for (uint32_t view = 0; view < ms_uNumViews && view < kMaxViews; ++view) {
        KoCamera* camera = ms_Cameras[view];
        if (camera == nullptr)
            continue;
        // The view's post-process controller reads the camera's position
        // after the step, from an up-to-date camera.
        camera->BringUpToDate();
        camera->Update(view);
    }
}

void KoCameraManager::Add(KoCamera* camera)
{
    // A second registration would link the camera twice.
    if (camera == nullptr || IsRegistered(camera))
        return;
    // The walk stops at the first camera whose type is not lower, so an equal type goes in front:
    // adding type 5 to 3, 5, 7 gives 3, new 5, old 5, 7.
    KoCamera* before = ms_CameraRepository.GetFirst();
    while (before != nullptr && before->m_Type < camera->m_Type)
        before = CameraList::GetNext(before);
    if (before != nullptr)
        ms_CameraRepository.InsertBefore(camera, before);
    else
        ms_CameraRepository.AddTail(camera);
}

void KoCameraManager::Remove(KoCamera* camera)
{
    if (camera == nullptr)
        return;
    // An unregistered camera can still be shown by a view, so the views are searched whether or
    // not anything was unlinked.
    if (IsRegistered(camera))
        ms_CameraRepository.Remove(camera);
    for (uint32_t view = 0; view < ms_uNumViews && view < kMaxViews; ++view) {
        if (ms_Cameras[view] != camera)
            continue;
        DebugTTYPrint(tty::kGraphics,
                      "Warning, camera removed from the repository that is currently in use, resetting to g_FreeCam.\n");
        // The slot is emptied but the count stays, so later views keep their indices.
        ms_Cameras[view] = nullptr;
    }
    // View 0's camera while the free camera stands in must not outlive it.
    if (m_pSavedCamera == camera)
        m_pSavedCamera = nullptr;
}

KoCamera* KoCameraManager::GetCameraByHash(uint32_t nameHash)
{
    // List order decides between equal names: the lowest camera type wins, then the most recently
    // added.
    for (KoCamera* camera = ms_CameraRepository.GetFirst(); camera != nullptr; camera = CameraList::GetNext(camera))
        if (camera->GetInstanceName() == nameHash)
            return camera;
    return nullptr;
}

bool KoCameraManager::SetCameraByHash(uint32_t nameHash, uint32_t branchHash, uint32_t view)
{
    KoCamera* camera = GetCameraByHash(nameHash);
    if (camera == nullptr)
        return false;
    // A camera without a branch name cannot match a nonzero branch hash, and the null test keeps
    // Hash from being given a null string.
    if (branchHash != 0) {
        const char* branch = camera->GetBrachName();
        if (branch == nullptr || Hash(branch) != branchHash)
            return false;
    }
    SetCamera(camera, view);
    return true;
}

void KoCameraManager::InstallHooks()
{
    KoCameraHooks hooks;
    hooks.registerCamera = Add;
    hooks.unRegisterCamera = Remove;
    // The hook takes no view, so -1 asks for the current view's camera, after the free and
    // override cameras.
    hooks.getCurrentCamera = [] { return GetCurrentCamera(-1); };
    hooks.getNumViews = [] { return ms_uNumViews; };
    hooks.getViewCamera = [](uint32_t view) { return view < kMaxViews ? ms_Cameras[view] : nullptr; };
    hooks.getViewRect = [](uint32_t view, float rect[4]) {
        // Without a viewport the caller's rectangle is left untouched and false is returned; no
        // full-screen default is filled in here.
        const KoViewport* viewport = view < kMaxViews ? ms_Viewports[view] : nullptr;
        if (viewport == nullptr)
            return false;
        rect[0] = viewport->x;
        rect[1] = viewport->y;
        rect[2] = viewport->width;
        rect[3] = viewport->height;
        return true;
    };
    hooks.setOverrideCamera = [](KoCamera* camera) { ms_pCameraOverride = camera; };
    SetCameraHooks(hooks);
}
