// Writes the fuzz targets' starting corpora, well-formed files made by the
// content writers, one folder per target:  fuzz_seeds DIR
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CompressedWriters.h"
#include "ExcelTableWriter.h"
#include "ViffFileWriter.h"
#include "resources/ChunkHeader.h"

namespace {

bool Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// resources_fuzz: each file prefixed with its reader's byte.
std::vector<uint8_t> ForReader(uint8_t reader, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out{reader};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::vector<uint8_t> ChunkedFile()
{
    ViffFileWriter chunks;
    chunks.AddChunk(ChunkId("FORE"), ForestLibraryPayload({{"kart", {1, 2, 3, 4}, 8}, {"kart", {5}, 0}}));
    chunks.AddChunk(ChunkId("COLI"), CollisionPayload("track", 2, {1, 2, 3, 4}));
    chunks.AddChunk(ChunkId("BDAT"), BinaryDataPayload({{"blob", {9, 8, 7}}}));
    chunks.AddChunk(ChunkId("LOGC"), LogicPayload("logic", {1, 2}));
    chunks.AddChunk(ChunkId("TRAL"), TrailPayload("trail", {{1, 2, 3, 4}, {5, 6, 7, 8}}));
    return chunks.Bytes();
}

std::vector<uint8_t> TuningTable()
{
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
    return table;
}

std::vector<uint8_t> Package()
{
    std::array<std::vector<uint8_t>, 6> files;
    files[0] = std::vector<uint8_t>(3000, 'a');
    files[2] = std::vector<uint8_t>(100, 'g');
    files[4] = {1, 2, 3};
    return WriteCompressedPackage(files);
}

std::vector<uint8_t> Text(const char* text) { return std::vector<uint8_t>(text, text + std::char_traits<char>::length(text)); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::vector<uint8_t> counting(300);
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<uint8_t>(i);

    const bool ok =
        Save(dir / "resources_fuzz/chunks", ForReader(0, ChunkedFile())) &&
        Save(dir / "resources_fuzz/table", ForReader(1, TuningTable())) &&
        Save(dir / "resources_fuzz/package", ForReader(2, Package())) &&
        Save(dir / "zipped_file_fuzz/counting", WriteZippedFile(counting)) &&
        Save(dir / "zipped_file_fuzz/one", WriteZippedFile({7})) &&
        // Every device and field of the input-script format (content/input has
        // a longer script).
        Save(dir / "input_script_fuzz/devices",
             Text("0 remote0 alone acc=0,0,1 pointer=0.5,-0.5 id=7 battery=low\n"
                  "1 remote1 nunchuk buttons=A,Z,C stick=-1,0.5\n"
                  "2 remote2 classic buttons=X,ZL,HOME stick=0,1 rstick=1,0 # comment\n"
                  "3 pad0 on buttons=START,L triggers=0.5,1 stick=0.25,-1 rstick=0,0\n"
                  "9 remote0 off\n"
                  "10 pad0 off\n"));
    return ok ? 0 : 1;
}
