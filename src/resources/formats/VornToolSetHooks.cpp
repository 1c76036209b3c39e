/*
 * Keeps one copy of the UI runtime's operations, which loaders fetch by reference.
 */
#include "resources/formats/VornToolSetHooks.h"

namespace {

VornToolSetHooks s_toolSetHooks{};

} // namespace

void SetVornToolSetHooks(const VornToolSetHooks& hooks) { s_toolSetHooks = hooks; }

const VornToolSetHooks& GetVornToolSetHooks() { return s_toolSetHooks; }
