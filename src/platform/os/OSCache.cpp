/*
 * Zeroes the range with memset, so neither end needs cache-line alignment.
 */
#include "platform/os/OSCache.h"

#include <cstring>

void DCZeroRange(void* address, uint32_t bytes) { std::memset(address, 0, bytes); }
