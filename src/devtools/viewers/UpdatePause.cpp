/*
 * Toggles the update pause and ends frame stepping; ms_bSystemPause is read, never written.
 */
#include "devtools/viewers/UpdatePause.h"

#include "framework/GameTime.h"

void ToggleUpdatePause()
{
    GameTime::ms_bPausedUpdate = !GameTime::ms_bPausedUpdate && !GameTime::ms_bSystemPause;
    GameTime::ms_bFrameSteppingMode = false;
}
