/*
 * Passes script calls about locator groups and single items on to static functions of ItemManager,
 * adding fixed flags where scripts have no say, and keeps no state of its own. The table at the
 * end binds the script names to these functions.
 */
#include "scripthost/natives/race/VMItemManager.h"

#include "items/manager/ItemManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace VM {

namespace {

// Argument 1 zero: the group's items are made inactive.
void ItemManager_InstanceAllTrackLocatorsOfGroup(ScriptVM*, Args* args)
{
    // The flag is turned round on the way: 0 passes true, any other number false.
    ItemManager::AddAllLocatorItems(Arg<uint32_t>(args, 0), Arg<int32_t>(args, 1) == 0);
}

void ItemManager_TriggerItemByHash(ScriptVM*, Args* args)
{
    // No result is set, so the script is not told whether the trigger reached an item.
    ItemManager::TriggerItemByHash(Arg<uint32_t>(args, 0), Arg<uint32_t>(args, 1));
}

void ItemManager_ActivateAllItemsInLocatorGroup(ScriptVM*, Args* args)
{
    // Differs from the deactivating native below in the first flag alone; keep the other three
    // alike in both.
    ItemManager::ActivateAllItemsInLocatorGroup(Arg<uint32_t>(args, 0), true, false, true, true);
}

void ItemManager_DeactivateAllItemsInLocatorGroup(ScriptVM*, Args* args)
{
    ItemManager::ActivateAllItemsInLocatorGroup(Arg<uint32_t>(args, 0), false, false, true, true);
}

void ItemManager_GetAndIncrement_ForceToGroundDelayItemCount(ScriptVM*, Args* args)
{
    args->result = ItemManager::GetAndIncrement_ForceToGroundDelayItemCount();
}

// Turned into the int 1 or 0 for the script.
void ItemManager_GetDoorwaysActive(ScriptVM*, Args* args) { args->result = ItemManager::GetDoorwaysActive() ? 1 : 0; }

constexpr NativeBinding kItemManagerNatives[] = {
    {"ItemManager_InstanceAllTrackLocatorsOfGroup", ItemManager_InstanceAllTrackLocatorsOfGroup},
    {"ItemManager_TriggerItemByHash", ItemManager_TriggerItemByHash},
    {"ItemManager_ActivateAllItemsInLocatorGroup", ItemManager_ActivateAllItemsInLocatorGroup},
    {"ItemManager_DeactivateAllItemsInLocatorGroup", ItemManager_DeactivateAllItemsInLocatorGroup},
    {"ItemManager_GetAndIncrement_ForceToGroundDelayItemCount", ItemManager_GetAndIncrement_ForceToGroundDelayItemCount},
    {"ItemManager_GetDoorwaysActive", ItemManager_GetDoorwaysActive},
};

} // namespace

} // namespace VM

void InstallItemManagerNatives() { InstallNativeFunctions(VM::kItemManagerNatives); }
