#include "devtools/DevToolsAppHooks.h"

namespace {

DevToolsAppHooks s_hooks;

} // namespace

void SetDevToolsAppHooks(const DevToolsAppHooks& hooks) { s_hooks = hooks; }

const DevToolsAppHooks& GetDevToolsAppHooks() { return s_hooks; }

bool DevToolsHeld(DevToolsInput input) { return s_hooks.held != nullptr && s_hooks.held(input); }

bool DevToolsPressedOnce(DevToolsInput input) { return s_hooks.pressedOnce != nullptr && s_hooks.pressedOnce(input); }
