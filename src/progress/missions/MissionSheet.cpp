/*
 * Looks up columns of the mission table by name hash, either the current mission's set-up hash
 * from the settings or one the caller passes. MissionColumn also demands that the set-up itself
 * can be found, while HasMission and HasCup go through SheetColumn, which needs only the table. No
 * result is kept here, so a changed setting counts from the next call.
 */
#include "progress/missions/MissionSheet.h"

#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"

namespace MissionSheet {

uint32_t SetupHash()
{
    const uint32_t key = Hash("GameSetup.SetupObjectHash");
    // A stored 0 reads the same as a missing setting: no mission.
    return g_GameSettings.Exists(key) ? g_GameSettings.Get(key).get<uint32_t>() : 0;
}

GameSetup* CurrentGameSetup()
{
    const uint32_t hash = SetupHash();
    return hash != 0 ? SetupManager::FindGameSetup(hash) : nullptr;
}

const Worksheet* FindWorksheet(const char* name)
{
    return SetupManager::GetMissionParams().GetWorksheet(name);
}

const Column* MissionColumn(const char* worksheet)
{
    const Worksheet* sheet = FindWorksheet(worksheet);
    if (sheet == nullptr || CurrentGameSetup() == nullptr)
        return nullptr;
    return sheet->GetColumnByName(SetupHash());
}

const char* SetupName(const Column& column)
{
    const char* name = column.GetString("MissionHash", nullptr);
    return name != nullptr && name[0] != '\0' ? name : nullptr;
}

namespace {

const Column* SheetColumn(const char* worksheet, uint32_t nameHash)
{
    const Worksheet* sheet = FindWorksheet(worksheet);
    return sheet != nullptr ? sheet->GetColumnByName(nameHash) : nullptr;
}

} // namespace

bool HasMission(uint32_t nameHash)
{
    const Column* column = SheetColumn("MissionParams", nameHash);
    return column != nullptr && SetupName(*column) != nullptr;
}

bool HasCup(uint32_t nameHash) { return SheetColumn("TournamentParams", nameHash) != nullptr; }

} // namespace MissionSheet
