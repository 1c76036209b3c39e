/*
 * Manages the in-memory profiles: resetting them, switching the current one, detecting changed
 * options and sending controller schemes to the input hooks. The options snapshot and the pad
 * schemes are static and so shared by every SaveData object, which is why only g_SaveData takes a
 * snapshot by itself. Changes that concern the current profile are followed by a call to the
 * online layer.
 */
#include "progress/SaveData.h"

#include <cstring>

#include "foundation/DebugTTY.h"
#include "progress/ProgressHooks.h"
#include "progress/ProgressOnlineHooks.h"
#include "progress/SaveGameManager.h"
#include "progress/achievements/AchievementManager.h"

SaveOptionsData SaveData::ms_LastSavedOptions;
int8_t SaveData::ms_yPadSchemes[kLicences] = {kNoPadScheme, kNoPadScheme, kNoPadScheme, kNoPadScheme};
int8_t SaveData::ms_yDesiredPadSchemes[kLicences] = {kNoPadScheme, kNoPadScheme, kNoPadScheme, kNoPadScheme};
bool g_fSavedOptionsInitialised = false;
// After the statics its constructor writes.
SaveData g_SaveData;

// The racer name hash is left as it was: a size of 0 is enough to mark a slot as having no ghost.
void GhostSaveData::Init()
{
    for (GhostSaveDataStruct& slot : m_GhostSaveData) {
        std::memset(slot.m_CompressedGhostClip, 0, sizeof slot.m_CompressedGhostClip);
        slot.m_uiCompressedSize = 0;
    }
}

SaveData::SaveData()
{
    Init();
}

void SaveData::TakeSnapshotIfGlobal()
{
    // Another SaveData object must not replace the snapshot that the game's own options are
    // compared with.
    if (this == &g_SaveData)
        SaveLoadOrInitDone();
}

void SaveData::Init()
{
    for (uint32_t i = 0; i < kLicences; ++i)
        m_OptionsData[i] = SaveOptionsData();
    // Set before the snapshot, which copies the options of the current profile.
    m_uCurrentLicence = 0;
    TakeSnapshotIfGlobal();
}

// The index is not checked here; callers pass 0 to 3.
void SaveData::ReInitLicence(uint32_t index)
{
    m_Licence[index].ReInit();
    m_OptionsData[index] = SaveOptionsData();
    m_GameProgressSaveData[index] = GameProgressSaveData();
}

void SaveData::MatchMissionRecordsToPyramid(std::vector<std::string>& lines)
{
    for (uint32_t i = 0; i < kLicences; ++i)
        m_Licence[i].MatchMissionRecordsToPyramid(("m_Licence[" + std::to_string(i) + "]").c_str(), lines);
}

void SaveData::ReInit(int32_t index)
{
    // The cast keeps the comparison signed. Against an unsigned count, -1 would become a huge
    // number and be refused instead of meaning every profile.
    if (index >= static_cast<int32_t>(kLicences)) {
        DebugTTYPrint(tty::kGame, "SaveData: no profile %d to re-initialise\n", static_cast<int>(index));
        return;
    }
    if (index < 0) {
        for (uint32_t i = 0; i < kLicences; ++i)
            ReInitLicence(i);
        m_GhostSaveData.Init();
    } else {
        ReInitLicence(static_cast<uint32_t>(index));
        // Judged after the reset: with profiles 0 and 2 in use, resetting 2 keeps the shared
        // ghosts, and resetting 0 next clears them.
        bool allBlank = true;
        for (const Licence& licence : m_Licence)
            allBlank = allBlank && licence.GetLicenceIsBlank();
        if (allBlank)
            m_GhostSaveData.Init();
    }
    TakeSnapshotIfGlobal();
    // A blank current profile gets a new online identity.
    if (this == &g_SaveData && (index < 0 || static_cast<uint32_t>(index) == m_uCurrentLicence))
        ProgressOnlineCurrentProfileChanged();
}

void SaveData::SetCurrentLicence(uint32_t index)
{
    if (index >= kLicences) {
        DebugTTYPrint(tty::kGame, "SaveData: no profile %u to make current\n", index);
        return;
    }
    // Stored first, so that the calls below already find the new profile.
    g_SaveData.m_uCurrentLicence = index;
    ProgressOnlineCurrentProfileChanged();
    g_achievementManager.ResetAchievements(0);
    if (SaveGameManager::s_pInstance != nullptr)
        SaveGameManager::s_pInstance->UpdateGameAfterLoad();
}

void SaveData::SaveLoadOrInitDone()
{
    ms_LastSavedOptions = m_OptionsData[m_uCurrentLicence];
    g_fSavedOptionsInitialised = true;
}

bool SaveData::HaveOptionsChanged() const
{
    return g_fSavedOptionsInitialised && m_OptionsData[m_uCurrentLicence].DiffersFrom(ms_LastSavedOptions);
}

void SaveData::ReprogramControllers(int padMode) const
{
    const ProgressHooks& hooks = GetProgressHooks();
    if (hooks.setPadMode != nullptr)
        hooks.setPadMode(static_cast<uint8_t>(padMode));
    struct Arguments {
        uint8_t mode;
        bool flagA, flagB;
    };
    // By stored scheme 0 to 3; any other value, unset included, is the last row.
    static constexpr Arguments kBySchemes[] = {
        {0, true, true}, {0, true, true}, {1, false, false}, {2, false, false}, {255, false, false},
    };
    for (int32_t controller = 0; controller < static_cast<int32_t>(kLicences); ++controller) {
        const int scheme = ms_yPadSchemes[controller];
        // Scheme 2 gives mode 1 without flags; -1 picks row 4 with mode 255.
        const Arguments& a = kBySchemes[scheme >= 0 && scheme <= 3 ? scheme : 4];
        if (hooks.setControllerPadMode != nullptr)
            hooks.setControllerPadMode(controller, a.mode, a.flagA, a.flagB);
    }
    // Last, once the controllers have their new modes.
    if (hooks.warnScriptsOfPadSchemeChange != nullptr)
        hooks.warnScriptsOfPadSchemeChange();
}

int SaveData::GetControllerConfig(uint32_t controller)
{
    if (controller >= kLicences)
        return 0;
    return ms_yPadSchemes[controller] < 0 ? 1 : ms_yPadSchemes[controller];
}
