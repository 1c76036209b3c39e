#pragma once

// The operating system's debug output. Reports go to the console layer's
// debug channel (tty::kWii), so -tty decides whether they show; a panic always
// shows.

void OSReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints "file:line: message" to standard error and stops the program.
[[noreturn]] void OSPanic(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
