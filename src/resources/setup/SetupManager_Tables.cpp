// The tuning tables of the start-up load.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "resources/WiiBackgroundRender.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/StartupFiles.h"
#include "resources/setup/SetupManager.h"

ExcelData SetupManager::m_RacerParams;
ExcelData SetupManager::m_TrackParams;
ExcelData SetupManager::m_TrackEvents;
ExcelData SetupManager::m_RumbleParams;
ExcelData SetupManager::m_EffectsParams;
ExcelData SetupManager::m_AIProfilesParams;
ExcelData SetupManager::m_ItemProfilesParams;
ExcelData SetupManager::m_GadgetWeightings;
ExcelData SetupManager::m_AchievementList;
ExcelData SetupManager::m_ShoppingList;
ExcelData SetupManager::m_VexaMiles;
ExcelData SetupManager::m_MiscParams;
ExcelData SetupManager::m_MissionParams;
SetupManager::StartupHooks SetupManager::ms_StartupHooks;
bool SetupManager::ms_bLoadRefused = false;

const char* const SetupManager::szFileName = "Scripts/SetupObjects.sbn";

namespace {

// What happens to a table once it is fixed up. The AI profile manager and
// the mission pyramid read theirs through their start-up hooks, the item
// profile manager reads its own; the profile tables are then released. The
// achievements and the miles tracker read theirs through their hooks.
enum class FollowUp { Keep, Release };

// A cell the renderer or a rule divides by, compares or integrates: a number
// outside the range its use allows is refused as a malformed table is.
struct CellRange {
    const char* row;
    float min;
    float max;
};
// Two cells of a column that bound a clamp: the low one may not pass the high.
struct CellOrder {
    const char* low;
    const char* high;
};
struct TableRanges {
    const char* worksheet; // null: every worksheet
    std::span<const CellRange> cells;
    std::span<const CellOrder> orders;
};

// How a track's lighting samples light the models on it (per track, each
// difficulty's worksheet): colour channels 0 to 255, and the scales the
// renderer's own debug sliders span. A huge finite value drew the karts
// dark.
constexpr CellRange kTrackLightRanges[] = {
    {"PCRT_SH_SpecularScale", 0.0f, 1020.0f},
    {"PCRT_SH_BrightnessMul", 0.0f, 20.0f},
    {"PCRT_SH_BrightnessMin", 0.0f, 20.0f},
    {"PCRT_SH_BrightnessMax", 0.0f, 20.0f},
    {"PCRT_SH_LightMin", 0.0f, 255.0f},
    {"PCRT_SH_LightMax", 0.0f, 255.0f},
    {"PCRT_SH_LightContribMul", 0.0f, 10.0f},
    {"PCRT_SH_MinItemBrightness", 0.0f, 1.0f},
};
constexpr CellOrder kTrackLightOrders[] = {
    {"PCRT_SH_BrightnessMin", "PCRT_SH_BrightnessMax"},
    {"PCRT_SH_LightMin", "PCRT_SH_LightMax"},
};
// The screens' lighting presets: fog over distances in metres, densities,
// colours and thresholds as fractions, the exposure's scales.
constexpr CellRange kLightingSetupRanges[] = {
    {"Fog_StartDistance", 0.0f, 1e15f},
    {"Fog_EndDistance", 0.0f, 1e15f},
    {"Fog_StartDensity", 0.0f, 1.0f},
    {"Fog_EndDensity", 0.0f, 1.0f},
    {"Fog_Red", 0.0f, 1.0f},
    {"Fog_Green", 0.0f, 1.0f},
    {"Fog_Blue", 0.0f, 1.0f},
    {"Exposure_Contrast", 0.0f, 10.0f},
    {"Exposure_Brightness", -1.0f, 1.0f},
    {"Exposure_Saturation", 0.0f, 10.0f},
    {"Exposure_LowerThreshold", 0.0f, 1.0f},
    {"Exposure_UpperThreshold", 0.0f, 1.0f},
    {"Bloom_LowerThreshold", 0.0f, 1.0f},
    {"Bloom_UpperThreshold", 0.0f, 1.0f},
};
constexpr TableRanges kTrackParamsRanges{nullptr, kTrackLightRanges, kTrackLightOrders};
constexpr TableRanges kMiscParamsRanges{"LightingSetup", kLightingSetupRanges, {}};

struct TuningTable {
    const char* file; // one backslash, as on the disc
    ExcelData* data;
    FollowUp followUp;
    void (*SetupManager::StartupHooks::*hook)(ExcelData&) = nullptr;
    const TableRanges* ranges = nullptr;
};

// In the order the start-up queues them.
const TuningTable kTables[] = {
    {SetupManager::kRacerParamsFile, &SetupManager::GetRacerParams(), FollowUp::Keep},
    {"Resource\\TrackParams.dat", &SetupManager::GetTrackParams(), FollowUp::Keep, nullptr, &kTrackParamsRanges},
    {"Resource\\TrackEvents.dat", &SetupManager::GetTrackEvents(), FollowUp::Keep},
    {"Resource\\RumbleParams.dat", &SetupManager::GetRumbleParams(), FollowUp::Keep},
    {"Resource\\MissionParams.dat", &SetupManager::GetMissionParams(), FollowUp::Keep,
     &SetupManager::StartupHooks::missionParamsLoaded},
    {"Resource\\EffectsParams.dat", &SetupManager::GetEffectsParams(), FollowUp::Keep},
    {"Resource\\AIProfiles.dat", &SetupManager::GetAIProfilesParams(), FollowUp::Release,
     &SetupManager::StartupHooks::aiProfilesLoaded},
    {"Resource\\ItemProfiles.dat", &SetupManager::GetItemProfilesParams(), FollowUp::Release,
     &SetupManager::StartupHooks::itemProfilesLoaded},
    {"Resource\\GadgetWeighting.dat", &SetupManager::GetGadgetWeightings(), FollowUp::Keep},
    {"Resource\\AchievementsList.dat", &SetupManager::GetAchievementList(), FollowUp::Keep,
     &SetupManager::StartupHooks::achievementsLoaded},
    {"Resource\\Shopping.dat", &SetupManager::GetShoppingList(), FollowUp::Keep},
    {"Resource\\VexaMiles.dat", &SetupManager::GetVexaMilesParams(), FollowUp::Keep,
     &SetupManager::StartupHooks::vexaMilesLoaded},
    {"Resource\\MiscParams.dat", &SetupManager::GetMiscParams(), FollowUp::Keep, nullptr, &kMiscParamsRanges},
};
constexpr uint32_t kNumTables = sizeof kTables / sizeof kTables[0];
static_assert(kNumTables == 13);

// The fix-up order: the mission table after the gadget weightings.
constexpr uint32_t kFixupOrder[] = {0, 1, 2, 3, 5, 6, 7, 8, 4, 9, 10, 11, 12};
static_assert(sizeof kFixupOrder / sizeof kFixupOrder[0] == kNumTables);

} // namespace

void SetupManager::StartupLoad()
{
    ResourceManager* rm = ResourceManager::s_pResourceManager;
    for (const TuningTable& table : kTables)
        rm->LoadBinaryResource(table.file, false, false);
    rm->LoadScriptResource(szFileName, false, false);
}

bool SetupManager::WaitStartupLoad()
{
    const ResourceManager* rm = ResourceManager::s_pResourceManager;
    for (const TuningTable& table : kTables)
        if (rm->IsLoading(table.file))
            return false;
    return !rm->IsLoading(szFileName);
}

namespace {

// A cell's number as stored (float, int or uint); false for text.
bool CellNumber(const ExcelData& table, const ExcelCellData& cell, float* value)
{
    if (cell.type == table.Hash_Float)
        *value = std::bit_cast<float>(cell.value);
    else if (cell.type == table.Hash_Int)
        *value = static_cast<float>(static_cast<int32_t>(cell.value));
    else if (cell.type == table.Hash_Uint)
        *value = static_cast<float>(cell.value);
    else
        return false;
    return true;
}

const ExcelCellData* FindCell(const Column& column, const char* row)
{
    const uint32_t hash = Hash(row);
    for (uint32_t i = 0; i < column.num_values; ++i)
        if (column.Cells()[i].name == hash)
            return &column.Cells()[i];
    return nullptr;
}

// Whether every ranged cell of a fixed-up table holds a number its use
// allows; else why not, in the table's form ("worksheet "W" column "C":
// ...").
bool CellsInRange(const ExcelData& data, const TableRanges& ranges, char* why, uint32_t whySize)
{
    for (uint32_t w = 0; w < data.GetNumWorksheets(); ++w) {
        const Worksheet* sheet = data.m_ppWorksheets[w].get();
        if (sheet == nullptr || (ranges.worksheet != nullptr && std::strcmp(sheet->name, ranges.worksheet) != 0))
            continue;
        for (uint32_t c = 0; c < sheet->num_columns; ++c) {
            const Column& column = *sheet->Columns()[c];
            float value = 0.0f;
            for (const CellRange& range : ranges.cells) {
                const ExcelCellData* cell = FindCell(column, range.row);
                if (cell != nullptr && !CellNumber(data, *cell, &value)) {
                    std::snprintf(why, whySize, "worksheet \"%s\" column \"%s\": %s is not a number", sheet->name,
                                  column.name, range.row);
                    return false;
                }
                if (cell != nullptr && !(value >= range.min && value <= range.max)) {
                    std::snprintf(why, whySize, "worksheet \"%s\" column \"%s\": %s of %g is outside %g to %g",
                                  sheet->name, column.name, range.row, static_cast<double>(value),
                                  static_cast<double>(range.min), static_cast<double>(range.max));
                    return false;
                }
            }
            for (const CellOrder& order : ranges.orders) {
                const ExcelCellData* low = FindCell(column, order.low);
                const ExcelCellData* high = FindCell(column, order.high);
                float lowValue = 0.0f;
                float highValue = 0.0f;
                if (low != nullptr && high != nullptr && CellNumber(data, *low, &lowValue) &&
                    CellNumber(data, *high, &highValue) && lowValue > highValue) {
                    std::snprintf(why, whySize, "worksheet \"%s\" column \"%s\": %s of %g is above %s of %g",
                                  sheet->name, column.name, order.low, static_cast<double>(lowValue), order.high,
                                  static_cast<double>(highValue));
                    return false;
                }
            }
        }
    }
    return true;
}

// Fetches a loaded table, fixes it up, hands it to `readTable` (when given)
// and releases it when its readers keep nothing. False, with a message
// naming the file, when it is missing or malformed.
bool FixUpTable(const TuningTable& table, void (*readTable)(ExcelData&))
{
    ResourceManager* rm = ResourceManager::s_pResourceManager;
    ExcelData& data = *table.data;
    data = ExcelData();
    data.m_pBuffer = static_cast<char*>(rm->GetResource(table.file, 0));
    if (data.m_pBuffer == nullptr) {
        DebugTTYPrint(tty::kSystem, "SetupManager: tuning table \"%s\" is missing from the disc\n", table.file);
        return false;
    }
    data.m_uBufferSize = rm->FindRecord(Hash(table.file), 0)->m_iSize;
    char why[256];
    if (!data.FixupData(why, sizeof why) ||
        (table.ranges != nullptr && !CellsInRange(data, *table.ranges, why, sizeof why))) {
        DebugTTYPrint(tty::kSystem, "SetupManager: tuning table \"%s\" is malformed\n", table.file);
        SayStartupFileFailed(table.file, nullptr, why);
        data = ExcelData();
        return false;
    }
    if (readTable != nullptr)
        readTable(data);
    if (table.followUp == FollowUp::Release) {
        // The table's buffer goes with it: an empty table, never a
        // dangling one, is what its accessor gives afterwards.
        rm->UnloadResource(table.file);
        data = ExcelData();
    }
    return true;
}

} // namespace

bool SetupManager::TuningTableInRange(const char* file, const ExcelData& data, char* why, uint32_t whySize)
{
    for (const TuningTable& table : kTables)
        if (std::strcmp(table.file, file) == 0)
            return table.ranges == nullptr || CellsInRange(data, *table.ranges, why, whySize);
    return true;
}

bool SetupManager::InitParams1()
{
    for (const uint32_t index : kFixupOrder) {
        const TuningTable& table = kTables[index];
        if (!FixUpTable(table, table.hook != nullptr ? ms_StartupHooks.*table.hook : nullptr))
            return false;
        WiiBackgroundRenderOp(4);
    }
    return true;
}

bool SetupManager::ReloadItemProfilesParams()
{
    const TuningTable* row = kTables;
    while (row->data != &m_ItemProfilesParams)
        ++row;
    const TuningTable& table = *row;
    ResourceManager* rm = ResourceManager::s_pResourceManager;
    rm->LoadBinaryResource(table.file, false, false);
    rm->WaitLoad(table.file);
    const bool loaded = FixUpTable(table, ms_StartupHooks.*table.hook);
    // A table that failed is released too: the reload holds nothing.
    if (!loaded)
        rm->UnloadResource(table.file);
    return loaded;
}

void SetupManager::ClearTables()
{
    for (const TuningTable& table : kTables)
        *table.data = ExcelData();
}
