/*
 * Passes camera requests on to a table of function pointers held here by value. Each function
 * checks its own pointer before the call, so a partly filled table works and the gaps get built-in
 * answers.
 */
#include "engine/camera/KoCameraHooks.h"

#include "engine/camera/KoFreeCam.h"

namespace {

KoCameraHooks s_cameraHooks;

} // namespace

// Replaces the whole table, so passing a default KoCameraHooks clears every hook.
void SetCameraHooks(const KoCameraHooks& hooks) { s_cameraHooks = hooks; }

namespace AppFunctions {

void RegisterCamera(KoCamera* camera)
{
    if (s_cameraHooks.registerCamera != nullptr)
        s_cameraHooks.registerCamera(camera);
}

void UnRegisterCamera(KoCamera* camera)
{
    if (s_cameraHooks.unRegisterCamera != nullptr)
        s_cameraHooks.unRegisterCamera(camera);
}

KoCamera* GetCurrentCamera()
{
    return s_cameraHooks.getCurrentCamera != nullptr ? s_cameraHooks.getCurrentCamera() : &g_FreeCam;
}

uint32_t GetNumViews() { return s_cameraHooks.getNumViews != nullptr ? s_cameraHooks.getNumViews() : 1; }

KoCamera* GetViewCamera(uint32_t view)
{
    if (s_cameraHooks.getViewCamera != nullptr)
        return s_cameraHooks.getViewCamera(view);
    // GetCurrentCamera may itself be hooked, so view 0 follows a manager that sets only that
    // pointer.
    return view == 0 ? GetCurrentCamera() : nullptr;
}

bool GetViewRect(uint32_t view, float rect[4])
{
    if (s_cameraHooks.getViewRect != nullptr)
        return s_cameraHooks.getViewRect(view, rect);
    // rect is left unwritten on this path.
    if (view != 0)
        return false;
    rect[0] = rect[1] = 0.0f;
    rect[2] = rect[3] = 1.0f;
    return true;
}

void SetOverrideCamera(KoCamera* camera)
{
    if (s_cameraHooks.setOverrideCamera != nullptr)
        s_cameraHooks.setOverrideCamera(camera);
}

} // namespace AppFunctions
