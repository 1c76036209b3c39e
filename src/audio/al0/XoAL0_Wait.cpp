#include "audio/al0/XoAL0_Wait.h"

#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "resources/WiiBackgroundRender.h"

void XoAL0_Wait(uint32_t milliseconds)
{
    const OSTime start = OSGetTime();
    const OSTime wait = OSMillisecondsToTicks(milliseconds);
    // A background frame services disc errors too; what it took is part of the wait.
    BlockingEventHandler(true);
    while (OSGetTime() - start < wait)
        VIWaitForRetrace();
}
