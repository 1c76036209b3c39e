// Writes the starting corpus of the item profile fuzz target into DIR:
//   items_fuzz_seeds DIR SHEET.csv...
// the table of the given worksheets (the sample disc's), and a table of two
// sheets whose names and texts run long and whose keywords name nothing.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ExcelCsv.h"
#include "ExcelTableWriter.h"

namespace {

bool Save(const std::filesystem::path& path, const std::vector<ExcelWorksheetSource>& sheets)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!WriteExcelTable(sheets, &bytes, &error))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<ExcelWorksheetSource> Odd()
{
    const std::string longName(63, 'n');
    const std::string longText(200, 't');
    ExcelColumnSource odd{longName, {}};
    odd.cells.push_back({"AudioItemName", ExcelCellSource::Type::String, 0.0f, 0, 0, longText});
    odd.cells.push_back({"NavObjectType", ExcelCellSource::Type::String, 0.0f, 0, 0, "nothing"});
    odd.cells.push_back({"NavObjectThreat", ExcelCellSource::Type::Int, 0.0f, 4, 0, ""});
    odd.cells.push_back({"HasNavTracker", ExcelCellSource::Type::String, 0.0f, 0, 0, "1"});
    ExcelColumnSource empty{"Empty", {}};
    empty.cells.push_back({"NavObjectRadius", ExcelCellSource::Type::Float, 1.0f, 0, 0, ""});
    return {{"common", {odd, empty, {"", {}}}}, {"pemberly_easy", {empty, odd}}};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::filesystem::path dir = argv[1];
    std::vector<ExcelWorksheetSource> sheets;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ExcelWorksheetSource sheet;
        std::string error;
        if (!ReadExcelCsv(std::filesystem::path(argv[i]).stem().string(), text, &sheet, &error))
            return 1;
        sheets.push_back(sheet);
    }
    return Save(dir / "sample", sheets) && Save(dir / "odd", Odd()) ? 0 : 1;
}
