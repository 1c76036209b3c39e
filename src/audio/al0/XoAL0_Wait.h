#pragma once

#include <cstdint>

// Waits `milliseconds` of console time, keeping the game serviced: one
// background frame first when the game allows one (its time counts), then
// retraces until the time base has moved on by the wait. On the virtual
// clock a wait costs no wall time.
void XoAL0_Wait(uint32_t milliseconds);
