#pragma once

#include <cstddef>
#include <cstdint>

// Converters between 16-bit text and UTF-8. Each writes at most `capacity`
// units into `out` (capacity 0 writes nothing), always terminated, and
// stops at the last whole character that still fits.

// UTF-8 of zero-terminated 16-bit text: one to three bytes per unit, each
// unit encoded by itself (a surrogate pair gives two three-byte sequences).
void unicode2utf(const char16_t* text, char* out, size_t capacity);
// 16-bit text of zero-terminated UTF-8. A sequence cut short by a byte that
// is not a continuation gives "?" and that byte starts the next character;
// a value wider than 16 bits keeps its low 16 bits, and the first unit of
// 0 ends the text.
void utf2unicode(const char* text, char16_t* out, size_t capacity);

// The console clock's 64-bit time-base count.
uint64_t GetUtcTime();
