// Feeds arbitrary bytes to the gadget weighting tables as the race builds
// them from the start-up load's workbook: the tuning-table fix-up, then
// every worksheet built into both tables and drawn from in every column,
// with and without the special move, heat and a shield; the tables are
// freed after each worksheet.
#include <cstddef>
#include <cstdint>

#include "../../resources/fuzz/TuningTableFuzz.h"
#include "foundation/random/MTRandom.h"
#include "items/gadgets/GadgetWeighting.h"

namespace {

uint32_t DrawEverywhere(int32_t table)
{
    uint32_t sum = 0;
    GadgetWeighting::DrawRules rules;
    rules.table = table;
    for (uint32_t column = 0; column <= GadgetWeighting::kNumColumns; ++column) {
        rules.column = column;
        for (const float heat : {0.0f, 1.0f, 2.0f, 3.5f}) {
            rules.heat = heat;
            rules.revengeAllowed = heat > 0.5f;
            rules.shielded = heat > 2.5f;
            sum += GadgetWeighting::Draw(rules);
        }
        sum += GadgetWeighting::GetNumEntries(table, column);
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietTuningTableFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RandGame.initRandMT(1);
    return RunTuningTableInput(data, size, [](const ExcelData& workbook) {
        for (uint32_t i = 0; i < workbook.GetNumWorksheets(); ++i) {
            const uint32_t sheet = workbook.m_ppWorksheets[i]->hash_name;
            for (int32_t table = 0; table < GadgetWeighting::kNumTables; ++table)
                GadgetWeighting::SetupGadgetWeightingArray(table, workbook, sheet);
            volatile uint32_t sink = DrawEverywhere(0) + DrawEverywhere(1);
            (void)sink;
            for (int32_t table = 0; table < GadgetWeighting::kNumTables; ++table)
                GadgetWeighting::CleanupGadgetWeightingArray(table);
        }
    });
}
