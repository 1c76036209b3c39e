/*
 * Turns one column of a tuning worksheet into a full set of fog, exposure and bloom values and
 * installs it in the three controllers. A read starts from the defaults and then walks the
 * column's cells; the constant tables map a cell's name hash to the member it fills, so a cell
 * changes just its own field. Cells whose name is in no table are dropped. The preset stays a
 * local value until it is complete, and the controllers' static tables are rewritten after that.
 */
#include "scripthost/natives/LightingPresets.h"

#include <bit>
#include <cstring>

#include "camera/BKTCameraPostProcessController.h"
#include "foundation/VornHash.h"
#include "platform/ConsoleArithmetic.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"

namespace {

// Ties a row's name hash to a float member of one parameter struct. Because the struct is a
// template argument, searching a table with the wrong struct does not compile.
template <typename Parameters>
struct LightingRow {
    uint32_t row;
    float Parameters::*field;
};

// Rows set a vector's first three components; the fourth keeps its default.
struct BloomVectorRow {
    uint32_t row;
    // A member pointer cannot name a component inside a member vector, so the vector and its
    // component are held apart.
    KoVector4 BloomParameters::*field;
    // 0 is x, 1 is y, and any other number is taken as z.
    int component;
};

// There is no row for m_farClipPlane, so a column cannot change it and the default is what the fog
// controller gets.
constexpr LightingRow<FogParameters> kFogRows[] = {
    {Hash("Fog_StartDistance"), &FogParameters::m_startDistance},
    {Hash("Fog_EndDistance"), &FogParameters::m_endDistance},
    {Hash("Fog_StartDensity"), &FogParameters::m_startDensity},
    {Hash("Fog_EndDensity"), &FogParameters::m_endDensity},
    {Hash("Fog_Red"), &FogParameters::r},
    {Hash("Fog_Green"), &FogParameters::g},
    {Hash("Fog_Blue"), &FogParameters::b},
};

// This row and the next fill a bool and an int. LightingRow can point to floats alone, so
// StoreLightingCell tests for them by hand.
constexpr uint32_t kDoToneMappingRow = 0x5247F375u;
constexpr uint32_t kLuminanceFifoLengthRow = 0x530D6353u;
// A further float parameter needs just a row here, plus a default in DefaultLightingPreset if zero
// does not suit it.
constexpr LightingRow<ExposureParameters> kExposureRows[] = {
    {0xE66C70A9u, &ExposureParameters::m_fContrastMultiplier},
    {0x8D24F7F7u, &ExposureParameters::m_fBrightnessBias},
    {0x0236AC3Du, &ExposureParameters::m_fSaturation},
    {0xB08894D5u, &ExposureParameters::m_fLowerThreshold},
    {0x83FE98A4u, &ExposureParameters::m_fUpperThreshold},
    {0x6C58BA80u, &ExposureParameters::m_fDimToneMappingExposure},
    {0x1BDC3FDCu, &ExposureParameters::m_fDimLightRange},
    {0x4E87B0A7u, &ExposureParameters::m_fDimLuminanceContributionWeight},
    {0x518E6615u, &ExposureParameters::m_fDimMinLuminanceContribution},
    {0xA5E4C248u, &ExposureParameters::m_fDimMaxLuminanceContribution},
    {0x6000F156u, &ExposureParameters::m_fBrightToneMappingExposure},
    {0x766088CBu, &ExposureParameters::m_fBrightLightRange},
    {0x80CFBD9Fu, &ExposureParameters::m_fBrightLuminanceContributionWeight},
    {0x7E4CE090u, &ExposureParameters::m_fBrightMinLuminanceContribution},
    {0x3E147374u, &ExposureParameters::m_fBrightMaxLuminanceContribution},
    {0x4687BBCFu, &ExposureParameters::m_fAmbientShadowInterpolationLowerThreshold},
    {0x94FC6C03u, &ExposureParameters::m_fAmbientShadowInterpolationUpperThreshold},
    {0x98BE2F35u, &ExposureParameters::m_fDimAmbientShadowColorRed},
    {0x83A6211Cu, &ExposureParameters::m_fDimAmbientShadowColorGreen},
    {0x76BE01B7u, &ExposureParameters::m_fDimAmbientShadowColorBlue},
    {0x0CCF3333u, &ExposureParameters::m_fDimAmbientShadowFactor},
    {0xE5685DCCu, &ExposureParameters::m_fBrightAmbientShadowColorRed},
    {0xE9BBCA96u, &ExposureParameters::m_fBrightAmbientShadowColorGreen},
    {0x42E7E6FAu, &ExposureParameters::m_fBrightAmbientShadowColorBlue},
    {0xFDB768CEu, &ExposureParameters::m_fBrightAmbientShadowFactor},
};

// Also a switch, and so outside the float table: any non-zero number turns it on.
constexpr uint32_t kFakeBloomRow = 0x2B956FAFu;
constexpr LightingRow<BloomParameters> kBloomRows[] = {
    {0xC2D60C97u, &BloomParameters::m_fLowerThreshold},
    {0xEAA2500Au, &BloomParameters::m_fUpperThreshold},
    {0xB1E374ADu, &BloomParameters::m_fDimBloomSaturation},
    {0xF32D5C46u, &BloomParameters::m_fBrightBloomSaturation},
};

// The persistence rows come as two triples: the first fills the dim
// vector, the second the bright one.
constexpr BloomVectorRow kBloomVectorRows[] = {
    {0x099A836Fu, &BloomParameters::m_vDimFakeBloomBrightnessThreshold, 0},
    {0xD131034Cu, &BloomParameters::m_vDimFakeBloomBrightnessThreshold, 1},
    {0xE83584CAu, &BloomParameters::m_vDimFakeBloomBrightnessThreshold, 2},
    {0xBA9834F0u, &BloomParameters::m_vDimFakeBloomMultiplier, 0},
    {0x0CDC0DC6u, &BloomParameters::m_vDimFakeBloomMultiplier, 1},
    {0x0C379CF8u, &BloomParameters::m_vDimFakeBloomMultiplier, 2},
    {0xE7E7542Du, &BloomParameters::m_vDimBloomPersistence, 0},
    {0x9869DD06u, &BloomParameters::m_vDimBloomPersistence, 1},
    {0x0E617077u, &BloomParameters::m_vDimBloomPersistence, 2},
    {0xED88D38Au, &BloomParameters::m_vBrightFakeBloomBrightnessThreshold, 0},
    {0x53EB045Au, &BloomParameters::m_vBrightFakeBloomBrightnessThreshold, 1},
    {0x101079C6u, &BloomParameters::m_vBrightFakeBloomBrightnessThreshold, 2},
    {0x80BF63E0u, &BloomParameters::m_vBrightFakeBloomMultiplier, 0},
    {0x6C2C7109u, &BloomParameters::m_vBrightFakeBloomMultiplier, 1},
    {0x84CC1B55u, &BloomParameters::m_vBrightFakeBloomMultiplier, 2},
    {0xAC4EF61Du, &BloomParameters::m_vBrightBloomPersistence, 0},
    {0x5E3C8F27u, &BloomParameters::m_vBrightBloomPersistence, 1},
    {0x6614501Bu, &BloomParameters::m_vBrightBloomPersistence, 2},
};

// A cell's number: floats as stored, integers converted; text counts as 0.
float LightingCellFloat(const ExcelData& table, const ExcelCellData& cell)
{
    // The cell holds the float's bit pattern, so it is reinterpreted and not converted: 0x3F800000
    // is 1.0, where a conversion would give 1065353216.0.
    if (cell.type == table.Hash_Float)
        return std::bit_cast<float>(cell.value);
    // The signed cast comes first so that 0xFFFFFFFF gives -1.0 and not about 4.29 billion.
    if (cell.type == table.Hash_Int)
        return static_cast<float>(static_cast<int32_t>(cell.value));
    if (cell.type == table.Hash_Uint)
        return static_cast<float>(cell.value);
    // A text cell in a known row therefore overwrites the default with 0; it does not leave it
    // alone.
    return 0.0f;
}

// Integer cells skip the way through float, which has 24 bits of precision: 16777217 would come
// back as 16777216.
int32_t LightingCellInt(const ExcelData& table, const ExcelCellData& cell)
{
    if (cell.type == table.Hash_Int || cell.type == table.Hash_Uint)
        return static_cast<int32_t>(cell.value);
    return FloatToS32(LightingCellFloat(table, cell));
}

// Searches one table and stores on the first match. The result tells the caller whether the row
// was taken or the next table must be tried.
template <typename Parameters, size_t N>
bool StoreLightingFloat(const LightingRow<Parameters> (&rows)[N], Parameters& params, uint32_t row, float value)
{
    for (const LightingRow<Parameters>& r : rows)
        if (r.row == row) {
            params.*r.field = value;
            return true;
        }
    return false;
}

// Last in the chain of searches, so it reports nothing: a row unknown here too is ignored.
void StoreBloomVector(BloomParameters& bloom, uint32_t row, float value)
{
    for (const BloomVectorRow& r : kBloomVectorRows)
        if (r.row == row) {
            // A reference, so the write lands in the preset itself and touches one component: row
            // 0x9869DD06 changes y of the dim persistence and leaves x and z.
            KoVector4& v = bloom.*r.field;
            (r.component == 0 ? v.x : r.component == 1 ? v.y : v.z) = value;
            return;
        }
}

// Tries the three special rows first, then the float tables in turn; the && chain stops at the
// first table that takes the row, and the vector rows come last.
void StoreLightingCell(const ExcelData& table, const ExcelCellData& cell, LightingPreset& preset)
{
    const float value = LightingCellFloat(table, cell);
    if (cell.name == kDoToneMappingRow)
        preset.exposure.m_bDoToneMapping = value != 0.0f;
    else if (cell.name == kLuminanceFifoLengthRow)
        preset.exposure.m_iLuminanceFifoLength = LightingCellInt(table, cell);
    else if (cell.name == kFakeBloomRow)
        preset.bloom.m_bFakeBloom = value != 0.0f;
    else if (!StoreLightingFloat(kFogRows, preset.fog, cell.name, value) &&
             !StoreLightingFloat(kExposureRows, preset.exposure, cell.name, value) &&
             !StoreLightingFloat(kBloomRows, preset.bloom, cell.name, value))
        StoreBloomVector(preset.bloom, cell.name, value);
}

// The controller's table holds the one definition "Default".
template <typename Controller, typename Parameters>
void ReplaceDefinitions(const Parameters& params)
{
    // The table counts as empty while its entry is rewritten, and the count becomes 1 once the
    // entry is complete. Older entries past the first stay in memory but are no longer counted.
    Controller::m_numAttributeDefinitions = 0;
    auto& definition = Controller::m_attributeDefinitions[0];
    // Clearing the entry also zeroes the name's last byte, which the bounded strncpy below never
    // writes, so the name is always terminated.
    definition = {};
    std::strncpy(definition.m_name, "Default", sizeof definition.m_name - 1);
    // Must be the hash of the same text as the name above.
    definition.m_nameHash = Hash("Default");
    definition.m_fInterpolationTime = 0.0f;
    definition.m_data = params;
    Controller::m_numAttributeDefinitions = 1;
}

} // namespace

// Clears each struct first and then sets the fields that need another start value, so no field is
// left uninitialised.
LightingPreset DefaultLightingPreset()
{
    LightingPreset preset;
    preset.fog = {};
    // Ten orders of magnitude beyond the far clip plane set below.
    preset.fog.m_endDistance = 1.0e14f;
    preset.fog.m_endDensity = 1.0f;
    preset.fog.m_farClipPlane = 10000.0f;
    preset.exposure = {};
    preset.exposure.m_iLuminanceFifoLength = 16;
    preset.bloom = {};
    preset.bloom.m_vDimFakeBloomBrightnessThreshold = KoVector4(0.995f);
    preset.bloom.m_vDimFakeBloomMultiplier = KoVector4(0.067f);
    preset.bloom.m_vDimBloomPersistence = KoVector4(0.125f);
    preset.bloom.m_vBrightFakeBloomBrightnessThreshold = KoVector4(0.995f);
    preset.bloom.m_vBrightFakeBloomMultiplier = KoVector4(0.067f);
    preset.bloom.m_vBrightBloomPersistence = KoVector4(0.125f);
    return preset;
}

// Lays the column's cells over the defaults. If a name occurs twice in the column, the later cell
// wins.
LightingPreset ReadLightingPreset(uint32_t columnNameHash)
{
    LightingPreset preset = DefaultLightingPreset();
    const ExcelData& table = SetupManager::GetMiscParams();
    const Worksheet* sheet = table.GetWorksheet("LightingSetup");
    const Column* column = sheet != nullptr ? sheet->GetColumnByName(columnNameHash) : nullptr;
    // Also covers a missing worksheet, for which the column was set to null above.
    if (column == nullptr)
        return preset;
    for (uint32_t i = 0; i < column->num_values; ++i)
        StoreLightingCell(table, column->Cells()[i], preset);
    return preset;
}

void SetupExposureFogBloomFromMiscSpreadsheetColumn(uint32_t columnNameHash)
{
    // Read in full before the first controller's table is touched.
    const LightingPreset preset = ReadLightingPreset(columnNameHash);
    ReplaceDefinitions<FogController>(preset.fog);
    ReplaceDefinitions<BloomController>(preset.bloom);
    ReplaceDefinitions<ExposureController>(preset.exposure);
}
