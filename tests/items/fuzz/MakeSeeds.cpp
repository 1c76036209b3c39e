// Writes the starting corpus of the item profile fuzz target into DIR:
//   items_fuzz_seeds DIR SHEET.csv...
// the table of the given worksheets (the sample disc's), and a table of two
// sheets whose names and texts run long and whose keywords name nothing.
#include <filesystem>
#include <string>
#include <vector>

#include "../../resources/fuzz/TuningTableSeeds.h"

namespace {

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
    if (!ReadWorksheets(argc, argv, 2, &sheets))
        return 1;
    return SaveTuningTable(dir / "sample", sheets) && SaveTuningTable(dir / "odd", Odd()) ? 0 : 1;
}
