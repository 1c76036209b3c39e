/*
 * Passes a name to the game's hash, replacing null first.
 */
#include "audio/al0/XoAL0_Hash.h"

#include "audio/External_XoHash.h"

uint32_t XoAL0_Hash_String(const char* name) { return External_XoHash(name != nullptr ? name : ""); }
