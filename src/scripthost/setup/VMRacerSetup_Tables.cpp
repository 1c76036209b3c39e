// The racer tuning table: each racer's column of the twelve racer worksheets
// goes through the same setters the set-up scripts call, one cell at a time.
#include <bit>

#include "foundation/VornHash.h"
#include "platform/ArenaPtr.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/RacerAttributes.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/setup/VMRacerSetup.h"
#include "scripthost/core/NativeFunctionRows.h"

namespace VM {

namespace {

// Names the setter family that ApplyCell picks for a worksheet. It is coarser than the worksheet
// list: Suspension, Drifting and Flight share the Vehicle setter, and Boost shares the Engine one.
enum class Sheet : uint8_t { Settings, Vehicle, Engine, Camera, Revenge, VehicleTrail };

struct RacerWorksheet {
    uint32_t nameHash;
    Sheet sheet;
    // Read only for Camera sheets, where it is the set number handed to SetCameraAttribute: 0 for
    // Camera1, 1 for Camera2, 2 for Camera3. The other rows carry 0 as filler.
    uint32_t cameraSet;
};
// In the order they are applied.
constexpr RacerWorksheet kRacerWorksheets[] = {
    {Hash("Settings"), Sheet::Settings, 0},   {Hash("Vehicle"), Sheet::Vehicle, 0},
    {Hash("Suspension"), Sheet::Vehicle, 0},  {Hash("Engine"), Sheet::Engine, 0},
    {Hash("Drifting"), Sheet::Vehicle, 0},    {Hash("Boost"), Sheet::Engine, 0},
    {Hash("Flight"), Sheet::Vehicle, 0},      {Hash("Camera1"), Sheet::Camera, 0},
    {Hash("Camera2"), Sheet::Camera, 1},      {Hash("Camera3"), Sheet::Camera, 2},
    {Hash("Revenge"), Sheet::Revenge, 0},     {Hash("VehicleTrails"), Sheet::VehicleTrail, 0},
};

// Resolved at compile time because the CellArgs constructor indexes kNativeFunctionRows with it
// for each cell. The assertion stops the build on a negative number, which could not index that
// table.
constexpr int kSetupExcelDataRow = NativeFunctionRowNumber("SetupExcelData");
static_assert(kSetupExcelDataRow >= 0);

// One cell as an attribute call: {setup, row name, value}.
void ApplyCell(RacerSetup& racer, const RacerWorksheet& sheet, const ExcelCellData& cell)
{
    // Settings cells branch off before the record is built, because their setter takes the raw
    // cell and looks at its type itself.
    if (sheet.sheet == Sheet::Settings) {
        SetSettingsAttribute(racer, cell.name, cell);
        return;
    }
    // The record lives in this call's frame, so the pointer from Get() is good only until
    // ApplyCell returns; a setter must not keep it.
    const CellArgs args(&racer, cell);
    if (!args.IsValid())
        return;
    if (sheet.sheet == Sheet::Camera) {
        const VrnScriptVarType type = args.ValueType();
        // The camera setter takes a plain float, so the cell's 32 bits are read by type first.
        // Float bits are reinterpreted: 0x3F800000 gives 1.0. Integers are converted: 0xFFFFFFFF
        // gives -1.0 from an int cell but about 4.29e9 from a uint cell, which is why the int case
        // goes through int32_t. A text cell gives 0.
        const float value = type == SCVT_FLOAT  ? std::bit_cast<float>(cell.value)
                            : type == SCVT_INT  ? static_cast<float>(static_cast<int32_t>(cell.value))
                            : type == SCVT_UINT ? static_cast<float>(cell.value)
                                                : 0.0f;
        racer.SetCameraAttribute(sheet.cameraSet, cell.name, value);
        return;
    }
    switch (sheet.sheet) {
    case Sheet::Vehicle:
        racer.SetVehicleAttribute(args.Get());
        break;
    case Sheet::Engine:
        racer.SetEngineAttribute(args.Get());
        break;
    case Sheet::Revenge:
        racer.SetRevengeAttribute(args.Get());
        break;
    case Sheet::VehicleTrail:
        racer.SetVehicleTrailAttribute(args.Get());
        break;
    // Both kinds have returned above. Listing them keeps the switch complete without a default, so
    // a compiler that checks enum switches can point out a new Sheet value that has no setter.
    case Sheet::Settings:
    case Sheet::Camera:
        break;
    }
}

// The text of a string cell; null for any other cell.
const char* CellText(const ExcelCellData& cell)
{
    // The cell has room for 32 bits only, so text is held as an arena address and must be
    // translated before it can be used as a pointer.
    return cell.type == Hash("string") ? static_cast<const char*>(FromArenaAddress(cell.value)) : nullptr;
}

} // namespace

// Translates the cell's type hash into a script type and lays the three arguments out in the
// object's own arrays. For an unknown type hash, element 2 of m_types is never written, so
// ValueType() has a meaning only after IsValid() has returned true.
CellArgs::CellArgs(const void* setup, const ExcelCellData& cell)
{
    uint8_t& type = m_types[2];
    if (cell.type == Hash("float"))
        type = SCVT_FLOAT;
    else if (cell.type == Hash("int"))
        type = SCVT_INT;
    else if (cell.type == Hash("uint"))
        type = SCVT_UINT;
    else if (cell.type == Hash("string"))
        type = SCVT_CONSTSTRING;
    else
        m_bValid = false;
    m_types[0] = SCVT_UNKNOWN; // the setters do not read the setup from the record
    m_types[1] = SCVT_UINT;
    m_values[0].SetPointer(setup);
    m_values[1].valu = cell.name;
    // The bits go in unconverted for every type, and the type byte beside them tells the setter
    // how to read them. A float cell of 1.0 travels as 0x3F800000 marked SCVT_FLOAT.
    m_values[2].valu = cell.value;
    m_args.pArgTypes = m_types;
    m_args.pArgValues = m_values;
    // An invalid cell offers no arguments, so the count never covers the type that was left unset.
    m_args.noArgs = m_bValid ? 3 : 0;
    // The record stands for the table native's call: a report about an
    // argument names that native.
    m_args.index = static_cast<int32_t>(NativeIndexOf(kNativeFunctionRows[kSetupExcelDataRow]));
}

// Worksheets are taken in table order, and one that is absent, or has no column for this racer, is
// passed over while the rest still apply. The setters return nothing here; a refused value is
// learnt from TakeRefusal, which is why each cell is enclosed by two calls of it, one to clear and
// one to collect.
void FeedRacerWorksheets(RacerSetup& racer, uint32_t columnHash)
{
    const ExcelData& table = SetupManager::GetRacerParams();
    for (const RacerWorksheet& sheet : kRacerWorksheets) {
        const Worksheet* worksheet = table.GetWorksheet(sheet.nameHash);
        if (worksheet == nullptr)
            continue;
        const Column* column = worksheet->GetColumnByName(columnHash);
        if (column == nullptr)
            continue;
        for (uint32_t i = 0; i < column->num_values; ++i) {
            const ExcelCellData& cell = column->Cells()[i];
            if (cell.name == Hash("Name")) // the row that names the column
                continue;
            racer_attributes::TakeRefusal(); // a refusal of another feed is not this cell's
            ApplyCell(racer, sheet, cell);
            // A cell out of its attribute's range is said with the table,
            // the worksheet and the column it stands in.
            if (const racer_attributes::Refusal refusal = racer_attributes::TakeRefusal(); refusal.row != nullptr) {
                char why[160];
                racer_attributes::DescribeRefusal(refusal, why, sizeof why);
                SetupManager::RefuseLoad(SetupManager::kRacerParamsFile, "worksheet \"%s\" column \"%s\": %s",
                                         worksheet->name, column->name, why);
            }
        }
    }
}

// Looks the attribute up by hash in kRows and carries out the action of the matching row. An
// attribute that is not in the table changes nothing.
void SetSettingsAttribute(RacerSetup& racer, uint32_t attributeHash, const ExcelCellData& cell)
{
    // The order matters: the text check below compares with IngameTextures, so an action that
    // needs text must stand at or before it, and one that accepts other cells after it.
    enum class Action : uint8_t { DisplayName, ResultsPortrait, Rival, LargePortrait, IngameTextures, NetworkId,
                                  ModelHash, ModelHashUnlessNone, EmoteTree, BodyShadow, WheelShadow, Unlocked,
                                  RacerRadius };
    // Which hash of the model slot a model action writes. None marks the rows that write no model
    // slot.
    enum class Field : uint8_t { Forest, Tree, None };
    struct SettingsRow {
        uint32_t hash;
        Action action;
        // Index into m_aRacerModelParams: 0 vehicle, 1 character, 2 to 4 the passengers.
        uint8_t slot;
        Field field;
    };
    static constexpr SettingsRow kRows[] = {
        {Hash("DisplayName"), Action::DisplayName, 0, Field::None},
        {Hash("ResultsPortrait"), Action::ResultsPortrait, 0, Field::None},
        {Hash("Rival"), Action::Rival, 0, Field::None},
        {Hash("LargePortrait"), Action::LargePortrait, 0, Field::None},
        {Hash("IngameTextures"), Action::IngameTextures, 0, Field::None},
        {Hash("NetworkId"), Action::NetworkId, 0, Field::None},
        {Hash("VehicleForest"), Action::ModelHashUnlessNone, 0, Field::Forest},
        {Hash("VehicleTree"), Action::ModelHashUnlessNone, 0, Field::Tree},
        {Hash("CharacterTree"), Action::ModelHashUnlessNone, 1, Field::Tree},
        {Hash("PassengerTree"), Action::ModelHash, 2, Field::Tree},
        {Hash("PassengerForest"), Action::ModelHash, 2, Field::Forest},
        {Hash("Passenger1Tree"), Action::ModelHash, 3, Field::Tree},
        {Hash("Passenger1Forest"), Action::ModelHash, 3, Field::Forest},
        {Hash("Passenger2Tree"), Action::ModelHash, 4, Field::Tree},
        {Hash("Passenger2Forest"), Action::ModelHash, 4, Field::Forest},
        {Hash("EmoteTree"), Action::EmoteTree, 0, Field::None},
        {Hash("BodyShadowMaterial"), Action::BodyShadow, 0, Field::None},
        {Hash("WheelShadowMaterial"), Action::WheelShadow, 0, Field::None},
        {Hash("Unlocked"), Action::Unlocked, 0, Field::None},
        {Hash("RacerRadius"), Action::RacerRadius, 0, Field::None},
    };
    const char* text = CellText(cell);
    // A cell without text gives 0, so a numeric PassengerTree cell stores 0 as the tree hash of
    // slot 2.
    const uint32_t nameHash = text != nullptr ? Hash(text) : 0; // the model fields' value
    const bool none = nameHash == Hash("none");
    for (const SettingsRow& row : kRows) {
        if (row.hash != attributeHash)
            continue;
        // The first five actions take text: another cell leaves the name as it is.
        if (row.action <= Action::IngameTextures && text == nullptr)
            continue;
        // Bound before the action is known, so even rows that touch no model need a slot inside
        // the array; their 0 provides it.
        RacerModelParams& model = racer.m_aRacerModelParams[row.slot];
        switch (row.action) {
        case Action::DisplayName:
            racer.SetDisplayName(text);
            break;
        case Action::ResultsPortrait:
            racer.SetResultsPortrait(text);
            break;
        case Action::Rival:
            racer.SetRivalNameHash(text);
            break;
        case Action::LargePortrait:
            racer.SetLargeResultsPortrait(text);
            break;
        case Action::IngameTextures:
            racer.SetIngameTextureObject(text);
            break;
        case Action::NetworkId:
            racer.m_uNetworkId = cell.value;
            break;
        case Action::ModelHashUnlessNone:
            // For the vehicle and character, "none" keeps the hash already in the setup, and any
            // other name falls through to be stored. Passenger rows enter at ModelHash instead, so
            // there "none" is stored as the hash of that word.
            if (none)
                break;
            [[fallthrough]];
        case Action::ModelHash:
            (row.field == Field::Forest ? model.m_uiForestHash : model.m_uiTreeHash) = nameHash;
            break;
        case Action::EmoteTree:
            if (!none)
                racer.m_uEmoteTreeHash = nameHash;
            break;
        case Action::BodyShadow:
            if (!none)
                racer.m_uBodyShadowMaterialHash = nameHash;
            break;
        case Action::WheelShadow:
            if (!none)
                racer.m_uWheelShadowMaterialHash = nameHash;
            break;
        case Action::Unlocked:
            racer.m_bUnlocked = cell.value != 0;
            break;
        case Action::RacerRadius:
            // An integer cell is converted by value, so 2 becomes 2.0, while a float cell's bits
            // are reinterpreted. Converting those bits as an integer would turn 1.0 into
            // 1065353216.
            racer.m_fShadowRadius = cell.type == Hash("float") ? std::bit_cast<float>(cell.value)
                                                               : static_cast<float>(static_cast<int32_t>(cell.value));
            break;
        }
    }
}

} // namespace VM
