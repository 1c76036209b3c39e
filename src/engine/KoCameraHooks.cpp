/*
 * Forwards camera calls to a replaceable set of function pointers. Where a hook is unset, the
 * registering and override calls do nothing, and the queries describe a single view seen through
 * g_FreeCam.
 */
#include "engine/KoCameraHooks.h"

#include "engine/KoFreeCam.h"

namespace {

KoCameraHooks s_hooks;

} // namespace

void SetCameraHooks(const KoCameraHooks& hooks) { s_hooks = hooks; }

namespace AppFunctions {

void RegisterCamera(KoCamera* camera)
{
    if (s_hooks.registerCamera != nullptr)
        s_hooks.registerCamera(camera);
}

void UnRegisterCamera(KoCamera* camera)
{
    if (s_hooks.unRegisterCamera != nullptr)
        s_hooks.unRegisterCamera(camera);
}

KoCamera* GetCurrentCamera()
{
    return s_hooks.getCurrentCamera != nullptr ? s_hooks.getCurrentCamera() : &g_FreeCam;
}

uint32_t GetNumViews() { return s_hooks.getNumViews != nullptr ? s_hooks.getNumViews() : 1; }

KoCamera* GetViewCamera(uint32_t view)
{
    if (s_hooks.getViewCamera != nullptr)
        return s_hooks.getViewCamera(view);
    // Matches the default count of one view. Going through GetCurrentCamera lets a current-camera
    // hook still decide view 0.
    return view == 0 ? GetCurrentCamera() : nullptr;
}

void SetOverrideCamera(KoCamera* camera)
{
    if (s_hooks.setOverrideCamera != nullptr)
        s_hooks.setOverrideCamera(camera);
}

} // namespace AppFunctions
