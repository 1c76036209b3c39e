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

} // namespace AppFunctions
