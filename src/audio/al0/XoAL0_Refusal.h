#pragma once

#include <cstdint>
#include <cstdio>

#include "audio/al0/XoAL0_File2.h"
#include "resources/loading/StartupFiles.h"

// A sound file the library refuses (a bank, a sample, a description) is said
// once on standard error, with the file's disc path and the reason, through
// the game's one form for a failed file; the rest of the sound goes on.
// `file` is relative to the audio root; `where` (may be null) places a
// sample inside it.
inline void SaySoundRefused(const char* file, const char* where, const char* problem)
{
    char path[256];
    std::snprintf(path, sizeof path, "%s%s", XoAL0_File2::GetFileRoot(), file != nullptr ? file : "");
    char reason[192];
    if (where != nullptr)
        std::snprintf(reason, sizeof reason, "the sample at offset %s is refused: %s", where, problem);
    else
        std::snprintf(reason, sizeof reason, "refused: %s", problem);
    SayFileFailed(StartupNeed::Optional, path, reason);
}

// A description the library reads but for a part it must go without
// (a name that finds nothing): the rest of it plays. Once a sound file was
// said failed, the names it held are missed by the files after it: its
// line says it for them.
inline void SaySoundDescriptionFault(const char* file, const char* problem)
{
    if (FileSaidUnder(XoAL0_File2::GetFileRoot()))
        return;
    char path[256];
    std::snprintf(path, sizeof path, "%s%s", XoAL0_File2::GetFileRoot(), file != nullptr ? file : "");
    SayFileFailed(StartupNeed::Optional, path, problem);
}

// A start-up description or set-up file, said by the need the start-up
// gives it.
inline void SayStartupSoundRefused(const char* file, const char* problem)
{
    char path[256];
    std::snprintf(path, sizeof path, "%s%s", XoAL0_File2::GetFileRoot(), file != nullptr ? file : "");
    SayStartupFileFailed(file, path, problem);
}

// A description or set-up file whose parse gave up at `line`: what follows
// was not read.
inline void SayStartupSoundStoppedEarly(const char* file, uint32_t line)
{
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "stops early at line %u (an unclosed tag or element, or nesting too deep): the rest is not read",
                  line);
    SayStartupSoundRefused(file, reason);
}
