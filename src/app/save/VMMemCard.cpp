#include "app/save/VMMemCard.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/errors/WiiReset.h"
#include "app/errors/WiiScreenErrors.h"
#include "app/save/SaveFileHeader.h"
#include "app/save/SaveGameFileSystem.h"
#include "foundation/DebugTTY.h"
#include "online/NetManager.h"
#include "online/profile/ProfileAchievements.h"
#include "online/wfc/Usr.h"
#include "online/wfc/Wfc.h"
#include "platform/dwc/DWC.h"
#include "platform/os/HostArena.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"
#include "progress/SaveGameManager.h"
#include "resources/loading/ResourceManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptVM.h"

bool g_fAutoLoadFlag = true;

namespace VM {

namespace {

using Common = SaveGameFileSystemCommon;

constexpr uint32_t kSuccess = Hash("SUCCESS");
constexpr uint32_t kWait = Hash("WAIT");
constexpr uint32_t kCopySlice = 0x40000; // bytes copied or summed per call of the image copy

bool s_bInitialised = false;
uint32_t s_uSaidFailure = 0; // the failure said last, not said again before a command succeeds
SaveImageRebuild s_copy; // the image copy's steps, restarted by each first call

SaveGameFileSystem& MemCard() { return g_KoMemCard; }

// Fixed answers, and the natives whose effect is empty on this console: the
// scripts draw their own message boxes, so the dialog opens, runs and
// closes at once with option 0.
template <int value>
void IntResult(ScriptVM*, Args* args)
{
    args->result = value;
}
template <unsigned value>
void UintResult(ScriptVM*, Args* args)
{
    args->result = value;
}
void DoesNothing(ScriptVM*, Args*) {}

// A save is about to be written: the online layer hears of it, and the
// current profile's online user data, written with it, counts as saved.
void OnlineDataAboutToBeSaved()
{
    wfcAboutToWriteSaveData();
    if (DWCUserData* userData = usrGetDwcUserdata(); userData != nullptr)
        DWC_ClearDirtyFlag(userData);
}

template <bool Common::*flag>
void ReadFlag(ScriptVM*, Args* args)
{
    args->result = MemCard().*flag ? 1 : 0;
}
template <bool Common::*flag, bool value>
void SetFlag(ScriptVM*, Args* args)
{
    MemCard().*flag = value;
    args->result = 0;
}

// The package's address, as ResourceManager_GetResource gave it, is
// accepted only when it is the data of a loaded script package; the
// package registered its scripts as it loaded.
void KoMemcard_Initialise(ScriptVM*, Args* args)
{
    args->result = 0u;
    if (s_bInitialised)
        return;
    s_bInitialised = true;
    const uint32_t address = Arg<uint32_t>(args, 0);
    const char* file = nullptr;
    if (address != 0 && ResourceManager::s_pResourceManager != nullptr) {
        ResourceManager::s_pResourceManager->ForEachRecord([&](const ResourceManager::ResDataBase& record) {
            if (record.m_eType == Res_ScriptFile && record.m_eLoadState == ResourceManager::LoadState_Loaded &&
                ToArenaAddress(record.m_resource.p_binary) == address)
                file = record.m_pFileName;
        });
    }
    MemCard().Initialise("KoMemcardScripts", file);
    OnlineDataAboutToBeSaved();
}

void KoMemcard_Update(ScriptVM*, Args* args)
{
    MemCard().Update();
    args->result = 0u;
}

// The latent part of the auto-load and auto-save natives: the save system
// steps once per call while either script runs.
void StepWhileBusy(ScriptVM* vm)
{
    MemCard().Update();
    if (MemCard().IsBusy())
        CallAgainNextTick(vm);
}

void KoMemcard_StartAutoLoad(ScriptVM* vm, Args* args)
{
    args->result = 0u;
    if (!args->firstTime)
        StepWhileBusy(vm);
    else if (MemCard().StartAutoLoad(&g_SaveData, kSaveImageSize))
        CallAgainNextTick(vm);
}

void KoMemcard_StartAutoSave(ScriptVM* vm, Args* args)
{
    args->result = 0u;
    if (!args->firstTime)
        StepWhileBusy(vm);
    else if (MemCard().m_bAutosaveEnabled && MemCard().StartAutoSave(&g_SaveData, kSaveImageSize, true))
        CallAgainNextTick(vm);
}

void KoMemcard_IsBusy(ScriptVM*, Args* args) { args->result = MemCard().IsBusy() ? 1 : 0; }

void Memcard_SetCmd(ScriptVM*, Args* args)
{
    MemCard().SetCmd(Arg<uint32_t>(args, 0));
    args->result = 0;
}

// The running command's outcome: "SUCCESS", the failure's code, or 0 while it runs.
uint32_t CommandResult()
{
    const uint32_t status = MemCard().m_uSystemStatus;
    if (status == Common::kStatusIdle)
        return kSuccess;
    return status >= 0xF0 ? MemCard().m_uLastError : 0;
}

// The current profile's achievements are those the storage holds: only new
// ones are announced and recorded from here on.
void AchievementsOfSaveKnown()
{
    if (ProfileAchievements* achievements = g_NetManager.GetProfileAchievements(0))
        achievements->SaveGameLoaded();
}

void Memcard_RunCmd(ScriptVM* vm, Args* args)
{
    args->result = 0u;
    const uint32_t command = Arg<uint32_t>(args, 0);
    if (args->firstTime) {
        MemCard().SetCmd(command);
        CallAgainNextTick(vm);
        return;
    }
    const uint32_t result = CommandResult();
    if (result == 0) {
        CallAgainNextTick(vm);
        return;
    }
    if (result == kSuccess) {
        s_uSaidFailure = 0;
        DebugTTYPrint(tty::kScript, "Memcard op ok\n");
        // A save created from the game's own data holds the same record:
        // awards of this first session are kept from now on, not lost
        // waiting for a load that never comes.
        if (command == MC_CMD_CREATE_FILE)
            AchievementsOfSaveKnown();
    } else if (result == ERROR_NO_SAVE_FILES || (result == ERROR_STORAGE && MemCard().FailedForAMissingFile())) {
        // A storage that holds no save yet (the first start) is no failure:
        // the scripts go on to make the save.
        DebugTTYPrint(tty::kScript, "Memcard op: %s (%08x)\n",
                      result == ERROR_NO_SAVE_FILES ? SaveResultWords(result) : "a save file is missing", result);
    } else {
        DebugTTYPrint(tty::kScript, "Memcard op error: %s (%08x)\n", SaveResultWords(result), result);
        // Standard error says every failure: the scripts' message box is
        // not shown in an automatic run, nor for a storage that cannot be
        // reached at all. A failure that the next command meets again (a
        // load, then the check of what is stored) is one failure.
        if (result != s_uSaidFailure)
            std::fprintf(stderr, "kart: save: %s%s\n", SaveCommandOutcome(command), SaveResultWords(result));
        s_uSaidFailure = result;
    }
    args->result = result;
}

void Memcard_Wait(ScriptVM* vm, Args* args)
{
    const uint32_t result = CommandResult();
    if (result == 0)
        CallAgainNextTick(vm);
    args->result = result;
}

void Memcard_GetStatus(ScriptVM*, Args* args)
{
    const uint32_t result = CommandResult();
    args->result = result != 0 ? result : kWait;
}

void Memcard_GetLastError(ScriptVM*, Args* args) { args->result = MemCard().m_uLastError; }

void Memcard_IsSaveEnabled(ScriptVM*, Args* args)
{
    args->result = MemCard().m_bSaveGameSystemActive && MemCard().m_bAutosaveEnabled ? 1 : 0;
}

void Memcard_SetSaveEnabled(ScriptVM*, Args* args)
{
    MemCard().m_bSaveGameSystemActive = Arg<int32_t>(args, 0) != 0;
    args->result = 0;
}

void Memcard_AttemptAutosave(ScriptVM*, Args* args)
{
    args->result = MemCard().m_bSaveRequested && MemCard().m_bAutosaveEnabled ? 1 : 0;
}

// The loaded data reaches the game only through the save data's reader,
// which checks every field.
void Memcard_CopyDataToGame(ScriptVM*, Args* args)
{
    args->result = 0;
    const SaveDataStruct& image = *MemCard().m_pSaveData;
    if (!MemCard().HasImage() || image.pSourceData == nullptr) {
        DebugTTYPrint(tty::kScript, "Memcard_CopyDataToGame: no save image or no game data to copy to\n");
        return;
    }
    // The game takes the loaded profile over: what the player chose is heard
    // and seen at once.
    SaveData& game = *image.pSourceData;
    std::vector<std::string> repaired;
    const bool read = ReadSaveImage(image.pData, image.data_size, game, &repaired);
    if (read)
        game.MatchMissionRecordsToPyramid(repaired);
    // The player learns what the load had to put right, field by field.
    for (const std::string& field : repaired)
        DebugTTYPrint(tty::kScript, "save repaired: %s\n", field.c_str());
    if (read && game.m_uCurrentLicence < SaveData::kLicences) {
        if (&game == &g_SaveData && SaveGameManager::s_pInstance != nullptr) {
            SaveGameManager::s_pInstance->UpdateGameAfterLoad();
            AchievementsOfSaveKnown();
            return;
        }
        const SaveOptionsData& options = game.m_OptionsData[game.m_uCurrentLicence];
        options.m_AudioData.ApplyOptions();
        options.m_DisplayData.ApplyOptions();
    }
}

void Memcard_CopyDataFromGame(ScriptVM* vm, Args* args)
{
    args->result = 0;
    if (args->firstTime) {
        OnlineDataAboutToBeSaved();
        s_copy.Start();
    } else if (MemCard().RebuildImage(s_copy, kCopySlice))
        return;
    CallAgainNextTick(vm);
}

void Memcard_GetCardSlotName(ScriptVM*, Args* args)
{
    const char* name = Common::GetCardSlotName();
    args->result = VrnScriptVM::CreateRefString(name != nullptr ? name : "");
}

void Memcard_AllocateSaveFile(ScriptVM*, Args* args)
{
    MemCard().AllocateSaveData(0, kSaveFileGranularity);
    args->result = 0u;
}

void Memcard_DestroySaveFile(ScriptVM*, Args* args)
{
    MemCard().DestroySaveData();
    args->result = 0u;
}

void Memcard_AssignString(ScriptVM*, Args* args)
{
    DebugTTYPrint(tty::kSystem | tty::kScript, "TODO: Memcard_AssignString() : fixup dynamic strings for the dialogs!!\n");
    args->result = 0u;
}

void Memcard_GetDataSizeToReport(ScriptVM*, Args* args) { args->result = MemCard().m_nSaveSizeToReport; }

void Memcard_CheckAutoLoadNeeded(ScriptVM*, Args* args)
{
    args->result = g_fAutoLoadFlag ? 1 : 0;
    if (Arg<int32_t>(args, 0) != 0)
        g_fAutoLoadFlag = false;
}

// The SaveData group's row over the same storage.
void SM_FinishedFirstSetup(ScriptVM*, Args*) { MemCard().m_bFirstStartup = false; }

void Memcard_IsEurope(ScriptVM*, Args* args) { args->result = UseEuropeanMessages() ? 1 : 0; }

// Asks the console to leave the game (the first request wins) and keeps the
// script waiting here until it has. A number that is no request asks nothing.
void Memcard_SystemMenu(ScriptVM* vm, Args* args)
{
    const int32_t request = Arg<int32_t>(args, 0);
    if (request >= 0 && request <= static_cast<int32_t>(eUserReset_Restart))
        Wii_SetSystemReset(static_cast<eUserResetRequest>(request));
    else if (args->firstTime)
        DebugTTYPrint(tty::kSystem, "SaveGame: Memcard_SystemMenu: %d is no reset request\n", request);
    args->result = 0u;
    CallAgainNextTick(vm);
}

// Argument 0 as one of the eight bits of a lock or inhibit byte; false, with
// a line, for any other number.
bool LockBitArg(const Args* args, const char* native, int32_t* bit)
{
    *bit = Arg<int32_t>(args, 0);
    if (*bit >= 0 && *bit < 8)
        return true;
    DebugTTYPrint(tty::kSystem, "SaveGame: %s: no bit %d\n", native, *bit);
    return false;
}

void Memcard_PowerControl(ScriptVM*, Args* args)
{
    args->result = 0u;
    int32_t bit = 0;
    if (LockBitArg(args, "Memcard_PowerControl", &bit))
        Wii_SetPowerLock(static_cast<ePowerLockBit>(bit), Arg<int32_t>(args, 1) != 0);
}

void Memcard_InhibitHBM(ScriptVM*, Args* args)
{
    int32_t bit = 0;
    if (LockBitArg(args, "Memcard_InhibitHBM", &bit))
        Wii_SetHBMInhibit(bit, Arg<int32_t>(args, 1) != 0);
}

constexpr NativeBinding kMemCardNatives[] = {
    {"KoMemcard_Initialise", KoMemcard_Initialise},
    {"KoMemcard_Update", KoMemcard_Update},
    {"KoMemcard_Cleanup", UintResult<0>},
    {"KoMemcard_StartAutoLoad", KoMemcard_StartAutoLoad},
    {"KoMemcard_StartAutoSave", KoMemcard_StartAutoSave},
    {"KoMemcard_IsBusy", KoMemcard_IsBusy},
    {"Memcard_InitDialog", IntResult<0>},
    {"Memcard_GetResult", UintResult<0>},
    {"Memcard_ExecDialog", UintResult<1>},
    {"Memcard_ExitDialog", IntResult<0>},
    {"Memcard_DrawDialog", UintResult<0>},
    {"Memcard_SetCmd", Memcard_SetCmd},
    {"Memcard_RunCmd", Memcard_RunCmd},
    {"Memcard_Wait", Memcard_Wait},
    {"Memcard_WaitForSignIn", UintResult<1>},
    {"Memcard_GetLastError", Memcard_GetLastError},
    {"Memcard_IsSaveEnabled", Memcard_IsSaveEnabled},
    {"Memcard_SetSaveEnabled", Memcard_SetSaveEnabled},
    {"Memcard_IsAutosaveEnabled", ReadFlag<&Common::m_bAutosaveEnabled>},
    {"Memcard_EnableAutosave", SetFlag<&Common::m_bAutosaveEnabled, true>},
    {"Memcard_DisableAutosave", SetFlag<&Common::m_bAutosaveEnabled, false>},
    {"Memcard_IsDeviceRemoved", ReadFlag<&Common::m_bDeviceRemoved>},
    {"Memcard_ResetDeviceRemoved", SetFlag<&Common::m_bDeviceRemoved, false>},
    {"Memcard_CopyDataToGame", Memcard_CopyDataToGame},
    {"Memcard_CopyDataFromGame", Memcard_CopyDataFromGame},
    {"Memcard_AttemptAutosave", Memcard_AttemptAutosave},
    {"Memcard_DisableAttemptAutosave", SetFlag<&Common::m_bSaveRequested, false>},
    {"Memcard_EnableAttemptAutosave", SetFlag<&Common::m_bSaveRequested, true>},
    {"Memcard_DisableSaveSystem", SetFlag<&Common::m_bSaveGameSystemActive, false>},
    {"Memcard_SetMonitorSigninStatus", IntResult<0>},
    {"Memcard_GetTotalSaveSize", UintResult<Common::GetTotalSaveSize()>},
    {"Memcard_GetCardSlotName", Memcard_GetCardSlotName},
    {"Memcard_HaveSeenCard", IntResult<Common::HaveSeenCard() ? 1 : 0>},
    {"Memcard_GetStatus", Memcard_GetStatus},
    {"Memcard_GetFormatState", IntResult<Common::GetFormatState()>},
    {"MemcardPS3_GetDeleteKNeeded", IntResult<0>},
    {"Memcard_AllocateSaveFile", Memcard_AllocateSaveFile},
    {"Memcard_DestroySaveFile", Memcard_DestroySaveFile},
    {"Memcard_ShowLoadSaveIcon", IntResult<0>},
    {"Memcard_HideLoadSaveIcon", IntResult<0>},
    {"Memcard_AssignString", Memcard_AssignString},
    {"MemcardWii_IsSaveSystemActive", ReadFlag<&Common::m_bSaveGameSystemActive>},
    {"MemcardWii_GetNumFsBlocks", IntResult<1>},
    {"MemcardWii_GetNumINodes", IntResult<2>},
    {"Memcard_Wii_IsSaveSystemCompletelyOff", ReadFlag<&Common::m_bSaveGameSystemActive>},
    {"SoftReset2Enable", IntResult<0>},
    {"KoMemcard_LoadProfile", DoesNothing},
    {"KoMemcard_SaveProfile", DoesNothing},
    {"Memcard_SystemMenu", Memcard_SystemMenu},
    {"Memcard_PowerControl", Memcard_PowerControl},
    {"Memcard_GetDataSizeToReport", Memcard_GetDataSizeToReport},
    {"Memcard_CheckAutoLoadNeeded", Memcard_CheckAutoLoadNeeded},
    {"Memcard_IsEurope", Memcard_IsEurope},
    {"Memcard_InhibitHBM", Memcard_InhibitHBM},
    {"SM_FinishedFirstSetup", SM_FinishedFirstSetup},
};

} // namespace

} // namespace VM

void InstallMemCardNatives()
{
    InstallNativeFunctions(VM::kMemCardNatives);
    VM::s_bInitialised = false; // the next KoMemcard_Initialise names the package again
    VM::s_uSaidFailure = 0;
}
