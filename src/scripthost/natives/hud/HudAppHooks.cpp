/*
 * Keeps one copy of the application's hooks and answers through them, with a default for each null
 * pointer.
 */
#include "scripthost/natives/hud/HudAppHooks.h"

namespace {

HudAppHooks s_hooks;

} // namespace

void SetHudAppHooks(const HudAppHooks& hooks) { s_hooks = hooks; }

bool HudIsLastUpdateBeforeRender()
{
    return s_hooks.lastUpdateBeforeRender == nullptr || s_hooks.lastUpdateBeforeRender();
}

int32_t HudMasterController() { return s_hooks.masterController != nullptr ? s_hooks.masterController() : -1; }
