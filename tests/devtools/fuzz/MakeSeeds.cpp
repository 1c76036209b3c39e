// Writes the toolkit's assets, as the build embeds them, as the fuzzer's
// starting corpus: "font" (first byte 0) and "texture" (first byte 1).
//   devtools_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "UiFontWriter.h"

namespace {

bool Save(const std::string& path, uint8_t selector, const std::vector<uint8_t>& file)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: devtools_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = Save(dir + "/font", 0, ui_font_writer::WriteFontDefinition()) &&
                    Save(dir + "/texture", 1, ui_font_writer::WriteFontTexture());
    return ok ? 0 : 1;
}
