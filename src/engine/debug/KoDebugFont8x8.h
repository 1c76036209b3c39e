#pragma once

#include <cstdint>

// The built-in 8x8 bitmap font of the debug text, in code page 437 order
// (glyph 0, 0x20 and 0xFF blank, 0xDB a full block).
struct KoDebugFont8x8 {
    static const uint8_t Data[256 * 8];
};
