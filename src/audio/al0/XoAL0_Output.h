#pragma once

#include <cstdint>

// The library's debug text: formatted into one 1,024-byte buffer (longer
// text is cut there) and handed to the game's output hooks.
void XoOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
void XoOutputXY(int32_t column, int32_t row, const char* format, ...) __attribute__((format(printf, 3, 4)));
