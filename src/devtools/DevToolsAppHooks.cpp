/*
 * Keeps one table of application callbacks for the developer tools and wraps the input ones, so
 * that a null callback reads as released, disconnected or zero.
 */
#include "devtools/DevToolsAppHooks.h"

namespace {

DevToolsAppHooks s_hooks;

} // namespace

// Replaces the whole table, so a hook left null in `hooks` becomes unset.
void SetDevToolsAppHooks(const DevToolsAppHooks& hooks) { s_hooks = hooks; }

const DevToolsAppHooks& GetDevToolsAppHooks() { return s_hooks; }

bool DevToolsHeld(DevToolsInput input) { return s_hooks.held != nullptr && s_hooks.held(input); }

bool DevToolsPressedOnce(DevToolsInput input) { return s_hooks.pressedOnce != nullptr && s_hooks.pressedOnce(input); }

bool DevToolsControllerConnected(int32_t controller)
{
    return s_hooks.controllerConnected != nullptr && s_hooks.controllerConnected(controller);
}

float DevToolsControllerValue(int32_t controller, DevToolsInput input)
{
    return s_hooks.controllerValue != nullptr ? s_hooks.controllerValue(controller, input) : 0.0f;
}
