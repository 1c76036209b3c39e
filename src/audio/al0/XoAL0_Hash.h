#pragma once

#include <cstdint>

// The name hash of every audio name: the game's hash (External_XoHash).
// A null name hashes as the empty one.
uint32_t XoAL0_Hash_String(const char* name);
