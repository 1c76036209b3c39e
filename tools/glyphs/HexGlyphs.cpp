/*
 * Loads font bitmaps from text into a map by character code and answers single-pixel queries on
 * it, drawing a box for codes that the map lacks.
 */
#include "HexGlyphs.h"

#include <cstdlib>
#include <fstream>

bool ReadHexGlyphs(const std::string& path, GlyphBitmaps* glyphs)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const auto code = static_cast<uint32_t>(std::strtoul(line.substr(0, colon).c_str(), nullptr, 16));
        const std::string hex = line.substr(colon + 1);
        // 32 digits over 16 rows give 2 a row (8 pixels), 64 give 4 (16 pixels); other widths are
        // skipped.
        const size_t digitsPerRow = hex.size() / kHexGlyphHeight;
        if (digitsPerRow != 2 && digitsPerRow != 4)
            continue;
        std::vector<uint16_t> rows;
        for (size_t r = 0; r < kHexGlyphHeight; ++r) {
            auto bits = static_cast<uint16_t>(std::strtoul(hex.substr(r * digitsPerRow, digitsPerRow).c_str(), nullptr, 16));
            // A narrow row moves to the high byte, so bit 15 is the leftmost pixel at both widths:
            // 0x81 becomes 0x8100.
            rows.push_back(digitsPerRow == 2 ? static_cast<uint16_t>(bits << 8) : bits);
        }
        (*glyphs)[code] = rows;
    }
    return true;
}

bool HexGlyphPixel(const GlyphBitmaps& glyphs, uint32_t code, uint32_t x, uint32_t y)
{
    const auto found = glyphs.find(code);
    // x must be below 16 and y below 16.
    if (found != glyphs.end())
        return (found->second[y] >> (15 - x) & 1) != 0;
    const bool inside = y >= 1 && y <= kHexGlyphHeight - 2;
    const bool edge = x == 0 || x == kHexGlyphWidth - 1 || y == 1 || y == kHexGlyphHeight - 2;
    return code != 0x20 && code != 0xA0 && inside && edge;
}
