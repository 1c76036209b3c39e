/*
 * Keeps the active render mode and derives the blit height: 480 from an efbHeight of 512.
 */
#include "app/WiiRenderMode.h"

GXRenderModeObj WiiRenderMode::ms_Info{};
WiiProjectionInfo WiiRenderMode::ms_Proj{};
uint32_t WiiRenderMode::ms_uEFBHeightForBlit = 0;

void WiiRenderMode::SetWiiRenderMode(const GXRenderModeObj& mode)
{
    ms_Info = mode;
    ms_uEFBHeightForBlit = mode.efbHeight - 32u;
}
