#pragma once

#include <cstdint>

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
};
