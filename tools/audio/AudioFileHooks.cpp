/*
 * Hands back each audio file name unchanged, at offset 0, with length -1 and marked as not already
 * open.
 */
#include "AudioFileHooks.h"

#include <cstdio>

int32_t TranslateAudioFileToItself(const char* name, int32_t* length, uint32_t* offset, char* translated,
                                   uint32_t room, uint32_t* handle, bool* alreadyOpen)
{
    *length = -1;
    *offset = 0;
    *handle = 0xFFFFFFFFu;
    *alreadyOpen = false;
    // snprintf's count leaves out the terminator, so with a room of 8 a name of 7 characters fits
    // and one of 8 gives 1.
    return std::snprintf(translated, room, "%s", name) < static_cast<int>(room) ? 0 : 1;
}
