#pragma once

#include <cstdint>

// UTF-8 and UTF-16 conversions of the UI's strings (characters of the basic
// multilingual plane). Both write at most `capacity` units or bytes, the
// terminator included, and always end the target (for a capacity above 0).

// A zero byte ends the source, also inside a sequence. A byte that starts no
// valid sequence, a sequence cut short by a byte that does not continue it,
// and a four-byte sequence (outside the plane) each give U+FFFD.
void utf8_to_utf16(char16_t* target, uint32_t capacity, const char* source);

// A sequence that does not fit whole is not begun.
void utf16_to_utf8(char* target, uint32_t capacity, const char16_t* source);
