// The track-setup and game-setup natives of the SetupManager group: track
// parameters by name (also fed from the track tuning table), game-setup
// parameters and special racers, and two queries of the racer table.
#include <bit>
#include <cstring>
#include <iterator>

#include "foundation/VornHash.h"
#include "platform/ArenaPtr.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/setup/VMRacerSetup.h"
#include "scripthost/setup/VMSetupManager.h"

namespace VM {

namespace {

namespace sa = setup_args;

// The natives below test the result of these two casts for null and do nothing then, leaving the
// script's result as it was.
TrackSetup* ArgTrack(const Args* args) { return SetupManager::SafelyCastToTrackSetup(ArgSetup(args)); }
GameSetup* ArgGame(const Args* args) { return SetupManager::SafelyCastToGameSetup(ArgSetup(args)); }

// --- track parameters ---------------------------------------------------------

// The name hash of "<kind><n>_<field>", built at compile time.
constexpr uint32_t PresetHash(const char* kind, uint32_t n, const char* field)
{
    // Zero-filling supplies the terminator, so none is written after the loops. The longest name
    // built below, "Bloom0_Bright_FakeMultiplier_Green", has 34 characters; one too long for the
    // array would stop the build, since an out-of-range write is not allowed in constant
    // evaluation.
    char name[64] = {};
    uint32_t i = 0;
    for (; *kind != '\0'; ++kind)
        name[i++] = *kind;
    // Writes a single digit, so n has to stay below 10. For "Fog", 2 and "Red" the finished name
    // is "Fog2_Red".
    name[i++] = static_cast<char>('0' + n);
    name[i++] = '_';
    for (; *field != '\0'; ++field)
        name[i++] = *field;
    return Hash(name);
}

// Chooses both the setter that SetTrackParam calls and the way it reads the value: text, float or
// word. Parameters that differ only in preset or target field share an op, and their table row
// carries the difference. A new op needs its own case in that switch, or its rows would match and
// do nothing.
enum class TrackOp : uint8_t {
    BloomName, BloomTime, BloomFake, BloomFloat, BloomColour,
    FogName, FogTime, FogFloat,
    ExposureName, ExposureTime, ExposureFloat,
    TrackName, DisplayName, AudioName, InitialBloom, InitialFog, InitialExposure,
    ShadowSet, StartX, StartY, StartZ, FinishX, FinishY, FinishZ, FlyingHeight, MovingWarpIn,
    EnableSnow, SeparateMultiplayer, NetworkId, NumCheckpoints, TimeTrialTime,
};

// One settable parameter. Only the member pointer that the op uses is filled in; the others stay
// null. BuildTrackParams fills the rows by position, so reordering these fields means changing its
// initialisers too.
struct TrackParam {
    uint32_t hash;
    TrackOp op;
    uint32_t n; // preset, shadow set, or colour component
    float BloomParameters::*bloom = nullptr;
    KoVector4 BloomParameters::*colour = nullptr;
    float FogParameters::*fog = nullptr;
    float ExposureParameters::*exposure = nullptr;
    // Red, green and blue rows hold 0, 1 and 2 here, while n keeps the preset number.
    uint32_t component = 0;
};

// One bloom parameter without its preset: name is the part after "Bloom<n>_", and each entry
// becomes one row per preset.
struct BloomField {
    const char* name;
    TrackOp op;
    // Set for BloomFloat entries, while colour is set for BloomColour ones. Name and time entries
    // leave both null because they have setters of their own.
    float BloomParameters::*field;
    KoVector4 BloomParameters::*colour;
    uint32_t component;
};
// Three entries in a row share one vector member and differ only in component, so a script sets a
// colour one channel at a time.
constexpr BloomField kBloomFields[] = {
    {"Name", TrackOp::BloomName, nullptr, nullptr, 0},
    {"InterpolationTime", TrackOp::BloomTime, nullptr, nullptr, 0},
    {"Lower_Threshold", TrackOp::BloomFloat, &BloomParameters::m_fLowerThreshold, nullptr, 0},
    {"Upper_Threshold", TrackOp::BloomFloat, &BloomParameters::m_fUpperThreshold, nullptr, 0},
    {"Dim_FakeThreshold_Red", TrackOp::BloomColour, nullptr, &BloomParameters::m_vDimFakeBloomBrightnessThreshold, 0},
    {"Dim_FakeThreshold_Green", TrackOp::BloomColour, nullptr, &BloomParameters::m_vDimFakeBloomBrightnessThreshold, 1},
    {"Dim_FakeThreshold_Blue", TrackOp::BloomColour, nullptr, &BloomParameters::m_vDimFakeBloomBrightnessThreshold, 2},
    {"Dim_FakeMultiplier_Red", TrackOp::BloomColour, nullptr, &BloomParameters::m_vDimFakeBloomMultiplier, 0},
    {"Dim_FakeMultiplier_Green", TrackOp::BloomColour, nullptr, &BloomParameters::m_vDimFakeBloomMultiplier, 1},
    {"Dim_FakeMultiplier_Blue", TrackOp::BloomColour, nullptr, &BloomParameters::m_vDimFakeBloomMultiplier, 2},
    {"Dim_Persistence_Red", TrackOp::BloomColour, nullptr, &BloomParameters::m_vDimBloomPersistence, 0},
    {"Dim_Persistence_Green", TrackOp::BloomColour, nullptr, &BloomParameters::m_vDimBloomPersistence, 1},
    {"Dim_Persistence_Blue", TrackOp::BloomColour, nullptr, &BloomParameters::m_vDimBloomPersistence, 2},
    {"Dim_BloomSaturation", TrackOp::BloomFloat, &BloomParameters::m_fDimBloomSaturation, nullptr, 0},
    {"Bright_BloomSaturation", TrackOp::BloomFloat, &BloomParameters::m_fBrightBloomSaturation, nullptr, 0},
    {"Bright_FakeThreshold_Red", TrackOp::BloomColour, nullptr, &BloomParameters::m_vBrightFakeBloomBrightnessThreshold, 0},
    {"Bright_FakeThreshold_Green", TrackOp::BloomColour, nullptr, &BloomParameters::m_vBrightFakeBloomBrightnessThreshold, 1},
    {"Bright_FakeThreshold_Blue", TrackOp::BloomColour, nullptr, &BloomParameters::m_vBrightFakeBloomBrightnessThreshold, 2},
    {"Bright_FakeMultiplier_Red", TrackOp::BloomColour, nullptr, &BloomParameters::m_vBrightFakeBloomMultiplier, 0},
    {"Bright_FakeMultiplier_Green", TrackOp::BloomColour, nullptr, &BloomParameters::m_vBrightFakeBloomMultiplier, 1},
    {"Bright_FakeMultiplier_Blue", TrackOp::BloomColour, nullptr, &BloomParameters::m_vBrightFakeBloomMultiplier, 2},
    {"Bright_Persistence_Red", TrackOp::BloomColour, nullptr, &BloomParameters::m_vBrightBloomPersistence, 0},
    {"Bright_Persistence_Green", TrackOp::BloomColour, nullptr, &BloomParameters::m_vBrightBloomPersistence, 1},
    {"Bright_Persistence_Blue", TrackOp::BloomColour, nullptr, &BloomParameters::m_vBrightBloomPersistence, 2},
};
// The fake-bloom switches are known only by their hashes.
constexpr uint32_t kBloomFakeHashes[TrackSetup::kNumPresets] = {0xCCC5AB6B, 0xD05FA981, 0x8AC2000D, 0xA1CDDCE6};

// Fog keeps its red, green and blue in separate float members, so its entries need no vector or
// component as the bloom ones do.
struct FogField {
    const char* name;
    TrackOp op;
    float FogParameters::*field;
};
constexpr FogField kFogFields[] = {
    {"Name", TrackOp::FogName, nullptr},
    {"InterpolationTime", TrackOp::FogTime, nullptr},
    {"StartDistance", TrackOp::FogFloat, &FogParameters::m_startDistance},
    {"EndDistance", TrackOp::FogFloat, &FogParameters::m_endDistance},
    {"StartDensity", TrackOp::FogFloat, &FogParameters::m_startDensity},
    {"EndDensity", TrackOp::FogFloat, &FogParameters::m_endDensity},
    {"Red", TrackOp::FogFloat, &FogParameters::r},
    {"Green", TrackOp::FogFloat, &FogParameters::g},
    {"Blue", TrackOp::FogFloat, &FogParameters::b},
    {"FarClipPlane", TrackOp::FogFloat, &FogParameters::m_farClipPlane},
};

// The same shape as a fog entry, but pointing into ExposureParameters; the name follows
// "FakeExposure<n>_".
struct ExposureField {
    const char* name;
    TrackOp op;
    float ExposureParameters::*field;
};
constexpr ExposureField kExposureFields[] = {
    {"Name", TrackOp::ExposureName, nullptr},
    {"Brightness", TrackOp::ExposureFloat, &ExposureParameters::m_fBrightnessBias},
    {"Contrast", TrackOp::ExposureFloat, &ExposureParameters::m_fContrastMultiplier},
    {"Saturation", TrackOp::ExposureFloat, &ExposureParameters::m_fSaturation},
    {"InterpolationTime", TrackOp::ExposureTime, nullptr},
};

// A parameter that is not repeated for each preset, so its hash is stored complete instead of
// being built from a name and a number.
struct SingleParam {
    uint32_t hash;
    TrackOp op;
    uint32_t n;
};
// Here n matters only to the shadow sets, where it runs from 0 to 4; the other entries leave it 0
// and their cases do not read it.
constexpr SingleParam kSingleParams[] = {
    {Hash("Name"), TrackOp::TrackName, 0},
    {Hash("DisplayName"), TrackOp::DisplayName, 0},
    {Hash("AudioName"), TrackOp::AudioName, 0},
    {Hash("Initial_Bloom"), TrackOp::InitialBloom, 0},
    {Hash("Initial_Fog"), TrackOp::InitialFog, 0},
    {Hash("Initial_FakeExposure"), TrackOp::InitialExposure, 0},
    {0xC6F61D04, TrackOp::ShadowSet, 0},
    {0xA09FDF02, TrackOp::ShadowSet, 1},
    {0x743B313E, TrackOp::ShadowSet, 2},
    {0x55F8525C, TrackOp::ShadowSet, 3},
    {0x37936277, TrackOp::ShadowSet, 4},
    {Hash("StartLineFlagwaverOffsetX"), TrackOp::StartX, 0},
    {Hash("StartLineFlagwaverOffsetY"), TrackOp::StartY, 0},
    {Hash("StartLineFlagwaverOffsetZ"), TrackOp::StartZ, 0},
    {Hash("FinishLineFlagwaverOffsetX"), TrackOp::FinishX, 0},
    {Hash("FinishLineFlagwaverOffsetY"), TrackOp::FinishY, 0},
    {Hash("FinishLineFlagwaverOffsetZ"), TrackOp::FinishZ, 0},
    {Hash("FlagWaverFlyingHeight"), TrackOp::FlyingHeight, 0},
    {Hash("MovingWarpInAllowed"), TrackOp::MovingWarpIn, 0},
    {Hash("EnableSnow"), TrackOp::EnableSnow, 0},
    {Hash("Has_Seperate_Multiplayer_Track"), TrackOp::SeparateMultiplayer, 0},
    {Hash("NetworkId"), TrackOp::NetworkId, 0},
    {Hash("NumCheckpoints"), TrackOp::NumCheckpoints, 0},
    {Hash("TimeTrialTime"), TrackOp::TimeTrialTime, 0},
};

// The switch is counted apart because its hashes come from kBloomFakeHashes and not from the field
// table.
constexpr uint32_t kNumBloomParams = std::size(kBloomFields) + 1; // and the fake switch
// Each preset takes 25 bloom, 10 fog and 5 exposure rows, 40 in all. Four presets make 160, and
// the 24 single parameters bring the table to 184.
constexpr uint32_t kNumTrackParams = TrackSetup::kNumPresets * (kNumBloomParams + std::size(kFogFields) +
                                                                std::size(kExposureFields)) +
                                     std::size(kSingleParams);
// Fixes the expected size, so a change to any table has to be acknowledged here: a new preset
// field adds 4 rows, a new single parameter adds 1.
static_assert(kNumTrackParams == 184);

// A function cannot return a plain array, so the rows are wrapped in a struct that
// BuildTrackParams can return by value.
struct TrackParamTable {
    TrackParam rows[kNumTrackParams];
};

// Lays the rows out preset by preset, then the single ones. Preset n starts at row 40n, its fake
// switch is at 40n + 24, its fog at 40n + 25 and its exposure at 40n + 35; the single parameters
// start at row 160. The loops must fill exactly kNumTrackParams rows: one more would be an
// out-of-range write and fail to compile.
constexpr TrackParamTable BuildTrackParams()
{
    TrackParamTable table{};
    uint32_t i = 0;
    for (uint32_t n = 0; n < TrackSetup::kNumPresets; ++n) {
        for (const BloomField& f : kBloomFields)
            table.rows[i++] = {PresetHash("Bloom", n, f.name), f.op, n, f.field, f.colour, nullptr, nullptr, f.component};
        // The members left out take their defaults, null pointers and component 0.
        table.rows[i++] = {kBloomFakeHashes[n], TrackOp::BloomFake, n};
        for (const FogField& f : kFogFields)
            table.rows[i++] = {PresetHash("Fog", n, f.name), f.op, n, nullptr, nullptr, f.field};
        // The three nulls hold the places of bloom, colour and fog, so that the field lands in
        // exposure.
        for (const ExposureField& f : kExposureFields)
            table.rows[i++] = {PresetHash("FakeExposure", n, f.name), f.op, n, nullptr, nullptr, nullptr, f.field};
    }
    for (const SingleParam& p : kSingleParams)
        table.rows[i++] = {p.hash, p.op, p.n};
    return table;
}
// Being constexpr, the table is complete before any code runs, so natives can use it without a
// setup call or an initialisation order to respect.
constexpr TrackParamTable kTrackParams = BuildTrackParams();

// Argument 1 is the parameter, argument 2 its value.
void SetTrackParam(TrackSetup& track, const Args* args)
{
    // The row is found by this hash alone. Argument 0 is not read here, as the caller has already
    // resolved the track.
    const uint32_t hash = sa::Word(args, 1);
    // Read as the parameter needs it: a value of the other kind is reported.
    auto f = [args] { return sa::Float(args, 2); };
    // Both readers are lambdas so that only the case that needs one runs it; reading the value as
    // float and word up front would cause a report for one of them on each call.
    auto word = [args] { return sa::Word(args, 2); };
    // Unlike the two readers above, this one runs for every parameter, numeric ones included, and
    // its result is used only by the name cases.
    const char* text = sa::Text(args, 2);
    // A linear search over at most 184 rows, in which the first match wins. A hash that no row has
    // runs off the end and leaves the track unchanged.
    for (const TrackParam& p : kTrackParams.rows) {
        if (p.hash != hash)
            continue;
        switch (p.op) {
        case TrackOp::BloomName: track.SetBloom_Name(p.n, text); break;
        case TrackOp::BloomTime: track.SetBloom_InterpolationTime(p.n, f()); break;
        case TrackOp::BloomFake: track.SetBloom_IsFake(p.n, word() != 0); break;
        case TrackOp::BloomFloat: track.SetBloomParam(p.n, p.bloom, f()); break;
        // For "Bloom2_Dim_Persistence_Green" the row gives preset 2, the member
        // m_vDimBloomPersistence and component 1, so one channel of one preset changes.
        case TrackOp::BloomColour: track.SetBloomColour(p.n, p.colour, p.component, f()); break;
        case TrackOp::FogName: track.SetFog_Name(p.n, text); break;
        case TrackOp::FogTime: track.SetFog_InterpolationTime(p.n, f()); break;
        case TrackOp::FogFloat: track.SetFogParam(p.n, p.fog, f()); break;
        case TrackOp::ExposureName: track.SetFakeExposure_Name(p.n, text); break;
        case TrackOp::ExposureTime: track.SetFakeExposure_InterpolationTime(p.n, f()); break;
        case TrackOp::ExposureFloat: track.SetExposureParam(p.n, p.exposure, f()); break;
        case TrackOp::TrackName: track.SetTrackName(text); break;
        case TrackOp::DisplayName: track.SetDisplayName(text); break;
        case TrackOp::AudioName: track.SetAudioName(text); break;
        // With no text the initial preset stays as it was; the same holds for fog and exposure
        // below.
        case TrackOp::InitialBloom: if (text != nullptr) track.SetBloom_InitialBloom(text); break;
        case TrackOp::InitialFog: if (text != nullptr) track.SetFog_InitialFog(text); break;
        case TrackOp::InitialExposure: if (text != nullptr) track.SetFakeExposure_InitialExposure(text); break;
        case TrackOp::ShadowSet: track.SetCascadedShadowSet(p.n, word()); break;
        case TrackOp::StartX: track.SetStartLineFlagwaverOffsetX(f()); break;
        case TrackOp::StartY: track.SetStartLineFlagwaverOffsetY(f()); break;
        case TrackOp::StartZ: track.SetStartLineFlagwaverOffsetZ(f()); break;
        case TrackOp::FinishX: track.SetFinishLineFlagwaverOffsetX(f()); break;
        case TrackOp::FinishY: track.SetFinishLineFlagwaverOffsetY(f()); break;
        case TrackOp::FinishZ: track.SetFinishLineFlagwaverOffsetZ(f()); break;
        case TrackOp::FlyingHeight: track.SetFlagWaverFlyingHeight(f()); break;
        case TrackOp::MovingWarpIn: track.SetMovingWarpInAllowed(word() != 0); break;
        case TrackOp::EnableSnow: track.m_bEnableSnow = word() != 0; break;
        case TrackOp::SeparateMultiplayer: track.m_bHasSeperateMultiplayerTrack = word() != 0; break;
        case TrackOp::NetworkId: track.m_uNetworkId = word(); break;
        case TrackOp::NumCheckpoints: track.m_uNumCheckpoints = word(); break;
        // The word is converted to signed to suit the field, and SM_TrackSetup_GetParam hands it
        // back as an int.
        case TrackOp::TimeTrialTime: track.m_iTimeTrialTime = static_cast<int32_t>(word()); break;
        }
        return;
    }
}

void SM_TrackSetup_SetParam(ScriptVM*, Args* args)
{
    if (TrackSetup* track = ArgTrack(args))
        SetTrackParam(*track, args);
}

void SM_TrackSetup_GetParam(ScriptVM*, Args* args)
{
    TrackSetup* track = ArgTrack(args);
    if (track == nullptr)
        return;
    // Only three parameters can be read back, though many more can be set. Any other hash leaves
    // the result untouched. The casts decide whether the script receives text or an integer.
    const uint32_t hash = Arg<uint32_t>(args, 1);
    if (hash == Hash("Name"))
        args->result = static_cast<const char*>(track->m_sTrackName);
    else if (hash == Hash("DisplayName"))
        args->result = static_cast<const char*>(track->m_sDisplayName);
    else if (hash == Hash("TimeTrialTime"))
        args->result = static_cast<int>(track->m_iTimeTrialTime);
}

// The sheet and column are recorded even when the table lacks them.
void SetupExcelTrackData(ScriptVM*, Args* args)
{
    TrackSetup* track = ArgTrack(args);
    if (track == nullptr)
        return;
    // Both hashes must be stored before the lookups, which read them back from the track.
    track->m_uTrackExcelSheetNameHash = Arg<uint32_t>(args, 1);
    track->m_uTrackExcelColumNameHash = Arg<uint32_t>(args, 2);
    const Worksheet* sheet = SetupManager::GetTrackParams().GetWorksheet(track->m_uTrackExcelSheetNameHash);
    const Column* column = sheet != nullptr ? sheet->GetColumnByName(track->m_uTrackExcelColumNameHash) : nullptr;
    if (column == nullptr)
        return;
    // Each cell is wrapped as an argument list, so SetTrackParam reads it just like a script call,
    // with the hash in argument 1 and the value in argument 2. Cells are applied in order, so of
    // two that name the same parameter the later one is applied last.
    for (uint32_t i = 0; i < column->num_values; ++i) {
        const CellArgs cellArgs(track, column->Cells()[i]);
        // A cell that gives no valid arguments is skipped, and the cells after it are still
        // applied.
        if (cellArgs.IsValid())
            SetTrackParam(*track, cellArgs.Get());
    }
}

// --- game setups ------------------------------------------------------------------

void SM_GameSetup_SetStaticValue(ScriptVM*, Args*) {}

// Works on the setup registered last, so the script passes no handle and the parameter starts at
// argument 0, where SM_GameSetup_SetParam starts at 1. The call must follow its setup's
// registration before another object is registered; if the last object is not a game setup,
// nothing is set.
void SM_GameSetup_LastReg_SetParam(ScriptVM*, Args* args)
{
    if (GameSetup* game = SetupManager::SafelyCastToGameSetup(SetupManager::GetLastRegisteredSetupObj()))
        game->SetParam(0, args);
}

void SM_GameSetup_SetParam(ScriptVM*, Args* args)
{
    if (GameSetup* game = ArgGame(args))
        game->SetParam(1, args);
}

void SM_GameSetup_GetParam(ScriptVM*, Args* args)
{
    // GetParam receives the whole list, handle included, and picks out its own arguments. Without
    // a game setup the result is not assigned.
    if (const GameSetup* game = ArgGame(args))
        args->result = game->GetParam(args);
}

void SM_GameSetup_GetRuleType(ScriptVM*, Args* args)
{
    if (const GameSetup* game = ArgGame(args))
        args->result = static_cast<unsigned int>(game->GetRuleType());
}

void SM_GameSetup_ShuffleSpecialRacers(ScriptVM*, Args* args)
{
    if (GameSetup* game = ArgGame(args))
        game->ShuffleSpecialRacers();
}

void SM_GameSetup_GetSpecialRacerAvailability(ScriptVM*, Args* args)
{
    // The bool becomes 1 or 0, so the script receives an integer.
    if (const GameSetup* game = ArgGame(args))
        args->result = game->bGetSpecialRacerAvailability(Arg<uint32_t>(args, 1)) ? 1 : 0;
}

void SM_SynchSpecialRacerDataToTournament(ScriptVM*, Args* args)
{
    if (GameSetup* game = ArgGame(args))
        game->SynchSpecialRacerDataToTournament();
}

void SM_GameSetup_ResetRacerAvailability(ScriptVM*, Args* args)
{
    if (GameSetup* game = ArgGame(args))
        game->ResetRacerAvailability();
}

void SM_RemoveSpecialAsDuplicate(ScriptVM*, Args* args)
{
    // The 1 skips the setup handle, as in SM_GameSetup_SetParam.
    if (GameSetup* game = ArgGame(args))
        game->RemoveSpecialAsDuplicate(1, args);
}

// --- racer table queries ----------------------------------------------------------

// The racer's column of the "Settings" worksheet: the first whose "HashName"
// text hashes to the racer's name hash.
const Column* RacerSettingsColumn(uint32_t racerHash)
{
    const Worksheet* sheet = SetupManager::GetRacerParams().GetWorksheet(Hash("Settings"));
    if (sheet == nullptr)
        return nullptr;
    // Every call walks the columns again and hashes each text on the way, so the cost grows with
    // the number of racers; nothing is cached between calls.
    for (uint32_t i = 0; i < sheet->num_columns; ++i) {
        const Column* column = sheet->Columns()[i].get();
        if (Hash(column->GetString("HashName", "")) == racerHash)
            return column;
    }
    return nullptr;
}

void SM_GetAIRacerIsUnlocked(ScriptVM*, Args* args)
{
    // Two cases look alike but differ: a racer whose column has no "AIUnlocked" value gives 0,
    // while a racer without a column leaves the result as it was.
    if (const Column* column = RacerSettingsColumn(Arg<uint32_t>(args, 0)))
        args->result = static_cast<unsigned int>(column->GetInt("AIUnlocked", 0));
}

void SM_GetRacerIsPlatformUnlocked(ScriptVM*, Args* args)
{
    const Column* column = RacerSettingsColumn(Arg<uint32_t>(args, 0));
    if (column == nullptr)
        return;
    // The empty default gives strstr a string to search when the column has no such entry, and the
    // answer is then 0.
    const char* platforms = column->GetString("PlatformUnlocked", "");
    // The conditional applies to both searches together, since || binds tighter than ?:. The match
    // is a case-sensitive substring, so "ABC,WII" gives 1 and "wii" gives 0.
    args->result = std::strstr(platforms, "WII") != nullptr || std::strstr(platforms, "ALL") != nullptr ? 1 : 0;
}

// The functions above are local to this file, so this table is their only way out: a native that
// is written but not listed here cannot be called by a script.
constexpr NativeBinding kTrackGameSetupNatives[] = {
    {"SM_GameSetup_ShuffleSpecialRacers", SM_GameSetup_ShuffleSpecialRacers},
    {"SetupExcelTrackData", SetupExcelTrackData},
    {"SM_TrackSetup_SetParam", SM_TrackSetup_SetParam},
    {"SM_TrackSetup_GetParam", SM_TrackSetup_GetParam},
    {"SM_GameSetup_SetStaticValue", SM_GameSetup_SetStaticValue},
    {"SM_GameSetup_LastReg_SetParam", SM_GameSetup_LastReg_SetParam},
    {"SM_GameSetup_SetParam", SM_GameSetup_SetParam},
    {"SM_GameSetup_GetParam", SM_GameSetup_GetParam},
    {"SM_GameSetup_GetRuleType", SM_GameSetup_GetRuleType},
    {"SM_GetAIRacerIsUnlocked", SM_GetAIRacerIsUnlocked},
    {"SM_GetRacerIsPlatformUnlocked", SM_GetRacerIsPlatformUnlocked},
    {"SM_GameSetup_GetSpecialRacerAvailability", SM_GameSetup_GetSpecialRacerAvailability},
    {"SM_SynchSpecialRacerDataToTournament", SM_SynchSpecialRacerDataToTournament},
    {"SM_GameSetup_ResetRacerAvailability", SM_GameSetup_ResetRacerAvailability},
    {"SM_RemoveSpecialAsDuplicate", SM_RemoveSpecialAsDuplicate},
};

} // namespace

// The one function here with external linkage; the natives are not registered until it has run.
void InstallTrackAndGameSetupNatives()
{
    InstallNativeFunctions(kTrackGameSetupNatives);
}

} // namespace VM
