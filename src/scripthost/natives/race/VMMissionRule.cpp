/*
 * Builds game set-ups and tournaments from the columns of the mission table and answers scripts
 * about the running mission. For set-up a column is walked cell by cell, and an accepted cell
 * becomes a VM value handed over as if a script had made the parameter call. During play the
 * natives go through the current Mission, the MissionHandler or a plugin of the mission; these may
 * be absent, so they are tested for null, and the result is then 0 or left unset. The table at the
 * end binds script names to functions, some of them instances of one template.
 */
#include "scripthost/natives/race/VMMissionRule.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "collision/body/CollidableBody.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "progress/missions/chase/AvoidTheEliminatorPlugin.h"
#include "progress/missions/battle/BattleArenaPlugin.h"
#include "progress/missions/race/BeatTheTimePlugin.h"
#include "progress/missions/chase/CatAndMousePlugin.h"
#include "progress/missions/race/GatesPlugin.h"
#include "progress/missions/skill/GrowingPainsPlugin.h"
#include "progress/missions/chase/KingOfTheHillPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHandler.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSheet.h"
#include "progress/missions/party/MusicalParkingPlugin.h"
#include "progress/missions/race/TimeGatesPlugin.h"
#include "race/MissionMessageType.h"
#include "race/manager/RaceManager.h"
#include "race/handler/TournamentData.h"
#include "race/handler/TournamentHandler.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/SetupManager.h"
#include "resources/WiiBackgroundRender.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/world/VMCollidableBody.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/natives/race/MissionListTokens.h"
#include "scripthost/natives/race/RaceNativeRacers.h"

namespace VM {

namespace {

// Keeps the screen alive while a long sheet is walked.
constexpr int kThrottledFrame = 4;
constexpr float kWeaponDamage = 13.0f;

// Rows the mission reads itself; registration does not copy them.
constexpr uint32_t kOwnRows[] = {
    Hash("Rule1"),         Hash("Rule2"),          Hash("Rule3"),      Hash("Rule4"),
    Hash("Rule5"),         Hash("Name"),           Hash("MissionHash"), Hash("GridLocation"),
    Hash("ReloadTime"),    Hash("DefaultWeapon"),  Hash("HitPenalty"), Hash("ShowWrongWay"),
    Hash("ReboundBullets"), Hash("DisableMiniBoost"),
};
// Rows that hold lists of names.
constexpr uint32_t kListRows[] = {Hash("LimitUserRacerTypes"), Hash("TrackSelectList"), Hash("SpecialExtraRacers"),
                                  Hash("MissionGadgets")};
// Kept apart from the mission's list rows because these are expanded without the gadget tokens.
constexpr uint32_t kTournamentListRows[] = {Hash("MissionNameArray"), Hash("OverrideRacerLimit"),
                                            Hash("OverrideTracks"), Hash("OverrideGrid")};

// A linear search; the array's size is deduced, so a table can gain rows without a change here.
template <size_t N>
bool Contains(const uint32_t (&hashes)[N], uint32_t hash)
{
    for (uint32_t h : hashes)
        if (h == hash)
            return true;
    return false;
}

// Parameter calls made for a sheet report as the native that walks it.
constexpr int32_t NativeIndex(const char* name)
{
    const NativeFunctionRow& row = kNativeFunctionRows[NativeFunctionRowNumber(name)];
    // Packs two numbers into one: group 2, position 5 gives 2 * 256 + 5 = 517. Positions have to
    // stay below 256 for the result to be unique.
    return row.group * 256 + row.position;
}
// Worked out at compile time from the native's name, so the index follows when its row in the
// function table moves.
constexpr int32_t kSetupMissionIndex = NativeIndex("MissionRule_SetupMission");
constexpr int32_t kSetupTournamentIndex = NativeIndex("TournamentHandler_SetupTournament");

// Hands one row to a game or tournament set-up as a parameter call of
// native `native` would: a placeholder, the row's name hash and the value.
template <typename Setup>
void SetParam(Setup& setup, int32_t native, uint32_t row, const VrnScriptVM::VMValue& value)
{
    // Types and values run in parallel. Slot 0 is typed null, which is why its value is left unset
    // below.
    const uint8_t types[3] = {SCVT_NULL, SCVT_UINT, static_cast<uint8_t>(value.m_type)};
    VrnScriptVM::VMStackElement values[3];
    values[1].valu = row;
    values[2] = value.m_data;
    setup_args::Args call;
    // Points at arrays on this stack frame, and the value itself belongs to the caller, so the
    // set-up must take over what it wants to keep before SetParam returns.
    call.index = native;
    call.pArgTypes = types;
    call.pArgValues = values;
    call.noArgs = 3;
    setup.SetParam(1, &call);
}

// The cell's value by its type; null for a type the set-ups do not take.
VrnScriptVM::VMValue CellValue(const ExcelData& table, const ExcelCellData& cell)
{
    // Starts as null, so a cell type that matches none of the four tests comes out null and the
    // callers skip it. A float cell keeps its bit pattern in an integer field: 0x3f800000 becomes
    // 1.0 and not a converted large number. A string cell holds an arena address that is turned
    // back into a pointer.
    VrnScriptVM::VMValue value;
    if (cell.type == table.Hash_Float)
        value = std::bit_cast<float>(cell.value);
    else if (cell.type == table.Hash_Int)
        value = static_cast<int>(cell.value);
    else if (cell.type == table.Hash_Uint)
        value = static_cast<unsigned int>(cell.value);
    else if (cell.type == table.Hash_String)
        value = VrnScriptVM::CreateRefString(static_cast<const char*>(FromArenaAddress(cell.value)));
    return value;
}

// A list row's value with its token expanded (the gadget tokens only with
// `gadgets`); null for "NONE" or a cell that is not text.
VrnScriptVM::VMValue ListValue(const ExcelData& table, const ExcelCellData& cell, bool gadgets)
{
    VrnScriptVM::VMValue value;
    // A number in a list row is dropped here, where CellValue would have passed it on.
    if (cell.type != table.Hash_String)
        return value;
    const char* text = static_cast<const char*>(FromArenaAddress(cell.value));
    if (std::strcmp(text, "NONE") == 0)
        return value;
    char list[MissionListTokens::kListSize];
    MissionListTokens::Expand(text, gadgets, list);
    // The value needs its own copy of the text, because the buffer ends with this call.
    value = VrnScriptVM::CreateRefString(list);
    return value;
}

// One mission column: its game set-up, its rules and its parameters.
void RegisterMission(const ExcelData& table, const Column& column)
{
    const char* name = MissionSheet::SetupName(column);
    if (name == nullptr) {
        // The column is skipped but the sheet goes on; the log shows at most 64 characters of its
        // name.
        DebugTTYPrint(tty::kGame, "Mission column \"%.64s\" names no set-up: not registered\n", column.name);
        return;
    }
    // Registered by name but found again by the column's hash, so the two must agree for the
    // parameters below to reach this set-up. When nothing is found the column is given up.
    SetupManager::RegisterGameSetup(name, "GameModes");
    GameSetup* game = SetupManager::FindGameSetup(column.hash_name);
    if (game == nullptr)
        return;
    // The same behaviour script for each set-up that gets this far, put in place before the
    // column's own rows are handed over.
    game->m_uBehaviourScriptNameHash = Hash("GameSetup_Behaviour");
    static constexpr const char* kRules[] = {"Rule1", "Rule2", "Rule3", "Rule4"};
    // Runs parallel to the rule names: the entry at index i belongs to the rule at index i, so the
    // two arrays must keep the same length and order.
    static constexpr uint32_t kBlindData[] = {Hash("BlindData1"), Hash("BlindData2"), Hash("BlindData3"),
                                              Hash("BlindData4")};
    for (size_t i = 0; i < std::size(kRules); ++i) {
        const char* rule = column.GetString(kRules[i], nullptr);
        // An unused slot is passed over without ending the loop, and its blind data with it. With
        // Rule1 and Rule3 filled, the set-up gets two rules, mapped to BlindData1 and BlindData3.
        if (rule == nullptr || std::strcmp(rule, "NONE") == 0)
            continue;
        // The sheet names the rule as text; the set-up takes the number of its score type.
        game->AddRuleParam(static_cast<uint32_t>(MissionHandler::iGetScoreTypeFromString(rule)));
        // Added in the same step as its rule, so that rules and mappings stay paired by order.
        game->AddBlindDataMappingParam(kBlindData[i]);
    }
    // A second walk over the same column, now for the rows that are plain parameters. A new row
    // that the mission reads by itself belongs in kOwnRows, or it will be passed on here as well.
    for (uint32_t i = 0; i < column.num_values; ++i) {
        const ExcelCellData& cell = column.Cells()[i];
        if (Contains(kOwnRows, cell.name))
            continue;
        const VrnScriptVM::VMValue value =
            Contains(kListRows, cell.name) ? ListValue(table, cell, true) : CellValue(table, cell);
        // Null means "NONE", a list row that is not text or a type the set-ups do not take; the
        // set-up then hears nothing of the row.
        if (value.m_type != SCVT_NULL)
            SetParam(*game, kSetupMissionIndex, cell.name, value);
    }
}

void MissionRule_SetupMission(ScriptVM*, Args*)
{
    // Without a Mission object or the sheet nothing is registered, and the script is not told.
    const Worksheet* sheet = MissionSheet::FindWorksheet("MissionParams");
    if (Mission::Get() == nullptr || sheet == nullptr)
        return;
    const ExcelData& table = SetupManager::GetMissionParams();
    for (uint32_t i = 0; i < sheet->num_columns; ++i) {
        // Called once per column before the work on it, so columns that turn out to be skipped
        // count too.
        WiiBackgroundRenderOp(kThrottledFrame);
        RegisterMission(table, *sheet->Columns()[i]);
    }
}

// One tournament per column of the cup sheet, named by the column.
void TournamentHandler_SetupTournament(ScriptVM*, Args*)
{
    // The sheet alone decides here; unlike the mission set-up, no Mission object is needed.
    const Worksheet* sheet = MissionSheet::FindWorksheet("TournamentParams");
    if (sheet == nullptr)
        return;
    const ExcelData& table = SetupManager::GetMissionParams();
    for (uint32_t i = 0; i < sheet->num_columns; ++i) {
        WiiBackgroundRenderOp(kThrottledFrame);
        const Column& column = *sheet->Columns()[i];
        TournamentData* tournament = TournamentHandler::CreateTournament(column.hash_name);
        for (uint32_t c = 0; c < column.num_values; ++c) {
            const ExcelCellData& cell = column.Cells()[c];
            // The tournament is already identified by the column's hash, so this row is not sent
            // as a parameter.
            if (cell.name == Hash("Name"))
                continue;
            // Gadget tokens are not expanded for cups; such a token in a list would go through as
            // ordinary text.
            const VrnScriptVM::VMValue value = Contains(kTournamentListRows, cell.name) ? ListValue(table, cell, false)
                                                                                         : CellValue(table, cell);
            if (value.m_type != SCVT_NULL)
                SetParam(*tournament, kSetupTournamentIndex, cell.name, value);
        }
    }
}

// One text per column of `worksheet`, row `row` ("" when missing); ["none"]
// without the worksheet.
void ColumnList(Args* args, const char* worksheet, const char* row)
{
    const Worksheet* sheet = MissionSheet::FindWorksheet(worksheet);
    // A missing sheet still gives one element, so the script has a list to read. A sheet without
    // columns asks for an array of 0 instead.
    const uint32_t count = sheet != nullptr ? sheet->num_columns : 1;
    VrnScriptVM::VMValue list;
    // If the array cannot be made, the result is left unset.
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&list, static_cast<int>(count)))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        VrnScriptVM::VMValue text;
        // Tests the same condition that chose the count, so the columns are not touched without a
        // sheet. A column lacking the row still fills its place, which keeps list positions equal
        // to column numbers.
        const char* name = sheet != nullptr ? sheet->Columns()[i]->GetString(row, "") : "none";
        text = VrnScriptVM::CreateRefString(name);
        VrnScriptVMArrayTypeHandler::Set(list, static_cast<int>(i), text);
    }
    args->result = list;
}

void MissionRule_GetMissionList(ScriptVM*, Args* args)
{
    if (Mission::Get() == nullptr) {
        ColumnList(args, "", "");
        return;
    }
    ColumnList(args, "MissionParams", "MissionHash");
}

void TournamentHandler_GetTournamentList(ScriptVM*, Args* args)
{
    // Lists the display names, while TournamentHandler_SetupTournament identifies a cup by its
    // column's hash; the two are matched by position.
    ColumnList(args, "TournamentParams", "TournamentDisplayName");
}

// Thresholds AAA first; a rule has room for seven, further ones are
// refused with a log line.
void MissionRule_SetRanks(ScriptVM*, Args* args)
{
    auto* rule = ArgHandle<MissionRule>(args, 0, gMissionRulePointerType);
    if (rule == nullptr)
        return;
    // Argument 0 is the rule's handle and the rest are thresholds: 9 arguments give 8 thresholds,
    // of which 7 are kept and the refusal of the last is logged.
    const int given = args->noArgs - 1;
    // The array size is cast to int because a negative count compared with an unsigned size would
    // look huge.
    const int kept = given < static_cast<int>(std::size(rule->m_pRankScoreArray))
                         ? given
                         : static_cast<int>(std::size(rule->m_pRankScoreArray));
    if (given > kept)
        DebugTTYPrint(tty::kScript, "MissionRule_SetRanks: %d thresholds given, the first %d kept\n", given, kept);
    // k counts arguments, so threshold k lands in slot k - 1. Slots beyond the last threshold
    // given keep their earlier values.
    for (int k = 1; k <= kept; ++k)
        rule->m_pRankScoreArray[k - 1] = Arg<int32_t>(args, k);
}

void MissionRule_GetObjectiveDisplayString(ScriptVM*, Args* args)
{
    args->result = 0;
    const Column* column = Mission::Get() != nullptr ? MissionSheet::MissionColumn("MissionParams") : nullptr;
    // The script gets a hash of the row's text, not the text itself. Without a mission or its
    // column the 0 set above stands.
    if (column != nullptr)
        args->result = static_cast<unsigned int>(Hash(column->GetString("ObjectiveDisplayString", "")));
}

void MissionHandler_SetMission(ScriptVM*, Args* args)
{
    const char* name = Arg<const char*>(args, 0);
    // A missing name is ignored just like a missing handler, and no result is set in either case.
    if (MissionHandler* handler = MissionHandler::Get(); handler != nullptr && name != nullptr)
        handler->SetupPreDefinedMission(name, static_cast<ScoreType_t>(Arg<int32_t>(args, 1)));
}

void MissionHandler_CreateRandomMission(ScriptVM*, Args* args)
{
    // The three int arguments are flags: 0 is false and any other number true.
    if (MissionHandler* handler = MissionHandler::Get())
        handler->CreateRandomMission(Arg<int32_t>(args, 0) != 0, Arg<int32_t>(args, 1) != 0,
                                     Arg<int32_t>(args, 2) != 0);
}

// Kept for the scripts that still call them; rules come from the set-up.
void DoNothing(ScriptVM*, Args*) {}

void MissionHandler_IsRuleActive(ScriptVM*, Args* args)
{
    const Mission* mission = Mission::Get();
    // Without a mission no rule counts as active.
    args->result = mission != nullptr && mission->bIsRuleInstalled(Arg<uint32_t>(args, 0)) ? 1 : 0;
}

void MissionHandler_DoesNeedToLoadNextMission(ScriptVM*, Args* args)
{
    const MissionHandler* handler = MissionHandler::Get();
    args->result = handler != nullptr && handler->GetNeedToLoadNextMission() ? 1 : 0;
}

void MissionHandler_ClearNeedToLoadNextMission(ScriptVM*, Args*)
{
    // Scripts can lower this flag but not raise it through this table, where the name of the
    // matching setter is bound to DoNothing.
    if (MissionHandler* handler = MissionHandler::Get())
        handler->SetNeedToLoadNextMission(false, 0, 0);
}

void MissionHandler_GetNextMission(ScriptVM*, Args* args)
{
    // A missing handler leaves the result untouched here, whereas
    // MissionHandler_DoesNeedToLoadNextMission answers 0.
    if (const MissionHandler* handler = MissionHandler::Get())
        args->result = static_cast<unsigned int>(handler->GetNextMission());
}

void MissionHandler_SetMissionBestThisSession(ScriptVM*, Args* args)
{
    // Passed on without a comparison with the earlier best in this native.
    if (MissionHandler* handler = MissionHandler::Get())
        handler->SetBestResultThisSession(Arg<uint32_t>(args, 0));
}

void MissionHandler_GetMissionBestThisSession(ScriptVM*, Args* args)
{
    if (const MissionHandler* handler = MissionHandler::Get())
        args->result = static_cast<unsigned int>(handler->GetBestResultThisSession());
}

// Gives 0 without a mission, which spares callers the null test but makes that case look the same
// as a score type of 0.
uint32_t ScoreType()
{
    const Mission* mission = Mission::Get();
    return mission != nullptr ? mission->lpGetScoreType() : 0;
}

void MissionRule_GetScoreType(ScriptVM*, Args* args) { args->result = static_cast<int>(ScoreType()); }

void MissionRule_IsHudElementRequired(ScriptVM*, Args* args)
{
    const Mission* mission = Mission::Get();
    args->result = mission != nullptr && mission->IsHudElementRequired(Arg<uint32_t>(args, 0)) ? 1 : 0;
}

void MissionRule_IsMultiPlayerArenaGame(ScriptVM*, Args* args)
{
    // Decided from the score type alone; the number of players is not looked at here.
    const uint32_t type = ScoreType();
    args->result = type == kScoreType_Grab || type == kScoreType_CaptureTheFlag || type == kScoreType_KingOfTheHill ||
                           type == kScoreType_BattleArena
                       ? 1
                       : 0;
}

void bIsZombieHitMission(ScriptVM*, Args* args)
{
    const RaceManager* manager = Race();
    // Decided by the track's name, compared exactly and with case; neither the mission nor its
    // rules are asked.
    args->result = manager != nullptr && std::strcmp(manager->GetTrackName(), "grvm_arena") == 0 ? 1 : 0;
}

// A weapon's hit carries its damage; a tag carries none.
constexpr float DamageOf(MissionMessageType type) { return type == RacerToWeaponCollision ? kWeaponDamage : 0.0f; }

// A collision between two bodies for the mission's rules. Only handles of
// a body kind are taken as bodies; the pair goes only when both bodies
// come from a set-up, else the message carries none.
template <MissionMessageType Type>
void PostCollision(ScriptVM*, Args* args)
{
    Mission* mission = Mission::Get();
    if (mission == nullptr)
        return;
    CollidableBody* a = ArgBody(args, 0);
    CollidableBody* b = ArgBody(args, 1);
    // One flag governs both pointers, so a message carries two bodies or none. It is posted in
    // both cases.
    const bool bodies = a != nullptr && b != nullptr && a->m_pSetupObject != nullptr && b->m_pSetupObject != nullptr;
    MissionMessage message{Type, bodies ? a : nullptr, bodies ? b : nullptr, DamageOf(Type)};
    // The message lives on this stack frame, so its receivers must not keep the pointer after the
    // call.
    mission->bPostMissionMsg(&message);
}

// The mission's plugin of `Type`; null without the mission or the plugin.
template <class Plugin, MissionPlugin_Type Type>
const Plugin* PluginOf()
{
    const Mission* mission = Mission::Get();
    // The compiler cannot check that Plugin is the class stored under Type. A wrong pair would
    // still build and then read the object as another class, so keep the two matched wherever this
    // is used.
    return mission != nullptr ? static_cast<const Plugin*>(mission->lpGetPlugin(Type)) : nullptr;
}

// A plugin's answer as the script reads it: an enumeration as an int.
template <class Answer>
auto AsResult(Answer answer)
{
    // The two branches return different types, which works because if constexpr discards the one
    // not taken. A float scale therefore stays a float.
    if constexpr (std::is_enum_v<Answer>)
        return static_cast<int>(answer);
    else
        return answer;
}

// A racer's role, state or the like from the plugin of `Type`, for the
// racer in the slot of argument 0; null without the plugin.
template <class Plugin, MissionPlugin_Type Type, auto Query>
void PluginRacerQuery(ScriptVM*, Args* args)
{
    // Query is a member function fixed at compile time, so each instance is a plain function that
    // fits the table. RacerById gives null for an id without a racer and that null is passed on,
    // so a query bound here has to accept it.
    if (const Plugin* plugin = PluginOf<Plugin, Type>())
        args->result = AsResult((plugin->*Query)(RacerById(Arg<uint32_t>(args, 0))));
}

// The battle arena's last knock-out line, as a copy (a script may keep it
// past the mission's plugin); null outside a battle arena.
void MissionRule_GetBattleStatus(ScriptVM*, Args* args)
{
    if (const auto* plugin = PluginOf<BattleArenaPlugin, eBattleArena_Plugin>())
        args->result = VrnScriptVM::CreateRefString(plugin->GetStatus());
}

void MissionRule_GetMPMusicState(ScriptVM*, Args* args)
{
    // The music state belongs to the mission as a whole, so no racer argument is read.
    if (const auto* plugin = PluginOf<MusicalParkingPlugin, eMusicalParking_Plugin>())
        args->result = static_cast<int>(plugin->GetMusicState());
}

void MissionRule_GetGrowingPainsTargetSize(ScriptVM*, Args* args)
{
    // One target serves the whole mission, while the current size is asked per racer through
    // PluginRacerQuery.
    if (const auto* plugin = PluginOf<GrowingPainsPlugin, eGrowingPains_Plugin>())
        args->result = plugin->m_ftFinishScale;
}

// The seconds left of the countdown of racer arg 0: the eliminator's,
// else beat the time's, else the time gates'; int 0 without any.
void MissionRule_GetCountdownTimer(ScriptVM*, Args* args)
{
    args->result = 0;
    const Mission* mission = Mission::Get();
    if (mission == nullptr)
        return;
    // Handed on as a plain number, not looked up through RacerById as in the plugin queries, so
    // the plugin itself has to deal with one out of range.
    const int racer = Arg<int32_t>(args, 0);
    // The order matters when a mission has more than one of these plugins: the first one found
    // answers and the others are not asked.
    if (const auto* eliminator =
            static_cast<const AvoidTheEliminatorPlugin*>(mission->lpGetPlugin(eAvoidTheEliminator_Plugin)))
        args->result = eliminator->GetCountdownTimer(racer);
    else if (const auto* beat = static_cast<const BeatTheTimePlugin*>(mission->lpGetPlugin(eBeatTheTime_Plugin)))
        args->result = beat->GetCountdownTimer(racer);
    else if (const auto* gates = static_cast<const TimeGatesPlugin*>(mission->lpGetPlugin(eTimeGates_Plugin)))
        args->result = gates->GetCountdownTimer(racer);
}

// The collision and per-racer templates are instantiated right here, so another message type or
// racer query needs a row and no new function. The names bound to DoNothing still resolve for
// scripts that call them.
constexpr NativeBinding kMissionRuleNatives[] = {
    {"MissionRule_SetRanks", MissionRule_SetRanks},
    {"MissionRule_GetObjectiveDisplayString", MissionRule_GetObjectiveDisplayString},
    {"MissionHandler_SetMission", MissionHandler_SetMission},
    {"MissionHandler_CreateRandomMission", MissionHandler_CreateRandomMission},
    {"MissionHandler_AddRuleToMission", DoNothing},
    {"MissionRule_SetupMission", MissionRule_SetupMission},
    {"TournamentHandler_SetupTournament", TournamentHandler_SetupTournament},
    {"MissionHandler_PostTagMessage", PostCollision<RacerToRacerCollision>},
    {"MissionHandler_PostWeaponDamageMessage", PostCollision<RacerToWeaponCollision>},
    {"MissionHandler_IsRuleActive", MissionHandler_IsRuleActive},
    {"MissionHandler_DoesNeedToLoadNextMission", MissionHandler_DoesNeedToLoadNextMission},
    {"MissionHandler_ClearNeedToLoadNextMission", MissionHandler_ClearNeedToLoadNextMission},
    {"MissionHandler_SetNeedToLoadNextMission", DoNothing},
    {"MissionHandler_GetNextMission", MissionHandler_GetNextMission},
    {"MissionHandler_SetMissionBestThisSession", MissionHandler_SetMissionBestThisSession},
    {"MissionHandler_GetMissionBestThisSession", MissionHandler_GetMissionBestThisSession},
    {"MissionRule_GetMissionList", MissionRule_GetMissionList},
    {"MissionRule_GetScoreType", MissionRule_GetScoreType},
    {"TournamentHandler_GetTournamentList", TournamentHandler_GetTournamentList},
    {"MissionRule_IsHudElementRequired", MissionRule_IsHudElementRequired},
    {"MissionRule_IsMultiPlayerArenaGame", MissionRule_IsMultiPlayerArenaGame},
    {"bIsZombieHitMission", bIsZombieHitMission},
    {"MissionRule_GetCMRacerType",
     PluginRacerQuery<CatAndMousePlugin, eCatAndMouse_Plugin, &CatAndMousePlugin::GetRacerType>},
    {"MissionRule_GetGrowingPainsTargetSize", MissionRule_GetGrowingPainsTargetSize},
    {"MissionRule_GetGrowingPainsCurrentSize",
     PluginRacerQuery<GrowingPainsPlugin, eGrowingPains_Plugin, &GrowingPainsPlugin::GetCurrentScale>},
    {"MissionRule_GetMPRacerState",
     PluginRacerQuery<MusicalParkingPlugin, eMusicalParking_Plugin, &MusicalParkingPlugin::GetRacerState>},
    {"MissionRule_GetMPMusicState", MissionRule_GetMPMusicState},
    {"MissionRule_GetNumberOfGatesHit", PluginRacerQuery<GatesPlugin, eGates_Plugin, &GatesPlugin::GetGatesPassed>},
    {"MissionRule_GetCountdownTimer", MissionRule_GetCountdownTimer},
    {"MissionRule_GetKOTHRacerState",
     PluginRacerQuery<KingOfTheHillPlugin, eKingOfTheHill_Plugin, &KingOfTheHillPlugin::GetRacerState>},
    {"MissionRule_GetBattleStatus", MissionRule_GetBattleStatus},
};

} // namespace

} // namespace VM

void InstallMissionRuleNatives() { InstallNativeFunctions(VM::kMissionRuleNatives); }
