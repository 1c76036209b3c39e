// Writes the widget toolkit's font definition and texture as the C++ source
// of two byte arrays, uifont and uifontWii, with their sizes.
//   kartuifont OUT.cpp
#include <cstdio>
#include <vector>

#include "UiFontWriter.h"

namespace {

void Array(FILE* out, const char* name, const std::vector<uint8_t>& bytes)
{
    // 32-byte alignment: the texture's texels are used in place by the graphics chip.
    std::fprintf(out, "alignas(32) extern const unsigned char %s[] = {", name);
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n" : "", bytes[i]);
    std::fprintf(out, "\n};\nextern const unsigned int %s_size = %zu;\n", name, bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kartuifont OUT.cpp\n");
        return 2;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by kartuifont at build time.\n");
    Array(out, "uifont", ui_font_writer::WriteFontDefinition());
    Array(out, "uifontWii", ui_font_writer::WriteFontTexture());
    return std::fclose(out) == 0 ? 0 : 1;
}
