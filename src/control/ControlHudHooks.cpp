/*
 * Keeps one installed hook pointer, not owned, and falls back to a static object whose warning
 * calls do nothing.
 */
#include "control/ControlHudHooks.h"

namespace {

ControlHudHooks s_defaults;
ControlHudHooks* s_installed = nullptr;

} // namespace

ControlHudHooks& ControlHudHooks::Get() { return s_installed != nullptr ? *s_installed : s_defaults; }

void ControlHudHooks::Set(ControlHudHooks* hooks) { s_installed = hooks; }

void ControlHudHooks::DisplayWrongWayMessage(Racer*) {}

void ControlHudHooks::HideWrongWayMessage(Racer*) {}
