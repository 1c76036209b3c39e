#pragma once

// Connects the HUD natives to the application: the last-update flag and the
// master pad.
void InstallHudAppHooks();
