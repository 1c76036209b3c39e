#pragma once

// Where a consistency check fails or a free is refused, the memory code stops
// in the debugger: the reason goes to the system debug channel and, in debug
// builds only, a trap is raised. Tests replace the handler to observe breaks.

using MemDebugBreakHandler = void (*)(const char* reason);

// Installs `handler` (null restores the default) and returns the previous one.
MemDebugBreakHandler SetMemDebugBreakHandler(MemDebugBreakHandler handler);

void MemDebugBreak(const char* format, ...) __attribute__((format(printf, 1, 2)));
