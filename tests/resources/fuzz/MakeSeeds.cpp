// Writes the starting corpus of one of this folder's fuzz targets into DIR:
//   resources_fuzz_seeds DIR formats          chunked file, tuning table, package
//   resources_fuzz_seeds DIR zipped           zipped files
//   resources_fuzz_seeds DIR input            an input script using every field
//   resources_fuzz_seeds DIR tables CSV...    one tuning table of the CSV files' worksheets
//   resources_fuzz_seeds DIR prefix N FILE... each FILE behind a byte N
#include <array>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CompressedWriters.h"
#include "ExcelTableWriter.h"
#include "TuningTableSeeds.h"
#include "ViffFileWriter.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"

namespace {

// The folder error can be dropped: if the folder is really missing, the open fails, the write does
// nothing and the returned stream state is false.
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
    // Braces make a vector holding this one value; parentheses would make one of that many zero
    // bytes.
    std::vector<uint8_t> out{reader};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// One file with five kinds of chunk, so that mutation starts from payloads the linker's different
// handlers can take apart. Two forest entries share the name "kart", which brings in a duplicate
// from the start.
std::vector<uint8_t> ChunkedFile()
{
    ViffFileWriter chunks;
    chunks.AddChunk(ChunkId("FORE"), ForestLibraryPayload({{"kart", {1, 2, 3, 4}, 8}, {"kart", {5}, 0}}));
    chunks.AddChunk(ChunkId("COLI"), CollisionPayload("track", 2, {1, 2, 3, 4}));
    chunks.AddChunk(ChunkId("BDAT"), BinaryDataPayload({{"blob", {9, 8, 7}}}));
    LogicDataSource logic{"logic"};
    logic.triggers.push_back({"gate", 0, {0, 0, 0}, {0, 0, 1}, {}, {{Hash("Respawn"), 1}, {Hash("Checkpoint"), 7}}});
    logic.locators.push_back({});
    chunks.AddChunk(ChunkId("LOGC"), LogicPayload(logic));
    chunks.AddChunk(ChunkId("TRAL"), TrailPayload("trail", {{1, 2, 3, 4}, {5, 6, 7, 8}}));
    return chunks.Bytes();
}

// Both cells sit in the row named "row" because the fuzz target looks up that name in the columns
// it visits. One column holds a number and the other text, and the second worksheet has no columns
// at all.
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

// Slots 1, 3 and 5 stay empty, so the seed mixes present and absent files. The long run of one
// letter compresses well, while the three-byte file hardly can.
std::vector<uint8_t> Package()
{
    std::array<std::vector<uint8_t>, 6> files;
    files[0] = std::vector<uint8_t>(3000, 'a');
    files[2] = std::vector<uint8_t>(100, 'g');
    files[4] = {1, 2, 3};
    return WriteCompressedPackage(files);
}

// Leaves out the terminating zero, as the input-script parser takes its text by size.
std::vector<uint8_t> Text(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// The input-script format's every device and field (content/input has a
// longer script).
const char* const kInputScript = "0 remote0 alone acc=0,0,1 pointer=0.5,-0.5 id=7 battery=low\n"
                                 "1 remote1 nunchuk buttons=A,Z,C stick=-1,0.5\n"
                                 "2 remote2 classic buttons=X,ZL,HOME stick=0,1 rstick=1,0 # comment\n"
                                 "3 pad0 on buttons=START,L triggers=0.5,1 stick=0.25,-1 rstick=0,0\n"
                                 "4 kbd0 on keys=lshift,a,grave,0x2B,57 locks=num,caps\n"
                                 "5 kbd0 on locks=none\n"
                                 "9 remote0 off\n"
                                 "10 pad0 off\n"
                                 "11 kbd0 off\n";

// Stops at the first file that cannot be read or saved, leaving those already written. Only the
// file name is kept, so inputs of the same name from different folders overwrite one another.
bool Prefixed(const std::filesystem::path& dir, uint8_t byte, int count, char** files)
{
    for (int i = 0; i < count; ++i) {
        std::ifstream in(files[i], std::ios::binary);
        if (!in)
            return false;
        std::vector<uint8_t> bytes{byte};
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!Save(dir / std::filesystem::path(files[i]).filename(), bytes))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // With too few arguments the mode stays empty, matches no branch and ends in the usage text.
    const std::string mode = argc >= 3 ? argv[2] : "";
    const std::filesystem::path dir = argc >= 3 ? argv[1] : "";
    bool ok = false;
    if (mode == "formats" && argc == 3) {
        // The bytes 0, 1 and 2 must agree with the reader switch in the resource fuzz target,
        // which takes the first byte modulo 3: linker, table fix-up, inflater.
        ok = Save(dir / "chunks", ForReader(0, ChunkedFile())) && Save(dir / "table", ForReader(1, TuningTable())) &&
             Save(dir / "package", ForReader(2, Package()));
    } else if (mode == "zipped" && argc == 3) {
        // The values wrap at 256: index 255 holds 255, index 256 holds 0 and index 299 holds 43,
        // so the start of the sequence repeats.
        std::vector<uint8_t> counting(300);
        for (size_t i = 0; i < counting.size(); ++i)
            counting[i] = static_cast<uint8_t>(i);
        ok = Save(dir / "counting", WriteZippedFile(counting)) && Save(dir / "one", WriteZippedFile({7}));
    } else if (mode == "input" && argc == 3) {
        ok = Save(dir / "devices", Text(kInputScript));
    } else if (mode == "tables" && argc >= 4) {
        std::vector<ExcelWorksheetSource> sheets;
        ok = ReadWorksheets(argc, argv, 3, &sheets) && SaveTuningTable(dir / "sample", sheets);
    } else if (mode == "prefix" && argc >= 4) {
        // N is argv[3] and the files start at argv[4]: "DIR prefix 2 a b" has argc 6 and so passes
        // two files. The cast keeps the low eight bits, so 258 would give 2.
        ok = Prefixed(dir, static_cast<uint8_t>(std::stoi(argv[3])), argc - 4, argv + 4);
    } else {
        std::fprintf(stderr, "usage: resources_fuzz_seeds DIR formats|zipped|input|tables CSV...|prefix N FILE...\n");
        return 2;
    }
    // Exit code 1 means a seed could not be made, as opposed to 2 for a command line that fits no
    // mode.
    return ok ? 0 : 1;
}
