#pragma once

// Interrupt masking. Nothing interrupts the main thread here (the console's
// interrupt work runs in the host polls), so masking only keeps the state
// that callers save and restore.

// Masks interrupts; returns whether they were enabled.
bool OSDisableInterrupts();
// Puts back what OSDisableInterrupts returned; returns the state it replaced.
bool OSRestoreInterrupts(bool enabled);
