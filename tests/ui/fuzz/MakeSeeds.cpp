// Writes well-formed UI sets for the fuzzer's starting corpus, each as the
// data file's length (two bytes), the data file and the relocation file:
//   ui_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "UiSource.h"

namespace {

// Writes one seed and tells whether the stream is still good. A file that could not be opened also
// ends in false, since the writes after a failed open do nothing. The directory must exist
// already, as opening a file does not create it.
bool Save(const std::string& path, const UiFileWriter& files)
{
    std::ofstream out(path, std::ios::binary);
    const size_t size = files.Dat().size();
    // The length goes high byte first, as the fuzz target reads it: 0x0234 becomes 02 34. Two
    // bytes reach only to 65535, so a seed's data file must stay within that.
    out.put(static_cast<char>(size >> 8));
    out.put(static_cast<char>(size));
    out.write(reinterpret_cast<const char*>(files.Dat().data()), static_cast<std::streamsize>(size));
    out.write(reinterpret_cast<const char*>(files.Rel().data()), static_cast<std::streamsize>(files.Rel().size()));
    return static_cast<bool>(out);
}

// Each entry is one set. Literals with no comma between them join, so the last entry is a single
// text over several lines. In the first, groups g and h are each other's children, which is why
// parsing allows any shape.
const char* const kSets[] = {
    "keyset k\nkey a frame 0 rgba 255 0 0 0\nkey b frame 8 z 2 pos 1 1\nobject g GROP keys k children h t\nobject h GROP keys k children g\nobject t TEXT keys k\nscene s fit 1 objects g h\n",
    "keyset k\nkey a frame 0 off\nscene s fit 3 size 320 240 objects g\nobject g GROP keys k layer 300\n",
    "texture t rgb5a3 8 4 fill 255 0 0 128\nfont f sheet s\nkeyset k\nkey a frame 0\nobject x TEXT keys k font f string w wrap\nscene s objects x\nstring w \"Hello\\nthere\"\n",
    "texture t rgba8 4 4\nfont f sheet s\nkeyset k size 0.5 0.5\nkey a frame 0 rot 0.5\nkey b frame 4 pos 0.2 0.1\n"
    "keyset g size 0.2 0.2 gouraud\nkey a frame 0 corners 255 0 0 255 0 255 0 255 0 0 255 255 9 9 9 9\n"
    "keyset p particle\nkey a frame 0 particle 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n"
    "object c SCIS keys k anchor 0.1 0.1\nobject a PNTR keys k\nobject q TXTR keys k texture t scissor c pointer a blend 1\n"
    "object d GORD keys g scissor c blend 2\nobject e GNRC keys g id cb scissor c\nobject m HELP keys k pointer a\n"
    "object b MSGB keys k scissor c frame t t t t - t t t t border 2 3\nobject r PART keys p texture t max 40\n"
    "object x TEXT keys k font f scissor c constrain 0.2 justify 1\n"
    "object grp GROP keys k children q d x\nscene s objects c a grp e m b r\n",
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_fuzz_seeds DIR\n");
        return 2;
    }
    // Numbers the files set0, set1 and so on in the order of kSets. The first failure ends the run
    // with 1 and leaves the earlier files in place.
    int index = 0;
    for (const char* text : kSets) {
        UiSetSource source;
        std::string error;
        // Shapes the tool refuses (a group inside itself) stay: the game's
        // loader must take them safely.
        if (!ParseUiSource(text, &source, &error, nullptr, {}, UiSourceRules::kAnyShape) ||
            !Save(std::string(argv[1]) + "/set" + std::to_string(index++), source.common)) {
            std::fprintf(stderr, "ui_fuzz_seeds: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
