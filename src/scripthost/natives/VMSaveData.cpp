#include "scripthost/natives/VMSaveData.h"

#include "foundation/VornHash.h"
#include "progress/AchievementProgress.h"
#include "progress/Licence.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"
#include "progress/SaveGameManager.h"
#include "progress/achievements/AchievementManager.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/natives/SaveDataKeys.h"

namespace VM {

namespace {

// What the scripts hold for the save image: a name, not its address, and
// one that lies past every arena address, so no native takes it for an
// object. The memory-card natives copy the image itself.
constexpr uint32_t kSaveImageName = 0xFFFFFFFFu;

// Set by the options screens when the player changed something worth saving.
bool s_fConsiderSaving = false;

constexpr uint32_t kSdnMaxMusicForIP = 8;
constexpr int kSdnMusicListSize = 1 + 2 * kSdnMaxMusicForIP; // the count, then two values an item

// The profile a call names at argument `at`, the current one when it names
// none; null for a profile index the call may not use.
Licence* SdnLicenceAt(const Args* args, int at, bool get)
{
    if (!HasArg(args, at))
        return &g_SaveData.GetCurrentLicence();
    const int32_t index = Arg<int32_t>(args, at);
    if (index < 0 || (!get && index >= static_cast<int32_t>(SaveData::kLicences)))
        return nullptr;
    // Reading a profile past the last reads the first.
    return &g_SaveData.m_Licence[index < static_cast<int32_t>(SaveData::kLicences) ? index : 0];
}

// The key's row and the call on it; the row is null for a key nothing is
// done with.
const SaveDataKey* SdnKeyCall(Args* args, bool get, Licence** licence, uint32_t* keyArgs)
{
    const int32_t key = Arg<int32_t>(args, 0);
    *keyArgs = 0;
    if (IsOptionKey(key)) {
        *licence = &g_SaveData.GetCurrentLicence();
        return FindSaveDataKey(key);
    }
    if (!IsLicenceKey(key))
        return nullptr;
    *keyArgs = SaveDataKeyArgs(key, get);
    if (get && !SaveDataKeyReadsAProfile(key))
        *licence = &g_SaveData.GetCurrentLicence();
    else
        *licence = SdnLicenceAt(args, static_cast<int>(*keyArgs + (get ? 1 : 2)), get);
    return *licence != nullptr ? FindSaveDataKey(key) : nullptr;
}

void SaveData_GetSaveDataBlock(ScriptVM*, Args* args)
{
    VrnScriptVM::VMStackElement name;
    name.valu = kSaveImageName;
    args->result = VrnScriptVM::null;
    args->result.Adopt(name, SCVT_UNKNOWN);
}

void SaveData_GetSizeOfSaveDataBlock(ScriptVM*, Args* args) { args->result = static_cast<unsigned>(kSaveImageSize); }

void SaveGame_Get(ScriptVM*, Args* args)
{
    Licence* licence = nullptr;
    uint32_t keyArgs = 0;
    const SaveDataKey* row = SdnKeyCall(args, true, &licence, &keyArgs);
    if (row != nullptr && row->get != nullptr)
        row->get({args, *licence, keyArgs});
}

void SaveGame_Set(ScriptVM*, Args* args)
{
    Licence* licence = nullptr;
    uint32_t keyArgs = 0;
    const SaveDataKey* row = SdnKeyCall(args, false, &licence, &keyArgs);
    if (row != nullptr && row->set != nullptr)
        row->set({args, *licence, keyArgs});
}

// Options only: what the player hears or sees, left unstored.
const SaveDataKey* SdnPreviewedOption(const Args* args)
{
    const int32_t key = Arg<int32_t>(args, 0);
    const SaveDataKey* row = IsOptionKey(key) ? FindSaveDataKey(key) : nullptr;
    return row != nullptr && row->preview != nullptr ? row : nullptr;
}

void SaveGame_SetButDontSave(ScriptVM*, Args* args)
{
    if (const SaveDataKey* row = SdnPreviewedOption(args))
        row->preview(Arg<int32_t>(args, 1));
}

void SaveGame_RestoreValue(ScriptVM*, Args* args)
{
    if (const SaveDataKey* row = SdnPreviewedOption(args))
        row->preview(row->stored());
}

void SaveGame_ForceSave(ScriptVM*, Args*)
{
    if (SaveGameManager::s_pInstance != nullptr)
        SaveGameManager::s_pInstance->ForceSave();
}

void SaveGame_UpdateLicenceBeforeSave(ScriptVM*, Args*)
{
    if (SaveGameManager::s_pInstance != nullptr)
        SaveGameManager::s_pInstance->UpdateLicenceBeforeSave();
}

// An index past the achievements answers none done of none, not counted.
void SaveGame_GetTrophyProgress(ScriptVM*, Args* args)
{
    AchievementProgress progress;
    if (!g_achievementManager.GetAchievementProgress(Arg<uint32_t>(args, 0), &progress))
        progress = {0, 0, true};
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&args->result, 3))
        return;
    SetElement(args->result, 0, static_cast<int>(progress.m_iNumComplete));
    SetElement(args->result, 1, static_cast<int>(progress.m_iTotal));
    SetElement(args->result, 2, progress.m_bDisabled ? 1 : 0);
}

void SaveGame_GetTrophyHidden(ScriptVM*, Args* args)
{
    args->result = g_achievementManager.GetAchievementHidden(Arg<uint32_t>(args, 0)) ? 1 : 0;
}

void SaveGame_MakeSafeCopyOfOptions(ScriptVM*, Args*) { g_SaveData.SaveLoadOrInitDone(); }
void SaveGame_HaveOptionsChanged(ScriptVM*, Args* args) { args->result = g_SaveData.HaveOptionsChanged() ? 1 : 0; }

// Answers the flag as it was; a negative argument only reads it.
void SaveGame_FlagOptionsChanged(ScriptVM*, Args* args)
{
    args->result = s_fConsiderSaving ? 1 : 0;
    if (const int32_t flag = Arg<int32_t>(args, 0); flag >= 0)
        s_fConsiderSaving = flag != 0;
}

void SM_ShouldPlayCredits(ScriptVM*, Args* args)
{
    const bool asked = Arg<int32_t>(args, 0) != 0;
    args->result = SaveGameManager::s_pInstance != nullptr && SaveGameManager::s_pInstance->ShouldPlayCredits(asked) ? 1 : 0;
}

// The current profile's music of one IP, in shop-list order: element 0 the
// count (at most eight), then each item's card text and unlock hash.
void Licence_GetAllMusicForIP(ScriptVM*, Args* args)
{
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&args->result, kSdnMusicListSize))
        return;
    const Worksheet* shop = SetupManager::GetShoppingList().GetWorksheet("Sheet1");
    const uint32_t ip = Arg<uint32_t>(args, 0);
    const Licence& licence = g_SaveData.GetCurrentLicence();
    uint32_t n = 0;
    for (uint32_t i = 0; shop != nullptr && i < shop->num_columns && n < kSdnMaxMusicForIP; ++i) {
        const Column* item = shop->Columns()[i].get();
        if (item == nullptr || item->GetUint("ItemType", 0u) != Hash("Music") || item->GetUint("ItemIP", 0u) != ip)
            continue;
        const uint32_t unlock = item->GetUint("UnlockID", 0u);
        if (!licence.GetLicenceMusicOwned(unlock))
            continue;
        SetElement(args->result, 1 + 2 * n, static_cast<unsigned>(item->GetUint("CardText", 0u)));
        SetElement(args->result, 2 + 2 * n, static_cast<unsigned>(unlock));
        ++n;
    }
    SetElement(args->result, 0, static_cast<int>(n));
}

// Without an argument the current profile; a negative index every profile
// and the ghosts; an index past the last profile nothing. A value that is
// no whole number is reported and clears nothing: read as 0 it would clear
// the first profile.
void Licence_TrashIt(ScriptVM*, Args* args)
{
    const int32_t index = OptionalArg<int32_t>(args, 0, static_cast<int32_t>(g_SaveData.m_uCurrentLicence));
    const VrnScriptVarType type = ArgType(args, 0);
    if (type != SCVT_NULL && type != SCVT_INT && type != SCVT_UINT)
        return;
    if (index < static_cast<int32_t>(SaveData::kLicences))
        g_SaveData.ReInit(index);
}

template <eAchievementTypes type>
void Notify(ScriptVM*, Args*)
{
    g_achievementManager.AchievementNotification(type, nullptr, nullptr, nullptr);
}

// The objects the scripts pass as handles go on to the achievements; any
// other value goes on as null, since the achievements read what they get.
void* SdnGameObject(const Args* args, int i)
{
    return ArgObject(args, i, {&gRacerPointerType, &gItemPointerType, &gCollidableBodyPointerType});
}

template <eAchievementTypes type>
void NotifyHit(ScriptVM*, Args* args)
{
    g_achievementManager.AchievementNotification(type, SdnGameObject(args, 0), SdnGameObject(args, 1), nullptr);
}

void SaveGame_NoOperation(ScriptVM*, Args*) {}
void SaveGame_GetNullList(ScriptVM*, Args* args) { args->result = VrnScriptVM::null; }

constexpr NativeBinding kSaveDataNatives[] = {
    {"SaveData_GetSaveDataBlock", SaveData_GetSaveDataBlock},
    {"SaveData_GetSizeOfSaveDataBlock", SaveData_GetSizeOfSaveDataBlock},
    {"SaveGame_Get", SaveGame_Get},
    {"SaveGame_Set", SaveGame_Set},
    {"SaveGame_SetButDontSave", SaveGame_SetButDontSave},
    {"SaveGame_RestoreValue", SaveGame_RestoreValue},
    {"SaveGame_ForceSave", SaveGame_ForceSave},
    {"SaveGame_GetTrophyProgress", SaveGame_GetTrophyProgress},
    {"SaveGame_GetTrophyHidden", SaveGame_GetTrophyHidden},
    {"SaveGame_MakeSafeCopyOfOptions", SaveGame_MakeSafeCopyOfOptions},
    {"SaveGame_HaveOptionsChanged", SaveGame_HaveOptionsChanged},
    {"SaveGame_FlagOptionsChanged", SaveGame_FlagOptionsChanged},
    {"SM_ShouldPlayCredits", SM_ShouldPlayCredits},
    {"Licence_GetAllMusicForIP", Licence_GetAllMusicForIP},
    {"Licence_TrashIt", Licence_TrashIt},
    {"SaveGame_UpdateLicenceBeforeSave", SaveGame_UpdateLicenceBeforeSave},
    {"Achievement_TutorialComplete", Notify<eTutorialComplete>},
    {"Achievement_OpponentHit", NotifyHit<eHitItem>},
    {"Achievement_EnemyHit", NotifyHit<eEnemyHit>},
    {"Achievement_EndOfEvent", Notify<eEndOfEvent>},
    {"Achievement_RestartEvent", Notify<eRestartEvent>},
    {"SaveGame_NoOperation", SaveGame_NoOperation},
    {"SaveGame_GetNullList", SaveGame_GetNullList},
};

} // namespace

} // namespace VM

void InstallSaveDataNatives() { InstallNativeFunctions(VM::kSaveDataNatives); }
