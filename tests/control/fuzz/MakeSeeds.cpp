// Writes the starting corpus of the AI profile fuzz target into DIR:
//   control_fuzz_seeds DIR SHEET.csv...
// the table of the given worksheets (the sample disc's), the same table
// without its "Handling" sheet, and a small table whose names run long and
// whose references name nothing.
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
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ExcelWorksheetSource sheet;
        std::string error;
        if (!ReadExcelCsv(std::filesystem::path(argv[i]).stem().string(), text, &sheet, &error))
            return 1;
        sheets.push_back(sheet);
    }
    std::vector<ExcelWorksheetSource> withoutHandling;
    for (const ExcelWorksheetSource& sheet : sheets)
        if (sheet.name != "Handling")
            withoutHandling.push_back(sheet);
    return Save(dir / "sample", sheets) && Save(dir / "no-handling", withoutHandling) && Save(dir / "odd", Odd()) ? 0
                                                                                                                 : 1;
}
