// Writes well-formed avatar inputs for the fuzzer's starting corpus, each
// behind the byte that chooses its reader: archives (0), and the defaults'
// stored data (1).
//   avatar_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ArcWriter.h"
#include "platform/rfl/RFL.h"

namespace {

// The reader byte goes first because the fuzz target takes it from the front and hands on the
// rest. A failed open stays recorded in the stream, so the one test at the end reports it too.
bool Save(const std::string& path, uint8_t reader, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(reader));
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: avatar_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<std::vector<uint8_t>> archives = {
        MakeAvatarArchive(),
        WriteArc({}),
        WriteArc({{"a", {1, 2, 3}}, {"dir/b", std::vector<uint8_t>(70, 7)}, {"c", {}}}),
    };
    for (size_t i = 0; i < archives.size(); ++i)
        if (!Save(dir + "/archive" + std::to_string(i), 0, archives[i].data(), archives[i].size()))
            return 1;

    // The library has to be started before it can give out the default avatars, and this work
    // memory must last as long as it is in use, here to the end of main.
    std::vector<uint8_t> work(RFLGetWorkSize(false));
    const std::vector<uint8_t> resource = MakeAvatarResource();
    if (RFLInitRes(work.data(), resource.data(), static_cast<uint32_t>(resource.size()), false) != RFLErrcode_Success)
        return 1;
    // The target ignores a record that is not exactly sizeof(RFLStoreData) bytes after the reader
    // byte, so the whole struct is written.
    for (uint16_t i = 0; i < RFL_DEFAULT_CHAR_MAX; ++i) {
        RFLStoreData data;
        if (RFLGetStoreData(&data, RFLDataSource_Default, i) != RFLErrcode_Success ||
            !Save(dir + "/default" + std::to_string(i), 1, data.bytes, sizeof data.bytes))
            return 1;
    }
    return 0;
}
