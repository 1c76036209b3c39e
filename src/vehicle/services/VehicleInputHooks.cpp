/*
 * Routes controller requests to one process-wide object, with do-nothing answers when none is
 * installed. An installed object that overrides only some methods falls back to the bodies here
 * for the rest.
 */
#include "vehicle/services/VehicleInputHooks.h"

namespace {

VehicleInputHooks g_neutralInputHooks;
// Must outlive its installation: Get dereferences it until Set replaces or clears it.
VehicleInputHooks* g_pInputHooks = nullptr;

} // namespace

// Chosen anew at each call, so a reference kept across Set still names the earlier object.
VehicleInputHooks& VehicleInputHooks::Get() { return g_pInputHooks != nullptr ? *g_pInputHooks : g_neutralInputHooks; }

void VehicleInputHooks::Set(VehicleInputHooks* hooks) { g_pInputHooks = hooks; }

void VehicleInputHooks::StartVibration(int32_t, int32_t, const RumbleASDR*, const RumbleASDR*, float) {}

void VehicleInputHooks::StopVibration(int32_t, int32_t, bool) {}

void VehicleInputHooks::SetVibrationVolume(int32_t, int32_t, float) {}

void VehicleInputHooks::SetControllerInteresting(int32_t, bool) {}

void VehicleInputHooks::SetControllerKeepAlive(int32_t, bool) {}

// The default setters store nothing: after SetControllerInteresting(3, true) this mask is still 0.
uint32_t VehicleInputHooks::GetMainControllersInteresting() const { return 0; }

void VehicleInputHooks::SetRumbleBlocker(int32_t, bool) {}

void VehicleInputHooks::PauseVibration(bool) {}

bool VehicleInputHooks::GetErrorScreenExternalPause() const { return false; }

void VehicleInputHooks::SetErrorScreenExternalPause(bool) {}

bool VehicleInputHooks::IsConnected(int32_t) const { return false; }

bool VehicleInputHooks::IsHeld(int32_t, int32_t) const { return false; }

bool VehicleInputHooks::IsPressed(int32_t, int32_t) const { return false; }

float VehicleInputHooks::GetValue(int32_t, int32_t) const { return 0.0f; }

bool VehicleInputHooks::IsMasterHeld(int32_t) const { return false; }

bool VehicleInputHooks::IsMasterPressed(int32_t) const { return false; }

float VehicleInputHooks::GetMasterValue(int32_t) const { return 0.0f; }

bool VehicleInputHooks::GetMasterCheckedRecently() const { return false; }

// Dropped, so an installation must override the getter too for the flag to read back.
void VehicleInputHooks::SetMasterCheckedRecently(bool) {}
