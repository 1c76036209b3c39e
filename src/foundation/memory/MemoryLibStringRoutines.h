#pragma once

#include <cstdint>

// Small text builders for block descriptions, usable where formatting
// through the C library is unwanted. Each writes into [destination, end) and
// returns where the next text goes.
namespace MemoryLibStringRoutines {

// Copies `source` with its terminator and returns the terminator's position;
// when space runs out first, stops at `end`, unterminated, and returns `end`.
char* str2str(char* destination, char* end, const char* source);

// The decimal digits of `value` (at least one) after `fill` characters up to
// `width`; returns the terminator's position. When digits, fill and the
// terminator do not all fit, writes nothing and returns `end`.
char* i2str(char* destination, char* end, uint64_t value, uint32_t width, char fill);

// As i2str, in upper-case hexadecimal.
char* x2str(char* destination, char* end, uint64_t value, uint32_t width, char fill);

} // namespace MemoryLibStringRoutines
