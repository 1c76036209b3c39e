// Writes the glyph table of the host's ROM font as a C++ source:
//   kartromfont [-g GLYPHS.hex] OUT.cpp
// Each of the 256 codes gets 16 rows of 8 pixels (the leftmost in the top
// bit): the ISO 8859-1 graphic characters from the bitmap font's .hex file
// (hollow boxes without one); control codes, 0x7F-0x9F and the soft hyphen
// stay blank.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "HexGlyphs.h"

namespace {

bool IsGraphic(uint32_t code) { return (code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code != 0xAD); }

} // namespace

int main(int argc, char** argv)
{
    GlyphBitmaps glyphs;
    std::string source = "hollow boxes";
    if (argc > 2 && std::strcmp(argv[1], "-g") == 0) {
        if (!ReadHexGlyphs(argv[2], &glyphs)) {
            std::fprintf(stderr, "kartromfont: cannot read %s\n", argv[2]);
            return 1;
        }
        source = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: kartromfont [-g GLYPHS.hex] OUT.cpp\n");
        return 2;
    }
    std::ofstream out(argv[1]);
    out << "// Written by kartromfont from " << source << ".\n"
        << "#include \"platform/os/RomFontGlyphs.h\"\n\n"
        << "const uint8_t kRomFontGlyphRows[256][16] = {\n";
    for (uint32_t code = 0; code < 256; ++code) {
        out << "    {";
        for (uint32_t y = 0; y < kHexGlyphHeight; ++y) {
            unsigned row = 0;
            for (uint32_t x = 0; x < kHexGlyphWidth; ++x) {
                if (IsGraphic(code) && HexGlyphPixel(glyphs, code, x, y))
                    row |= 0x80u >> x;
            }
            out << (y != 0 ? ", " : "") << row;
        }
        out << "},\n";
    }
    out << "};\n";
    if (!out) {
        std::fprintf(stderr, "kartromfont: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
