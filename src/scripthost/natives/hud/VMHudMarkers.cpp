/*
 * Lets scripts drive the shared CHudMarkers instance. Init takes the view count and scene prefix;
 * Setup and Display take no arguments and work on what the last Init left. The table ties each
 * function to its script name, and InstallHudMarkerNatives registers it.
 */
#include "scripthost/natives/hud/VMHudMarkers.h"

#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/natives/hud/CHudMarkers.h"

namespace VM {

namespace {

// Views, then the scene prefix; no prefix leaves the markers off.
void NativeHUDMarkers_Init(ScriptVM*, Args* args)
{
    CHudMarkers::ms_HudMarkers.Init(Arg<int32_t>(args, 0), Arg<const char*>(args, 1));
}

void NativeHUDMarkers_Display(ScriptVM*, Args*) { CHudMarkers::ms_HudMarkers.Display(); }
void NativeHUDMarkers_Setup(ScriptVM*, Args*) { CHudMarkers::ms_HudMarkers.Setup(); }

constexpr NativeBinding kHudMarkerNatives[] = {
    {"NativeHUDMarkers_Init", NativeHUDMarkers_Init},
    {"NativeHUDMarkers_Display", NativeHUDMarkers_Display},
    {"NativeHUDMarkers_Setup", NativeHUDMarkers_Setup},
};

} // namespace

} // namespace VM

void InstallHudMarkerNatives() { InstallNativeFunctions(VM::kHudMarkerNatives); }
