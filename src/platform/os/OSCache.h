#pragma once

#include <cstdint>

// Data-cache control. The host keeps caches coherent by itself, so flushing,
// storing and invalidating do nothing. Zeroing still clears memory: callers
// use it to clear buffers.

inline void DCFlushRange(void* /*address*/, uint32_t /*bytes*/) {}
inline void DCStoreRange(void* /*address*/, uint32_t /*bytes*/) {}
inline void DCInvalidateRange(void* /*address*/, uint32_t /*bytes*/) {}

// Clears exactly [address, address + bytes). (The console cleared whole
// 32-byte cache lines, which could reach past an unaligned range.)
void DCZeroRange(void* address, uint32_t bytes);
