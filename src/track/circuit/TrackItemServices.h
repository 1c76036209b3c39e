#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "script/VrnScriptVM.h"

class Item;

namespace Viff::LogicData {
struct LogicHeader;
struct Locator;
}

// What the circuit asks of the item manager above it. The items layer
// installs one implementation at start-up; until then, and for every
// question an implementation does not override, nothing is handed over.
class TrackItemServices {
public:
    virtual ~TrackItemServices() = default;

    // The services in force: the installed ones, else these defaults.
    static TrackItemServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(TrackItemServices* services);
    static bool IsInstalled();

    // Hands the track's logic data (whose item locators become items) to
    // the item manager; null when the track has none.
    virtual void SetLogicDataPtr(const Viff::LogicData::LogicHeader* logicData);

    // The track editor file's locators (host order, owned by the editor
    // file until its next load) to be instanced as items, or, with `use`
    // false, none: the items come from the logic data alone.
    virtual void SetDataFromEditFile(bool use, const Viff::LogicData::Locator* locators, uint32_t count);

    // Item states the track events use: the built-in activate and
    // deactivate states, and two the items' scripts handle.
    static constexpr uint32_t kStateActivate = 0x05ca3c41;
    static constexpr uint32_t kStateDeactivate = 0x0920aa26;
    static constexpr uint32_t kStateRemoved = 0x6ca76dd4;   // gone for the event, no respawn
    static constexpr uint32_t kStateTriggered = 0x24298d60; // a start trigger was taken

    // One item list per visibility item volume (the lists an item joins
    // by the volume holding it), made when the visibility data link and
    // dropped when they go.
    virtual void CreateItemLists(uint32_t itemVolumes);
    virtual void DestroyItemLists();

    // Switches the item named `nameHash` on or off.
    virtual void ActivateItemByHash(uint32_t nameHash, bool on);
    // Switches every item of the locator group on or off (with fade, both
    // item lists).
    virtual void ActivateAllItemsInLocatorGroup(uint32_t groupHash, bool on);
    // Triggers the item named `nameHash`, or every item of the locator
    // group, for the racer.
    virtual void TriggerItemByHash(uint32_t nameHash, uint32_t racerId);
    virtual void TriggerAllItemsInLocatorGroup(uint32_t groupHash, uint32_t racerId);
    // Sends every static item of the set-up to the state.
    virtual void SetStaticItemsOfSetupToState(uint32_t setupHash, uint32_t stateHash, bool respawn, bool fade);
    // Calls the script function on every item of the set-up with the
    // arguments (an array), or on one item with the item itself first and
    // then the arguments.
    virtual void CallScriptFunctionOnAllItemsOfSetupType(uint32_t setupHash, const char* function,
                                                         const VrnScriptVM::VMValue& args);
    virtual void CallItemScriptFunction(Item* item, const char* function, const VrnScriptVM::VMValue& args);
    // A random static item of the set-up; null without one.
    virtual Item* PickRandomStaticItemOfSetup(uint32_t setupHash);
    // A random gadget group; a random gadget kind of the group.
    virtual uint32_t PickRandomGadgetGroup();
    virtual uint32_t PickRandomGadgetFromGroup(uint32_t groupHash);

    // A locator of the track's own (the flag wavers') made into an item, the
    // locator read at once; null when no item could be made.
    virtual Item* InstanceLocatorAsItem(const Viff::LogicData::Locator& locator);
    // Takes the item out of the item manager and frees it.
    virtual void RemoveItem(Item* item);
    // Moves the item to an update state (kStateActivate, kStateDeactivate).
    virtual void ChangeItemState(Item* item, uint32_t stateHash);
    virtual void SetItemScale(Item* item, const KoVector3& scale);
    virtual void SetItemGroundContactNormal(Item* item, const KoVector3& normal);
    virtual void SetItemFiredBackDownTrack(Item* item, bool fired);
    // The height the item keeps above the ground; 0 without an item.
    virtual float GetItemFollowGroundOffset(const Item* item) const;
    virtual void SetItemFollowGroundOffset(Item* item, float offset);
    // The item's world transform; false without one.
    virtual bool GetItemWorldTransform(Item* item, KoMatrix44& transform) const;
    // Sets the item moving: velocity in metres per second, speed and
    // maximum speed in metres per logic step.
    virtual void SetItemMotion(Item* item, const KoVector3& velocity, float speed, float maxSpeed);
    // The top speed of the item's set-up in km/h; false without a set-up.
    virtual bool GetItemSetupMaxSpeedKPH(const Item* item, float& kph) const;
    // The world matrix of a branch of the item's model, kept up to date as
    // the item moves; null without one.
    virtual KoMatrix44* GetItemBranchMatrix(Item* item, uint32_t branchHash);
};
