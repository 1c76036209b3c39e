// Writes the starting corpus of the effect sheets' fuzz target into DIR:
//   effect_sheets_fuzz_seeds DIR SHEET.csv...
// the table of the given worksheets (the sample disc's), and a table whose
// cells and column names run past their buffers or lack fields.
#include <filesystem>
#include <string>
#include <vector>

#include "../../resources/fuzz/TuningTableSeeds.h"

namespace {

ExcelCellSource EffectSeedText(const char* row, const std::string& text)
{
    return Cell(row, text.c_str());
}

std::vector<ExcelWorksheetSource> Odd()
{
    const std::string longCell = "EffectEvent_SpeedBoost|" + std::string(300, 'g') + "|b|t";
    ExcelColumnSource common{"Common", {}};
    common.cells.push_back(EffectSeedText("Forest", std::string(200, 'f')));
    common.cells.push_back(EffectSeedText("Effect0", longCell));
    common.cells.push_back(EffectSeedText("Effect1", "EffectEvent_SpeedBoost|group"));
    common.cells.push_back(EffectSeedText("Effect2", "EffectEvent_SpeedBoost|||"));
    common.cells.push_back(EffectSeedText("Effect3", "none"));
    ExcelColumnSource from{"From" + std::string(40, 'x'), {}};
    from.cells.push_back(EffectSeedText("Effect0", "|||"));
    ExcelColumnSource world{"Sparks", {}};
    world.cells.push_back(EffectSeedText("Name", "WorldEffect_Sparks_Collision"));
    world.cells.push_back(EffectSeedText("EffectGroup", std::string(300, 's')));
    ExcelColumnSource counts{"Sparks", {}};
    counts.cells.push_back(CellU("Common", 0xFFFFFFFFu));
    counts.cells.push_back(CellU("blaze", 30));
    return {{"RacerEffects", {common, from}}, {"WorldEffects", {world, world}}, {"RacerWorldEffects", {counts}}};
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
