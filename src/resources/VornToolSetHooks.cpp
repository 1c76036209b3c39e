/*
 * Keeps one shared hook table, value-initialised until a caller replaces it whole.
 */
#include "resources/VornToolSetHooks.h"

namespace {

VornToolSetHooks s_hooks{};

} // namespace

void SetVornToolSetHooks(const VornToolSetHooks& hooks) { s_hooks = hooks; }

const VornToolSetHooks& GetVornToolSetHooks() { return s_hooks; }
