// The item groups the track's editor data gives a mission: every race
// places its mission's, plain races their default groups.
#include "progress/missions/Mission.h"

#include <cstdio>

#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "items/manager/ItemManager.h"
#include "progress/SaveData.h"
#include "progress/missions/MissionSheet.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "resources/formats/ExcelData.h"

namespace {

// Place nothing, and stand for the default groups.
constexpr uint32_t kNoGroup = Hash("NONE");
constexpr uint32_t kDefaultGroups = Hash("DEFAULT_GROUPS");

// The default groups, in placing order, with what each needs switched on.
enum class Needs : uint8_t { Always, FewHumans, Gimmicks, Items };
struct DefaultGroup {
    const char* name;
    Needs needs;
};
constexpr DefaultGroup kDefaults[] = {
    {"l_Zippers", Needs::Always},         {"l_Hazards", Needs::Always},  {"l_Cameos", Needs::FewHumans},
    {"l_MovingHazards", Needs::Gimmicks}, {"l_Baddies", Needs::Gimmicks}, {"l_BaddiesPlus", Needs::Gimmicks},
    {"l_Gadgets", Needs::Items},          {"l_Jackpot", Needs::Always},  {"l_Targets", Needs::Always},
    {"UNKNOWN", Needs::Always},
};

} // namespace

void Mission::ReadItemGroups()
{
    if (MissionSheet::FindWorksheet("MissionParams") == nullptr)
        return;
    const Column* column = MissionSheet::MissionColumn("TSOData");
    if (MissionSheet::FindWorksheet("TSOData") == nullptr)
        column = MissionSheet::MissionColumn("MissionParams");
    if (column == nullptr)
        return;
    for (uint32_t k = 0; k < kNumTSOGroups; ++k) {
        char row[16];
        std::snprintf(row, sizeof row, "TSOGroup%u", static_cast<unsigned>(k + 1));
        const char* name = column->GetString(row, "");
        m_hTSOMissionData[k] = Hash(name);
        m_szTSONames[k] = name;
    }
    PlaceItemGroups();
    // Placed here only: on a restart the reset, which runs first, still
    // holds the race's groups and would place each a second time.
    for (uint32_t g = 0; g < m_uNumItemGroups; ++g)
        ItemManager::AddAllLocatorItems(m_ItemGroups[g].hash, false);
}

void Mission::PlaceItemGroups()
{
    m_uNumItemGroups = 0;
    for (uint32_t k = 0; k < kNumTSOGroups; ++k) {
        const uint32_t hash = m_hTSOMissionData[k];
        if (hash == kNoGroup)
            continue;
        if (hash != kDefaultGroups) {
            AddItemGroup(hash, m_szTSONames[k]);
            continue;
        }
        bool items = true;
        bool gimmicks = true;
        const uint32_t gameType = RaceHandler::GetGameType();
        if (gameType == kGameType_NetworkRace) {
            // The match's own option; the profile has no say online.
            items = g_GameSettings.Get(Hash("GameSetup.Items")).get<int>() != 0;
        } else if (gameType == kGameType_Race && !bIsRuleInstalled(kScoreType_Tutorial)) {
            const uint32_t licence = g_SaveData.m_uCurrentLicence < SaveData::kLicences ? g_SaveData.m_uCurrentLicence : 0;
            const SaveRuleData& options = g_SaveData.m_OptionsData[licence].m_RuleData;
            items = options.m_eItemTypes != eIT_Off;
            gimmicks = options.m_bGimmicksEnabled;
        }
        const RaceManager* race = RaceManager::s_pInstance;
        const bool fewHumans = race == nullptr || race->GetNumHumanRacers() < 2;
        for (const DefaultGroup& group : kDefaults) {
            const bool wanted = group.needs == Needs::Always || (group.needs == Needs::FewHumans && fewHumans) ||
                                (group.needs == Needs::Gimmicks && gimmicks) || (group.needs == Needs::Items && items);
            if (wanted)
                AddItemGroup(Hash(group.name), group.name);
        }
    }
}

void Mission::AddItemGroup(uint32_t hash, const char* name)
{
    if (m_uNumItemGroups < kMaxItemGroups)
        m_ItemGroups[m_uNumItemGroups++] = {hash, name};
}
