#pragma once

#include <cstdint>
#include <cstdio>

// The game's own command-line options (single dash). Each recognised option
// stores its value in g_GameSettings under a fixed key; -tty switches a debug
// text channel instead. Unknown arguments are skipped silently and nothing is
// printed.

enum eCommandLineType : uint32_t {
    kCommandLineString = 0,
    kCommandLineInteger = 1,
    kCommandLineFloat = 2,
    kCommandLineTTY = 3, // a channel name enables it, "-" and a name disables it
};

struct CommandLineOption {
    const char* key; // the setting, addressed by its name hash
    eCommandLineType type;
    const char* option; // matched exactly, case and all
    const char* help;   // usage text, printed by --help
};

inline constexpr int kNumCommandLineOptions = 28;
extern const CommandLineOption g_CommandLineOptions[kNumCommandLineOptions];

// Every argument, the program name included, is tried as an option whose
// value is the argument after it; a matched option consumes its value, so an
// option followed by another option takes that one as its value. The last
// argument is never an option. Runs before the platform exists.
void ReadCommandLine(int argc, char** argv);

// Each option's usage text, one per line.
void PrintCommandLineUsage(std::FILE* out);
