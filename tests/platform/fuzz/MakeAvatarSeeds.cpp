// Writes well-formed avatar inputs for the fuzzers' starting corpus:
//   avatar_fuzz_seeds DIR arc      archives
//   avatar_fuzz_seeds DIR store    stored avatar data
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ArcWriter.h"
#include "platform/RFL.h"

namespace {

bool Save(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "arc") != 0 && std::strcmp(argv[2], "store") != 0)) {
        std::fprintf(stderr, "usage: avatar_fuzz_seeds DIR arc|store\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (std::strcmp(argv[2], "arc") == 0) {
        const std::vector<std::vector<uint8_t>> archives = {
            MakeAvatarArchive(),
            WriteArc({}),
            WriteArc({{"a", {1, 2, 3}}, {"dir/b", std::vector<uint8_t>(70, 7)}, {"c", {}}}),
        };
        for (size_t i = 0; i < archives.size(); ++i)
            if (!Save(dir + "/archive" + std::to_string(i) + ".arc", archives[i].data(), archives[i].size()))
                return 1;
        return 0;
    }
    // The defaults as the library stores them.
    std::vector<uint8_t> work(RFLGetWorkSize(false));
    const std::vector<uint8_t> resource = MakeAvatarResource();
    if (RFLInitRes(work.data(), resource.data(), static_cast<uint32_t>(resource.size()), false) != RFLErrcode_Success)
        return 1;
    for (uint16_t i = 0; i < RFL_DEFAULT_CHAR_MAX; ++i) {
        RFLStoreData data;
        if (RFLGetStoreData(&data, RFLDataSource_Default, i) != RFLErrcode_Success ||
            !Save(dir + "/default" + std::to_string(i) + ".bin", data.bytes, sizeof data.bytes))
            return 1;
    }
    return 0;
}
