#pragma once

#include <cstddef>
#include <cstdint>

// The tournament fuzzer's input: records of one byte choosing a parameter
// (its index here, modulo the count) and the parameter's text up to a NUL
// or the end. The keys a cup sets and those the game set-ups ask it.
inline constexpr const char* kTournamentFuzzKeys[] = {
    "MissionNameArray", "OverrideTracks",   "OverrideGrid",        "OverrideRacerLimit", "GameStyle",
    "TournamentDisplayName", "OverrideNumRacers", "OverrideLapCount", "OverrideTimerCount", "UnlockHash",
    "bUnlocked",        "LapLimit",         "TimeLimit",           "MaxSpecialRacers",  "LimitUserRacerTypes",
    "SpecialExtraRacers", "TrackSelectList", "TournamentHash",     "NoSuchKey",
};
inline constexpr size_t kTournamentFuzzKeyCount = sizeof(kTournamentFuzzKeys) / sizeof(kTournamentFuzzKeys[0]);
