#pragma once

// The files the start-up load reads, each either required (the game cannot
// run without it) or optional (it goes on without it), and the one place that
// says such a file failed, in one form: "kart: <file>: <reason>" on standard
// error, once per file.
//
// - Required: an automatic run stops at once with status 1; a person's run
//   shows the disc error screen (the screen the application installs), or,
//   where there is none to show, stops as an automatic run does.
// - Optional: the line alone; the game goes on without the file.
enum class StartupNeed {
    Required,
    Optional,
    Unlisted, // not a start-up file: its own caller says what failed
};

// The need of a file by the name the game requests it by (either slash, any
// case).
StartupNeed StartupNeedOf(const char* requested);

// Says that `file` (the file actually read; null: `requested`) failed for
// `reason`, and acts by the need of `requested`. Nothing for an unlisted file.
void SayStartupFileFailed(const char* requested, const char* file, const char* reason);

// The same for a file whose need its loader knows itself.
void SayFileFailed(StartupNeed need, const char* file, const char* reason);

// The same for a UI set or package: one the start-up does not list (a
// move's overlay, the online screens) has no other caller to say it, and
// the game goes on without its screens.
void SayUiSetFailed(const char* requested, const char* file, const char* reason);

// Whether a file under `folder` (its disc name starts so, either slash, any
// case) was said failed since the last reset: what later files miss of it
// follows from that line.
bool FileSaidUnder(const char* folder);

// Shows the disc error screen for a required file that failed in a person's
// run; false when no screen can be shown. Set by the application at start-up
// (unset, as in the tools, the line alone is said).
void SetStartupFailureScreen(bool (*show)());

// Whether a required file has failed (and was said).
bool RequiredStartupFileFailed();

// Forgets which files were said, for a new run in the same process.
void ResetStartupFileFailures();
