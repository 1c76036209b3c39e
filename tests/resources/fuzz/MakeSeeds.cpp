// Writes well-formed files of each fuzzed format, prefixed with their reader's
// byte, as the fuzzer's starting corpus:  resources_fuzz_seeds DIR
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CompressedWriters.h"
#include "ExcelTableWriter.h"
#include "ViffFileWriter.h"
#include "resources/ChunkHeader.h"

namespace {

bool Save(const std::string& path, uint8_t reader, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(reader));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: resources_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];

    ViffFileWriter chunks;
    chunks.AddChunk(ChunkId("FORE"), ForestLibraryPayload({{"kart", {1, 2, 3, 4}, 8}, {"kart", {5}, 0}}));
    chunks.AddChunk(ChunkId("COLI"), CollisionPayload("track", 2, {1, 2, 3, 4}));
    chunks.AddChunk(ChunkId("BDAT"), BinaryDataPayload({{"blob", {9, 8, 7}}}));
    chunks.AddChunk(ChunkId("LOGC"), LogicPayload("logic", {1, 2}));
    chunks.AddChunk(ChunkId("TRAL"), TrailPayload("trail", {{1, 2, 3, 4}, {5, 6, 7, 8}}));

    ExcelCellSource speed;
    speed.row = "row";
    speed.f = 1.5f;
    ExcelCellSource name;
    name.row = "row";
    name.type = ExcelCellSource::Type::String;
    name.text = "text";
    std::vector<uint8_t> table;
    std::string error;
    WriteExcelTable({{"Sheet", {{"Speed", {speed}}, {"Name", {name}}}}, {"Empty", {}}}, &table, &error);

    std::array<std::vector<uint8_t>, 6> files;
    files[0] = std::vector<uint8_t>(3000, 'a');
    files[2] = std::vector<uint8_t>(100, 'g');
    files[4] = {1, 2, 3};

    const bool ok = Save(dir + "/chunks", 0, chunks.Bytes()) && Save(dir + "/table", 1, table) &&
                    Save(dir + "/package", 2, WriteCompressedPackage(files));
    return ok ? 0 : 1;
}
