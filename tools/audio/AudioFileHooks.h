#pragma once

#include <cstdint>

// The audio library's file translation (XoGameHooks::translateFile) for
// programs without the game's loader: every audio file lies on the disc
// under its own name. 1 when the name does not fit `room`.
int32_t TranslateAudioFileToItself(const char* name, int32_t* length, uint32_t* offset, char* translated,
                                   uint32_t room, uint32_t* handle, bool* alreadyOpen);
