// Builds a UI file set from its text form (UI_FORMAT.md):
//   kartui SOURCE BASE LANG       BASE.dat, BASE.rel and, when the source has
//                                 a language part, BASE_LANG.dat and .rel
//   kartui -p SOURCE BASE LANG    the compressed package BASE_LANG.stz
// -g GLYPHS.hex (first) draws the sample fonts from a bitmap font's .hex
// file instead of hollow boxes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "CompressedWriters.h"
#include "UiSource.h"

namespace {

bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::fprintf(stderr, "kartui: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    UiGlyphBitmaps glyphs;
    bool haveGlyphs = false;
    if (argc > 2 && std::strcmp(argv[1], "-g") == 0) {
        if (!ReadHexGlyphs(argv[2], &glyphs)) {
            std::fprintf(stderr, "kartui: cannot read %s\n", argv[2]);
            return 1;
        }
        haveGlyphs = true;
        argc -= 2;
        argv += 2;
    }
    const bool package = argc == 5 && std::strcmp(argv[1], "-p") == 0;
    if (argc != (package ? 5 : 4)) {
        std::fprintf(stderr, "usage: kartui [-g GLYPHS.hex] [-p] SOURCE BASE LANG\n");
        return 2;
    }
    const char* sourcePath = argv[package ? 2 : 1];
    const std::string base = argv[package ? 3 : 2];
    const std::string language = argv[package ? 4 : 3];
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kartui: cannot read %s\n", sourcePath);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    UiSetSource source;
    std::string error;
    if (!ParseUiSource(text.str(), &source, &error, haveGlyphs ? &glyphs : nullptr)) {
        std::fprintf(stderr, "kartui: %s: %s\n", sourcePath, error.c_str());
        return 1;
    }
    const UiSetFiles files = MakeUiSetFiles(source.common, source.language);
    if (package)
        return Save(base + "_" + language + ".stz", WriteCompressedPackage(files)) ? 0 : 1;
    bool ok = Save(base + ".dat", files[0]) && Save(base + ".rel", files[1]);
    if (ok && !source.language.Empty())
        ok = Save(base + "_" + language + ".dat", files[3]) && Save(base + "_" + language + ".rel", files[4]);
    return ok ? 0 : 1;
}
