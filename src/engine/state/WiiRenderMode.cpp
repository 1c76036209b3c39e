/*
 * Holds the active television mode and derives the display copy's height from it, so a 480-line
 * mode gives 448.
 */
#include "engine/state/WiiRenderMode.h"

int32_t WiiVerticalOverScan = 32;
GXRenderModeObj WiiRenderMode::ms_Info{};
WiiProjectionInfo WiiRenderMode::ms_Proj{};
uint16_t WiiRenderMode::ms_uEFBHeightForBlit = 0;

void WiiRenderMode::SetWiiRenderMode(const GXRenderModeObj& mode)
{
    ms_Info = mode;
    ms_uEFBHeightForBlit = static_cast<uint16_t>(mode.efbHeight - 32u);
}
