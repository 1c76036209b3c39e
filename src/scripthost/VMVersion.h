#pragma once

// The Version natives (group 8): the build's number, comments, type, date,
// time, title and phase as new texts, and whether it is the final build.
void InstallVersionNatives();

namespace Version {
extern const char* const szNumber;
extern const char* const szComment1;
extern const char* const szComment2;
extern const char* const szBuildType;
extern const char* const szDate; // as the compiler's date macro writes it
extern const char* const szTime;
extern const char* const szTitle;
extern const char* const szPhase;
} // namespace Version
