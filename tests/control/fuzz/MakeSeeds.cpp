// Writes the starting corpus of the AI profile fuzz target into DIR:
//   control_fuzz_seeds DIR SHEET.csv...
// the table of the given worksheets (the sample disc's), the same table
// without its "Handling" sheet, and a small table whose names run long and
// whose references name nothing.
#include <filesystem>
#include <string>
#include <vector>

#include "../../resources/fuzz/TuningTableSeeds.h"

namespace {

std::vector<ExcelWorksheetSource> Odd()
{
    ExcelColumnSource style{"GS_Odd", {}};
    style.cells.push_back({"BehaviourPos1", ExcelCellSource::Type::String, 0.0f, 0, 0, "Nobody"});
    style.cells.push_back({"AggressionPos8", ExcelCellSource::Type::String, 0.0f, 0, 0, ""});
    style.cells.push_back({"PerformanceMonitor", ExcelCellSource::Type::Float, 1.0f, 0, 0, ""});
    const std::string longName(63, 'n');
    return {{"Behaviours", {{longName, {{"MaxCatchup", ExcelCellSource::Type::Float, 0.5f, 0, 0, ""}}}}},
            {"General", {}},
            {"Aggression", {{"Normal", {}}}},
            {"Handling", {}},
            {"Performance", {}},
            {"GameStyle", {style}},
            {"Levels", {{"level", {{"GameStyle", ExcelCellSource::Type::String, 0.0f, 0, 0, "GS_Odd"}}}}}};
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
    std::vector<ExcelWorksheetSource> withoutHandling;
    for (const ExcelWorksheetSource& sheet : sheets)
        if (sheet.name != "Handling")
            withoutHandling.push_back(sheet);
    return SaveTuningTable(dir / "sample", sheets) && SaveTuningTable(dir / "no-handling", withoutHandling) &&
                   SaveTuningTable(dir / "odd", Odd())
               ? 0
               : 1;
}
