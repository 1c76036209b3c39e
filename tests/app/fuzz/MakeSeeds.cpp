// Writes inputs for the save-file fuzzer, one per kind of file the save-file
// builder makes (good, version 18, a changed data word, a byte short, a byte
// long), each as the patches that turn the good file into it:
//   save_file_fuzz_seeds DIR
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "SaveFileBuilder.h"
#include "SaveImageBuilder.h"

namespace {

using Fault = SaveFileBuilder::Fault;

// The flags byte, then a patch for each run of differing bytes.
bool Save(const std::string& path, const std::vector<uint8_t>& good, const std::vector<uint8_t>& file, uint8_t flags)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(flags));
    const size_t common = std::min(good.size(), file.size());
    for (size_t at = 0; at < common;) {
        if (good[at] == file[at]) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < common && end - at < 255 && good[end] != file[end])
            ++end;
        const char head[] = {static_cast<char>(at >> 16), static_cast<char>(at >> 8), static_cast<char>(at),
                             static_cast<char>(end - at)};
        out.write(head, sizeof head);
        out.write(reinterpret_cast<const char*>(file.data() + at), static_cast<std::streamsize>(end - at));
        at = end;
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_file_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<uint8_t> image =
        SaveImageBuilder().DefaultOptions().Text(SaveImageBuilder::ProfileAt(0), "FUZZ").Image();
    const std::vector<uint8_t> good = SaveFileBuilder::Build(image);
    struct Seed {
        const char* name;
        Fault fault;
        uint8_t flags;
    };
    bool ok = true;
    for (const Seed& s : {Seed{"good", Fault::None, 0}, Seed{"version18", Fault::Version18, 0},
                          Seed{"changed-word", Fault::ChangedWord, 0}, Seed{"short", Fault::ShortByOne, 2},
                          Seed{"long", Fault::LongByOne, 4}})
        ok = Save(dir + "/" + s.name, good, SaveFileBuilder::Build(image, s.fault), s.flags) && ok;
    return ok ? 0 : 1;
}
