#pragma once

// The game options checked against what the disc holds, before anything
// loads for them. Each refused option gets one line, "kart: -<option>
// <value>: <why>" (RunFailure.h); an automatic run then stops with status
// 2, a person's run goes on with no mode, so that the front end shows its
// menu instead of a race.

// The modes "-mode" takes, matched exactly.
inline constexpr const char* kCommandLineModes[] = {
    "time_trial",   "race",       "split_screen", "mission_mode", "model_viewer",
    "ai_test",      "network_test", "traffic_test", "car_viewer", "tso_viewer",
    "render_test",  "video_capture",
};

// "-num_consoles" takes 2 to 8: every console brings one player, and a race
// has eight places.
inline constexpr int kMinCommandLineConsoles = 2;
inline constexpr int kMaxCommandLineConsoles = 8;

// The game program's command line (its game options), which the start-up
// checks: KartProgram gives it for its run and takes it back after (null);
// an application made otherwise (a test's) has none of its own to check.
// The arguments must outlive the run.
void SetCommandLineToCheck(int argc, char** argv);
bool IsCommandLineToCheck();

// Checks "-mode", "-track" (a mission of the mission table with "-mode
// mission_mode", which needs one; a track or a cup with "-mode race") and
// "-car", and says which options naming a race's part the mode has no use
// for (the numbers were checked as the command line was read). Needs the set-ups registered and the
// tables loaded. False when one was refused (an automatic run refuses the
// options its mode has no use for too).
bool CheckCommandLineSettings();

// A person's run that cannot race as asked: no mode, the front end's menu.
void DropCommandLineMode();
