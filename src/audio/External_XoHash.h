#pragma once

#include <cstdint>

// The game's hash of an audio name: the name hash of its bytes (Hash). A
// name written "#" and exactly eight hexadecimal digits stands for that
// value itself, so audio descriptions can name the groups and events that
// the game's code knows only by hash (such as "#40CE3F41").
uint32_t External_XoHash(const char* name);
