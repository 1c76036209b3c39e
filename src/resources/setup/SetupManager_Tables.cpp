// The tuning tables of the start-up load.
#include <cstdint>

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

struct TuningTable {
    const char* file; // one backslash, as on the disc
    ExcelData* data;
    FollowUp followUp;
    void (*SetupManager::StartupHooks::*hook)(ExcelData&) = nullptr;
};

// In the order the start-up queues them.
const TuningTable kTables[] = {
    {SetupManager::kRacerParamsFile, &SetupManager::GetRacerParams(), FollowUp::Keep},
    {"Resource\\TrackParams.dat", &SetupManager::GetTrackParams(), FollowUp::Keep},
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
    {"Resource\\MiscParams.dat", &SetupManager::GetMiscParams(), FollowUp::Keep},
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
    if (!data.FixupData(why, sizeof why)) {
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
