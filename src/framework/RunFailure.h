#pragma once

#include "foundation/memory/debug/HeapDumper.h"

// What a run does when it cannot go on as asked (an option refused, a load
// the game cannot run without that failed): one line on standard error, and
// an automatic run stops instead of waiting for a race that never comes.

// The exit statuses of an automatic run that stopped: a game option refused
// (as a bad host option), and a load the game cannot run without failed.
inline constexpr int kRefusedOptionStatus = 2;
inline constexpr int kFailedLoadStatus = 1;
// The heaps were exhausted: every run stops, a person's too.
inline constexpr int kOutOfMemoryStatus = kOutOfMemoryExitStatus;

// Whether the command line asked for an automatic run ("-autotest").
bool IsAutomaticRun();

// Writes "kart: " and the formatted reason as one line on standard error;
// an automatic run then stops cleanly and exits with `status`. A person's
// run goes on: the caller leaves it somewhere the person can act.
void RefuseRun(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes "kart: " and the formatted line on standard error, where a person
// sees it whatever channels -tty chose (content the game refuses or
// mends); every run goes on.
void SayOnStandardError(const char* format, ...) __attribute__((format(printf, 1, 2)));
