#pragma once

// The operating system's debug output. Reports go to the console layer's
// debug channel (tty::kWii), so -tty decides whether they show; a panic always
// shows.

void OSReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints "file:line: message" to standard error and stops the program.
[[noreturn]] void OSPanic(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Failed checks go through one replaceable handler, shared by the console
// layer and the game (foundation/Assert.h), so tests can count them instead
// of stopping. The default panics with "assertion failed: <expression>".
// Checks stay on in every build: they guard invariants that cost a compare or two.
using OSAssertHandler = void (*)(const char* expression, const char* file, int line);

// Installs `handler` (null restores the default) and returns the previous one.
OSAssertHandler OSSetAssertHandler(OSAssertHandler handler);

[[gnu::cold]] void OSAssertFailed(const char* expression, const char* file, int line);

#define OS_ASSERT(cond) ((cond) ? static_cast<void>(0) : OSAssertFailed(#cond, __FILE__, __LINE__))
