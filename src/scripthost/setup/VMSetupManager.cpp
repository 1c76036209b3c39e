// The SetupManager native group: registration, look-up and loading of
// setups and the fields every setup has; the table of the whole group.
#include "scripthost/setup/VMSetupManager.h"

#include "resources/WiiBackgroundRender.h"
#include "foundation/Assert.h"
#include "foundation/VornHash.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVMText.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/core/ScriptVM.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/setup/VMRacerSetup.h"

namespace VM {

namespace {

using VMValue = VrnScriptVM::VMValue;

// The setup kinds a load request may name, by the name hash of the kind.
struct SetupKind {
    uint32_t nameHash;
    // Stored as the request's class flag by AddRequest.
    uint32_t classBit;
};
constexpr SetupKind kSetupKinds[] = {
    {Hash("ItemSetup"), kClass_ItemSetup},
    {Hash("RacerSetup"), kClass_RacerSetup},
    {Hash("TrackSetup"), kClass_TrackSetup},
    {Hash("GameSetup"), kClass_GameSetup},
};
// Pins Hash to a known result at compile time. A request carries its kind as a finished number, so
// if Hash changed, such numbers would no longer match the table above.
static_assert(Hash("ItemSetup") == 0xC7713C8Eu);

// An unknown kind gives 0, no class bit, and AddRequest stores that 0 in the request.
uint32_t ClassOfKind(uint32_t kindHash)
{
    for (const SetupKind& kind : kSetupKinds)
        if (kind.nameHash == kindHash)
            return kind.classBit;
    return 0;
}

// The list readers below use this to leave a field alone when its element has another type, such
// as a float.
bool IsInteger(const VMValue& v) { return v.m_type == SCVT_INT || v.m_type == SCVT_UINT; }

// Registration takes the unique name and an optional second name; any other
// argument count registers nothing and gives null.
template <typename T>
void Register(Args* args, T* (*registerSetup)(const char*, const char*))
{
    // Set first, so that every early return below hands the script null rather than a stale
    // result.
    args->result = VrnScriptVM::null;
    if (args->noArgs != 1 && args->noArgs != 2)
        return;
    const char* name = Arg<const char*>(args, 0);
    if (name == nullptr)
        return;
    // The second name is read only when the count says it is there; otherwise the register
    // function receives null for it.
    const char* second = args->noArgs == 2 ? Arg<const char*>(args, 1) : nullptr;
    // The handle has the base type whatever T is, so it does not tell a script or a later native
    // which kind of setup it holds.
    SetResultHandle(args, registerSetup(name, second), gBaseSetupPointerType);
}

// Look-ups leave the result as it was when nothing is found.
void ReturnSetup(Args* args, BaseSetup* setup)
{
    // The same handle type as Register gives, so ArgSetup accepts a setup from either source.
    if (setup != nullptr)
        SetResultHandle(args, setup, gBaseSetupPointerType);
}

// One element of the resource list: {type, file name, load flag, load
// high, load duplicate}, the first two required.
void AddResource(BaseSetup* setup, const VMValue& entry)
{
    if (entry.m_type != SCVT_SARRAY)
        return;
    const int size = VrnScriptVMArrayTypeHandler::GetSize(entry);
    // Checked before a record is added, so an entry that is too short leaves nothing in the
    // setup's list.
    if (size < 2)
        return;
    ResourceLoadInfo* record = setup->AddResourceLoadInfoToList();
    if (record == nullptr)
        return;
    // Dereferences the element directly, so every use must stay below the size: 0 and 1 are
    // covered by the check above, and 2 to 4 by the size test in front of each.
    auto at = [&entry](int i) -> const VMValue& { return *VrnScriptVMArrayTypeHandler::Get(entry, i); };
    // The type arrives as text and is hashed here, whereas AddRequest receives finished hashes. An
    // element of the wrong type leaves its field as the new record had it, and the record stays in
    // the list.
    if (IsStringType(at(0).m_type))
        record->m_uTypeHash = Hash(ScriptText(at(0)));
    if (IsStringType(at(1).m_type))
        record->SetFilename(ScriptText(at(1)));
    // The optional elements are positional, so giving a later one means giving those before it. An
    // entry {type, file, 3, 0} sets load flag 3 and load high false, and leaves the duplicate flag
    // untouched.
    if (size >= 3 && IsInteger(at(2)))
        record->m_uLoadFlag = at(2).m_data.valu;
    if (size >= 4 && IsInteger(at(3)))
        record->m_bLoadHigh = at(3).m_data.valu != 0;
    if (size >= 5 && IsInteger(at(4)))
        record->m_bLoadDuplicate = at(4).m_data.valu != 0;
}

// One element of the request list: {setup name hash, kind name hash, load
// flag}, exactly three.
void AddRequest(BaseSetup* setup, const VMValue& entry)
{
    // The exact count makes at(0) to at(2) valid below without further size tests.
    if (entry.m_type != SCVT_SARRAY || VrnScriptVMArrayTypeHandler::GetSize(entry) != 3)
        return;
    SetupLoadRequestInfo* request = setup->AddSetupLoadRequestInfoToList();
    if (request == nullptr)
        return;
    auto at = [&entry](int i) -> const VMValue& { return *VrnScriptVMArrayTypeHandler::Get(entry, i); };
    if (IsInteger(at(0)))
        request->m_uSetupNameHash = at(0).m_data.valu;
    // The script's hash is turned into a class bit here: the hash of "TrackSetup" is stored as
    // kClass_TrackSetup.
    if (IsInteger(at(1)))
        request->m_uClassTypeFlag = ClassOfKind(at(1).m_data.valu);
    if (IsInteger(at(2)))
        request->m_uLoadFlag = at(2).m_data.valu;
}

// The walk shared by both list natives: argument 0 is the setup, argument 1 an array, and add
// reads one element. The add functions skip a malformed element by themselves, so the elements
// after it are still taken.
void ForEachElement(Args* args, void (*add)(BaseSetup*, const VMValue&))
{
    // Set before the checks, so the script reads 1 even when the setup or the list is unusable; it
    // does not tell whether anything was added.
    args->result = 1;
    BaseSetup* setup = ArgSetup(args);
    const VMValue list = ArgValue(args, 1);
    if (setup == nullptr || list.m_type != SCVT_SARRAY)
        return;
    const int size = VrnScriptVMArrayTypeHandler::GetSize(list);
    for (int i = 0; i < size; ++i)
        add(setup, *VrnScriptVMArrayTypeHandler::Get(list, i));
}

// T is deduced from the register function passed in, so these four wrappers differ only in that
// function.
void SM_RegisterItemSetup(ScriptVM*, Args* args) { Register(args, &SetupManager::RegisterItemSetup); }
void SM_RegisterRacerSetup(ScriptVM*, Args* args) { Register(args, &SetupManager::RegisterRacerSetup); }
void SM_RegisterTrackSetup(ScriptVM*, Args* args) { Register(args, &SetupManager::RegisterTrackSetup); }
void SM_RegisterGameSetup(ScriptVM*, Args* args) { Register(args, &SetupManager::RegisterGameSetup); }

// Look-ups take a number where registration took text, and a script that must notice a miss has to
// allow for the result being left unchanged.
void SM_GetItemSetup(ScriptVM*, Args* args) { ReturnSetup(args, SetupManager::FindItemSetup(Arg<uint32_t>(args, 0))); }
void SM_GetRacerSetup(ScriptVM*, Args* args) { ReturnSetup(args, SetupManager::FindRacerSetup(Arg<uint32_t>(args, 0))); }
void SM_GetTrackSetup(ScriptVM*, Args* args) { ReturnSetup(args, SetupManager::FindTrackSetup(Arg<uint32_t>(args, 0))); }
void SM_GetGameSetup(ScriptVM*, Args* args) { ReturnSetup(args, SetupManager::FindGameSetup(Arg<uint32_t>(args, 0))); }
void SM_GetRacerSetupByUniqueId(ScriptVM*, Args* args)
{
    ReturnSetup(args, SetupManager::FindRacerSetupByUniqueId(Arg<uint32_t>(args, 0)));
}
void SM_GetTrackSetupByUniqueId(ScriptVM*, Args* args)
{
    ReturnSetup(args, SetupManager::FindTrackSetupByUniqueId(Arg<uint32_t>(args, 0)));
}

// Item setups come with the game setups and racers that name them.
void SM_RequestItemSetupLoad(ScriptVM*, Args*) {}
void SM_RequestRacerSetupLoad(ScriptVM*, Args* args) { SetupManager::RequestRacerSetupLoad(Arg<uint32_t>(args, 0)); }
void SM_RequestTrackSetupLoad(ScriptVM*, Args* args) { SetupManager::RequestTrackSetupLoad(Arg<uint32_t>(args, 0)); }
void SM_RequestGameSetupLoad(ScriptVM*, Args* args) { SetupManager::RequestGameSetupLoad(Arg<uint32_t>(args, 0)); }

void SM_RegisterScriptFile(ScriptVM*, Args* args)
{
    // A missing name is ignored, so nothing is registered for it.
    if (const char* fileName = Arg<const char*>(args, 0))
        KoFEScriptManager::RegisterScriptFile(fileName);
}

// Latent: starts the load, then holds the script until every phase has run;
// the first call always holds it for at least one update.
void SM_LoadSetupResources(ScriptVM* vm, Args* args)
{
    // The load is triggered on the first call only, since every held tick runs this function
    // again. From the second call on it just polls: while loading is unfinished it asks for
    // another tick, and once finished it returns without asking, which lets the script go on.
    if (args->firstTime) {
        SetupManager::TriggerLoadResources();
        CallAgainNextTick(vm);
    } else if (!SetupManager::IsResourceLoadingFinished()) {
        CallAgainNextTick(vm);
    }
}

void SM_UnloadAllResources(ScriptVM*, Args*) { SetupManager::UnloadAllResources(); }
void SM_UnloadTrackResources(ScriptVM*, Args*) { SetupManager::UnloadTrackResources(); }
void SM_SetLoadingScriptComplete(ScriptVM*, Args*) { SetupManager::SetLoadingScriptComplete(); }
void SM_SetInGameLoadingScriptComplete(ScriptVM*, Args*) { SetupManager::SetInGameLoadingScriptComplete(); }
void SM_DoPostLoadSetupTasks(ScriptVM*, Args*) { SetupManager::DoPostLoadTasks(); }

void SM_BaseSetup_GetExtraInfoFlagState(ScriptVM*, Args* args)
{
    const BaseSetup* setup = ArgSetup(args);
    // One shared bit is enough: with flags 0x5, a mask of 0x4 or 0x6 gives 1 and a mask of 0x2
    // gives 0. The null test comes first, so an argument that is no setup gives 0 without being
    // dereferenced.
    args->result = setup != nullptr && (setup->m_uExtraInfoFlag & Arg<uint32_t>(args, 1)) != 0 ? 1 : 0;
}

void SM_BaseSetup_SetBehaviourScriptNameHash(ScriptVM*, Args* args)
{
    if (BaseSetup* setup = ArgSetup(args))
        setup->m_uBehaviourScriptNameHash = Arg<uint32_t>(args, 1);
}

// The two list natives differ only in the element reader: resources are files to load, requests
// name other setups.
void SM_BaseSetup_AddResourcesToLoad(ScriptVM*, Args* args) { ForEachElement(args, &AddResource); }
void SM_BaseSetup_AddSetupLoadRequests(ScriptVM*, Args* args) { ForEachElement(args, &AddRequest); }

void SM_BackgroundRenderOp(ScriptVM*, Args* args)
{
    args->result = WiiBackgroundRenderOp(Arg<int32_t>(args, 0));
}

} // namespace

// Outside the unnamed namespace because the header offers it to other setup natives. It checks the
// handle type only, so a caller that needs one particular kind of setup must test for that itself.
BaseSetup* ArgSetup(const Args* args) { return ArgHandle<BaseSetup>(args, 0, gBaseSetupPointerType); }

} // namespace VM

using namespace VM;

namespace {

// Scripts reach a native by the text on the left, so a function without a row here is not
// installed by this table. The collision and item natives are defined elsewhere and come in
// through the header's declarations.
constexpr NativeBinding kSetupManagerNatives[] = {
    {"SM_RegisterItemSetup", SM_RegisterItemSetup},
    {"SM_RegisterRacerSetup", SM_RegisterRacerSetup},
    {"SM_RegisterTrackSetup", SM_RegisterTrackSetup},
    {"SM_RegisterGameSetup", SM_RegisterGameSetup},
    {"SM_GetItemSetup", SM_GetItemSetup},
    {"SM_GetRacerSetup", SM_GetRacerSetup},
    {"SM_GetTrackSetup", SM_GetTrackSetup},
    {"SM_GetGameSetup", SM_GetGameSetup},
    {"SM_GetRacerSetupByUniqueId", SM_GetRacerSetupByUniqueId},
    {"SM_GetTrackSetupByUniqueId", SM_GetTrackSetupByUniqueId},
    {"SM_RequestItemSetupLoad", SM_RequestItemSetupLoad},
    {"SM_RequestRacerSetupLoad", SM_RequestRacerSetupLoad},
    {"SM_RequestTrackSetupLoad", SM_RequestTrackSetupLoad},
    {"SM_RequestGameSetupLoad", SM_RequestGameSetupLoad},
    {"SM_RegisterScriptFile", SM_RegisterScriptFile},
    {"SM_LoadSetupResources", SM_LoadSetupResources},
    {"SM_UnloadAllResources", SM_UnloadAllResources},
    {"SM_UnloadTrackResources", SM_UnloadTrackResources},
    {"SM_SetLoadingScriptComplete", SM_SetLoadingScriptComplete},
    {"SM_SetInGameLoadingScriptComplete", SM_SetInGameLoadingScriptComplete},
    {"SM_DoPostLoadSetupTasks", SM_DoPostLoadSetupTasks},
    {"SM_BaseSetup_GetExtraInfoFlagState", SM_BaseSetup_GetExtraInfoFlagState},
    {"SM_BaseSetup_SetBehaviourScriptNameHash", SM_BaseSetup_SetBehaviourScriptNameHash},
    {"SM_BaseSetup_AddResourcesToLoad", SM_BaseSetup_AddResourcesToLoad},
    {"SM_BaseSetup_AddSetupLoadRequests", SM_BaseSetup_AddSetupLoadRequests},
    {"SM_CollidableBodySetup_SetAttribute", SM_CollidableBodySetup_SetAttribute},
    {"SM_CollidableBodySetup_AddCollObject", SM_CollidableBodySetup_AddCollObject},
    {"SM_EmCollisionObjSetup_AddShape", SM_EmCollisionObjSetup_AddShape},
    {"SM_EmCollisionObjSetup_SetAttribute", SM_EmCollisionObjSetup_SetAttribute},
    {"SM_EmCollisionShapeSetup_SetAttribute", SM_EmCollisionShapeSetup_SetAttribute},
    {"SM_EmCollisionObject_SetActiveFlag", SM_EmCollisionShapeSetup_SetAttribute}, // the same native
    {"SM_ItemSetup_SetModelForestNameHash", SM_ItemSetup_SetModelForestNameHash},
    {"SM_ItemSetup_SetModelTreeNameHash", SM_ItemSetup_SetModelTreeNameHash},
    {"SM_ItemSetup_SetUseAnimMixer", SM_ItemSetup_SetUseAnimMixer},
    {"SM_ItemSetup_SetUseLocatorPosition", SM_ItemSetup_SetUseLocatorPosition},
    {"SM_ItemSetup_SetMovementTypeHash", SM_ItemSetup_SetMovementTypeHash},
    {"SM_ItemSetup_SetFollowGround", SM_ItemSetup_SetFollowGround},
    {"SM_ItemSetup_SetFollowGroundOffset", SM_ItemSetup_SetFollowGroundOffset},
    {"SM_ItemSetup_SetAllowFallUnderGravity", SM_ItemSetup_SetAllowFallUnderGravity},
    {"SM_ItemSetup_SetRespawnTime", SM_ItemSetup_SetRespawnTime},
    {"SM_ItemSetup_SetLifespanTime", SM_ItemSetup_SetLifespanTime},
    {"SM_ItemSetup_SetUpdateNearestWaypoint", SM_ItemSetup_SetUpdateNearestWaypoint},
    {"SM_ItemSetup_SetNoBehaviourScript", SM_ItemSetup_SetNoBehaviourScript},
    {"SM_ItemSetup_SetWeaponKilledByCollision", SM_ItemSetup_SetWeaponKilledByCollision},
    {"SM_ItemSetup_SetAllowDynamicPoolAutoDeletion", SM_ItemSetup_SetAllowDynamicPoolAutoDeletion},
    {"SM_ItemSetup_SetAcceleration", SM_ItemSetup_SetAcceleration},
    {"SM_ItemSetup_SetMaxSpeedKPH", SM_ItemSetup_SetMaxSpeedKPH},
    {"SM_ItemSetup_SetHasItemCamera", SM_ItemSetup_SetHasItemCamera},
    {"SM_ItemSetup_SetAllowRebound", SM_ItemSetup_SetAllowRebound},
    {"SM_BackgroundRenderOp", SM_BackgroundRenderOp},
};

} // namespace

// The group is put together from three installs, the first two filling the rows that this file's
// table does not list. Dropping one would leave its natives uninstalled.
void InstallSetupManagerNatives()
{
    InstallRacerSetupNatives();
    InstallTrackAndGameSetupNatives();
    InstallNativeFunctions(kSetupManagerNatives);
}
