// Feeds arbitrary bytes to the start-up's range check of the tuning tables
// whose numbers the renderer divides by, compares or clamps with (the
// track parameters' lighting, the screens' lighting presets), as the
// start-up load hands a fixed-up table on. A table the check takes has its
// clamps' bounds in order as the renderer reads them; a refusal says why.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../../resources/fuzz/TuningTableFuzz.h"
#include "resources/setup/SetupManager.h"

namespace {

// The bounds the renderer clamps the track's lighting between, as it reads
// them.
constexpr const char* kClampBounds[][2] = {{"PCRT_SH_BrightnessMin", "PCRT_SH_BrightnessMax"},
                                           {"PCRT_SH_LightMin", "PCRT_SH_LightMax"}};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Every clamp of every column has its bounds in order, as the renderer
// reads them (whatever kind their cells are).
bool ClampsInOrder(const ExcelData& table)
{
    for (uint32_t w = 0; w < table.GetNumWorksheets(); ++w) {
        const Worksheet* sheet = table.m_ppWorksheets[w].get();
        for (uint32_t c = 0; c < sheet->num_columns; ++c)
            for (const auto& bounds : kClampBounds)
                if (sheet->Columns()[c]->GetNumber(bounds[0], 0.0f) > sheet->Columns()[c]->GetNumber(bounds[1], 1e30f))
                    return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietTuningTableFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunTuningTableInput(data, size, [](ExcelData& table) {
        char why[256] = {};
        if (SetupManager::TuningTableInRange("Resource\\TrackParams.dat", table, why, sizeof why))
            Check(ClampsInOrder(table));
        else
            Check(why[0] != '\0');
        why[0] = '\0';
        if (!SetupManager::TuningTableInRange("Resource\\MiscParams.dat", table, why, sizeof why))
            Check(why[0] != '\0');
    });
}
