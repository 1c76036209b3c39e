// Writes the starting corpus of the gadget weighting fuzz target into DIR:
//   gadget_weighting_fuzz_seeds DIR SHEET.csv...
// the workbook of the given worksheets (the sample disc's), and one whose
// sheet has nine columns, a special move first, a "Position" row, negative
// weights and a column whose weights overflow 16 bits.
#include <filesystem>
#include <string>
#include <vector>

#include "../../resources/fuzz/TuningTableSeeds.h"

namespace {

std::vector<ExcelWorksheetSource> Odd()
{
    std::vector<ExcelColumnSource> columns;
    for (int c = 0; c < 9; ++c) {
        ExcelColumnSource column{"P" + std::to_string(c + 1), {}};
        column.cells.push_back({"Gadget_Revenge", ExcelCellSource::Type::Int, 0.0f, c, 0, ""});
        column.cells.push_back({"Position", ExcelCellSource::Type::Int, 0.0f, c + 1, 0, ""});
        column.cells.push_back({"Gadget_Shield", ExcelCellSource::Type::Int, 0.0f, c == 3 ? 32000 : -2, 0, ""});
        column.cells.push_back({"Gadget_Rocket_Single", ExcelCellSource::Type::Int, 0.0f, c == 3 ? 900 : 7, 0, ""});
        column.cells.push_back({"Gadget_Ticking_Bomb", ExcelCellSource::Type::Uint, 0.0f, 0, 0x10005u, ""});
        columns.push_back(column);
    }
    return {{"GadgetWeights_8Players", columns}, {"GadgetWeights_8Player_AI", {}}};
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
