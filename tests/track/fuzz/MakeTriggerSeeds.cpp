// Writes the trigger readers' starting corpus, each file prefixed with its
// reader's byte: the LOGC chunk of the sample disc's harbour with its
// relocations, and a small logic data with locators (0); every shape with
// every event in compact records (1) and in image records (2).
//   trigger_fuzz_seeds DIR CONTENT_DIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TrackFile.h"
#include "TriggerRecordWriter.h"
#include "ViffFileWriter.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"

namespace {

bool Save(const std::string& path, uint8_t reader, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(reader));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The LOGC chunk of a built track file and the relocation block after it.
std::vector<uint8_t> LogicChunk(const std::vector<uint8_t>& file)
{
    // Walks the chunks by their headers, with the id at offset 0 and the size at 4. The bound of
    // `at + 16` keeps both reads inside the file.
    for (size_t at = 0; at + 16 <= file.size();) {
        const uint32_t size = LoadBE32(&file[at + 4]);
        // The size counts the 16-byte header, so a smaller one is malformed, and a size of 0 would
        // keep `at` in place for ever. Comparing with the bytes left, not with a sum, keeps a huge
        // size from wrapping round.
        if (size < 16 || size > file.size() - at)
            break;
        // The 8 further bytes are the start of the next block, whose size is read below.
        if (LoadBE32(&file[at]) == ChunkId("LOGC") && at + size + 8 <= file.size()) {
            const uint32_t relocations = LoadBE32(&file[at + size + 4]);
            // The relocation block's size also counts from its own start. With LOGC at 32, a size
            // of 64 and relocations of 48, the bytes from 32 up to 144 are returned. A block that
            // would run past the file is passed over and the walk goes on.
            if (relocations <= file.size() - at - size)
                return std::vector<uint8_t>(file.begin() + static_cast<long>(at),
                                            file.begin() + static_cast<long>(at + size + relocations));
        }
        at += size;
    }
    // An empty result stands for not found, and main then saves nothing.
    return {};
}

// All four kinds go through the same `out`, one trigger each. A failure gives up the whole buffer,
// so a caller sees either the full set or an empty one.
std::vector<uint8_t> Records(bool compact)
{
    std::vector<uint8_t> out;
    std::string error;
    for (uint32_t kind = 1; kind <= 4; ++kind) {
        TriggerSource t;
        // The kind stays in the low bits beside 0x8: kind 1 gives 9 and kind 4 gives 12.
        t.flags = kind | 0x8;
        t.nameHash = Hash("seed");
        const size_t vectors[] = {0, 5, 4, 1, 0};
        for (size_t i = 0; i < vectors[kind]; ++i)
            t.vectors.push_back({static_cast<float>(i), 1.0f, -static_cast<float>(i)});
        t.radius = 2.0f;
        for (uint16_t code = 1; code <= 19; ++code) {
            // Indexed by the event code, with entry 0 as filler: code 4 takes {5, 6} and code 7
            // takes four fields. The 20 entries just cover codes up to 19, so a higher limit in
            // the loop needs more entries here.
            const std::vector<uint32_t> fields[] = {{}, {1}, {}, {}, {5, 6}, {7}, {8}, {1, 2, 3, 4}, {9}, {1}, {1},
                                                    {1}, {1}, {1}, {10}, {11}, {12}, {13}, {1}, {1}};
            t.events.push_back({code, fields[code], 0});
        }
        // Image records thus hold 20 events for each trigger, compact ones 19.
        if (!compact)
            t.events.push_back({40, {}, 24}); // an unknown code, stepped over by its length
        if (!WriteTriggerRecords(t, compact, &out, &error)) {
            std::fprintf(stderr, "trigger_fuzz_seeds: %s\n", error.c_str());
            return {};
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: trigger_fuzz_seeds DIR CONTENT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ifstream in(std::string(argv[2]) + "/tracks/harbour/harbour.track");
    std::stringstream harbour;
    harbour << in.rdbuf();
    std::vector<uint8_t> file;
    std::string error;
    if (!BuildTrackFile(harbour.str(), &file, &error)) {
        std::fprintf(stderr, "trigger_fuzz_seeds: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> chunk = LogicChunk(file);

    LogicDataSource small("small.LogicData");
    // One trigger with a four-cornered outline, 10 wide and 5 high, and three events, the last
    // under a name chosen to be unknown; the next has neither outline nor events.
    small.triggers.push_back({"gate", 0, {0, 1, 0}, {0, 0, 1}, {{{-5, 0, 0}, {5, 0, 0}, {5, 5, 0}, {-5, 5, 0}}},
                              {{Hash("Respawn"), 1}, {Hash("Checkpoint"), 3}, {Hash("Unknown"), 0}}});
    small.triggers.push_back({"plain", 0, {}, {0, 1, 0}, {}, {}});
    small.locators.resize(2);
    ViffFileWriter smallFile;
    smallFile.AddChunk(ChunkId("LOGC"), LogicPayload(small));

    const std::vector<uint8_t> compact = Records(true), image = Records(false);
    // The three buffers that can come back empty are checked before the first save, so a failure
    // in any of them writes no file.
    const bool ok = !chunk.empty() && !compact.empty() && !image.empty() && Save(dir + "/harbour", 0, chunk) &&
                    Save(dir + "/small", 0, smallFile.Bytes()) && Save(dir + "/compact", 1, compact) &&
                    Save(dir + "/image", 2, image);
    return ok ? 0 : 1;
}
