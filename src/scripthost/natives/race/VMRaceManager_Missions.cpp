#include "scripthost/natives/race/VMRaceManager_Missions.h"

#include <cctype>

#include "foundation/VornHash.h"
#include "progress/MissionPyramid.h"
#include "progress/missions/battle/BossBattlePlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionPluginType.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/RivalManager.h"
#include "racer/Racer.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/natives/race/RaceNativeRacers.h"

namespace VM {

namespace {

using VMValue = VrnScriptVM::VMValue;

// A counted copy of `text`; "" for none.
VrnScriptVM::VMRefString* Text(const char* text) { return VrnScriptVM::CreateRefString(text != nullptr ? text : ""); }

// A block's fields for the menus: display name, mission name, mission
// hash, stars to unlock, best score, stars.
void SetResultBlock(Args* args, const PyramidBlock& block)
{
    VMValue info;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&info, 6))
        return;
    SetElement(info, 0, Text(block.szDisplayName));
    SetElement(info, 1, Text(block.szMissionName));
    SetElement(info, 2, static_cast<unsigned int>(block.uMissionHash));
    SetElement(info, 3, static_cast<unsigned int>(block.uStarsToUnlock));
    SetElement(info, 4, static_cast<unsigned int>(block.uBestScore));
    SetElement(info, 5, static_cast<unsigned int>(block.uNumStars));
    args->result = info;
}

// The block of argument 1, or the current mission's past the pyramid.
void RM_GetMissionInfo(ScriptVM*, Args* args)
{
    const PyramidBlock* block = MissionPyramid::GetMission(Arg<uint32_t>(args, 1));
    if (block == nullptr)
        block = MissionPyramid::GetCurrentMission();
    if (block != nullptr)
        SetResultBlock(args, *block);
}

// A block's mission hash; int 0 without the block.
void SetResultHash(Args* args, const PyramidBlock* block)
{
    if (block != nullptr)
        args->result = static_cast<unsigned int>(block->uMissionHash);
    else
        args->result = 0;
}

void RM_GetCachedMissionHash(ScriptVM*, Args* args) { SetResultHash(args, MissionPyramid::GetCachedMission()); }
void RM_GetCurrentMissionHash(ScriptVM*, Args* args) { SetResultHash(args, MissionPyramid::GetCurrentMission()); }
void RM_EndCurrentPyramidMission(ScriptVM*, Args*) { MissionPyramid::EndCurrentPyramidMission(); }
void RM_ClearCachedMission(ScriptVM*, Args*) { MissionPyramid::SetCachedMission(nullptr); }

void RM_GetNumMissionsInPyramid(ScriptVM*, Args* args)
{
    args->result = static_cast<unsigned int>(MissionPyramid::GetNumBlocks());
}

void Pyramid_SetCurrentMission(ScriptVM*, Args* args) { MissionPyramid::SetCurrentMission(Arg<uint32_t>(args, 1)); }

void Pyramid_SetCurrentMissionByHash(ScriptVM*, Args* args)
{
    MissionPyramid::SetCurrentMissionByHash(Arg<uint32_t>(args, 0));
}

void Pyramid_GetCurrentMissionIndexFromHash(ScriptVM*, Args* args)
{
    args->result = static_cast<unsigned int>(MissionPyramid::GetMissionIndexByHash(Arg<uint32_t>(args, 0)));
}

// The rival of racer 0's set-up, found by its lower-cased name.
void SM_GameSetup_GetRival(ScriptVM*, Args* args)
{
    const Racer* racer = RacerById(0);
    const RacerSetup* setup = racer != nullptr ? racer->GetRacerSetup() : nullptr;
    if (setup == nullptr) {
        args->result = 0u;
        return;
    }
    char name[RacerSetup::kNameLength] = {};
    for (size_t i = 0; i + 1 < sizeof name && setup->m_sName[i] != '\0'; ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(setup->m_sName[i])));
    args->result = static_cast<unsigned int>(RivalManager::hGetRival(Hash(name)));
}

// The index of the racer whose set-up is racer X's rival, never X itself;
// -1 when there is none or X is not in the race.
void SM_GameSetup_GetMyRivalsRacerId(ScriptVM*, Args* args)
{
    args->result = -1;
    const uint32_t self = Arg<uint32_t>(args, 0);
    const RaceManager* manager = Race();
    if (manager == nullptr || RacerById(self) == nullptr)
        return;
    const uint32_t rival = RivalManager::hGetRivalForRacerId(self);
    for (uint32_t id = 0; id < manager->GetNumActiveRacers(); ++id) {
        const Racer* racer = id != self ? RacerById(id) : nullptr;
        const RacerSetup* setup = racer != nullptr ? racer->GetRacerSetup() : nullptr;
        if (setup != nullptr && setup->m_uUniqueObjectNameHash == rival) {
            args->result = static_cast<unsigned int>(id);
            return;
        }
    }
}

// Whether the second racer's set-up is the first one's rival; a racer
// without a set-up counts as hash 0.
void RM_AreRacerIDsRivals(ScriptVM*, Args* args)
{
    const auto setupHash = [args](int i) {
        const Racer* racer = RacerById(Arg<uint32_t>(args, i));
        const RacerSetup* setup = racer != nullptr ? racer->GetRacerSetup() : nullptr;
        return setup != nullptr ? setup->m_uUniqueObjectNameHash : 0u;
    };
    args->result = RivalManager::hGetRival(setupHash(0)) == setupHash(1) ? 1 : 0;
}

// The text of row `row` of every column of the sheets in order; the result
// is left unset when they have no columns.
void ListColumns(Args* args, const ExcelData& table, std::initializer_list<const char*> sheets, const char* row)
{
    int total = 0;
    for (const char* name : sheets)
        if (const Worksheet* sheet = table.GetWorksheet(name))
            total += static_cast<int>(sheet->num_columns);
    VMValue list;
    if (total == 0 || !VrnScriptVMArrayTypeHandler::CreateArray(&list, total))
        return;
    int index = 0;
    for (const char* name : sheets)
        if (const Worksheet* sheet = table.GetWorksheet(name))
            for (uint32_t i = 0; i < sheet->num_columns; ++i)
                SetElement(list, static_cast<uint32_t>(index++), Text(sheet->Columns()[i]->GetString(row, nullptr)));
    args->result = list;
}

void SM_GetTrackList(ScriptVM*, Args* args)
{
    ListColumns(args, SetupManager::GetTrackParams(), {"Easy", "Medium", "Hard", "Arenas"}, "Name");
}

void SM_GetRacerList(ScriptVM*, Args* args)
{
    ListColumns(args, SetupManager::GetRacerParams(), {"Settings"}, "HashName");
}

// The boss fight of the race's mission; null unless the mission is a boss
// battle with its plugin.
BossBattlePlugin* BossFight()
{
    Mission* mission = Mission::Get();
    if (mission == nullptr || mission->lpGetScoreType() != kScoreType_BossBattle)
        return nullptr;
    return static_cast<BossBattlePlugin*>(mission->lpGetPlugin(eBossBattlePlugin_Plugin));
}

// The boss's health now and at the fight's start; int 0 outside a boss fight.
void MissionRule_GetMechaRoboHealth(ScriptVM*, Args* args)
{
    args->result = 0;
    if (BossBattlePlugin* boss = BossFight())
        args->result = boss->fGetBossHealth();
}

void MissionRule_GetMechaRoboInitialHealth(ScriptVM*, Args* args)
{
    args->result = 0;
    if (const BossBattlePlugin* boss = BossFight())
        args->result = boss->fInitialHealth;
}

constexpr NativeBinding kRaceMissionNatives[] = {
    {"SM_GameSetup_GetRival", SM_GameSetup_GetRival},
    {"RM_GetMissionInfo", RM_GetMissionInfo},
    {"RM_GetCachedMissionHash", RM_GetCachedMissionHash},
    {"RM_EndCurrentPyramidMission", RM_EndCurrentPyramidMission},
    {"RM_GetCurrentMissionHash", RM_GetCurrentMissionHash},
    {"RM_GetMissionInfoFromMissionLine", RM_GetMissionInfo},
    {"RM_ClearCachedMission", RM_ClearCachedMission},
    {"RM_GetNumMissionsInPyramid", RM_GetNumMissionsInPyramid},
    {"Pyramid_SetCurrentMission", Pyramid_SetCurrentMission},
    {"Pyramid_SetCurrentMissionByHash", Pyramid_SetCurrentMissionByHash},
    {"Pyramid_GetCurrentMissionIndexFromHash", Pyramid_GetCurrentMissionIndexFromHash},
    {"SM_GameSetup_GetMyRivalsRacerId", SM_GameSetup_GetMyRivalsRacerId},
    {"RM_AreRacerIDsRivals", RM_AreRacerIDsRivals},
    {"SM_GetTrackList", SM_GetTrackList},
    {"SM_GetRacerList", SM_GetRacerList},
    {"MissionRule_GetMechaRoboHealth", MissionRule_GetMechaRoboHealth},
    {"MissionRule_GetMechaRoboInitialHealth", MissionRule_GetMechaRoboInitialHealth},
};

} // namespace

} // namespace VM

void InstallRaceMissionNatives() { InstallNativeFunctions(VM::kRaceMissionNatives); }
