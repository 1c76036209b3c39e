#pragma once

#include <cstdint>

#include "script/VrnScriptVM.h"
#include "scripthost/ScriptDirectory.h"
#include "scripthost/core/KoScriptMachine.h"

class KoScriptManager;
class VrnScriptVMDebugManager;
struct VrnScriptPackageScript;

// A message between the game and the front-end scripts, or between scripts.
struct KoFEMessage {
    uint32_t messageType = 0; // 0 posted (no reply expected), 1 sent: the sender waits for a reply
    uint32_t senderHash = 0;  // name hash of the sending script or object; 0 anonymous
    uint32_t targetHash = 0;  // name hash of the receiving script; 0 every script
    uint32_t messageHash = 0; // name hash of the message; 0 marks a free entry
    VrnScriptVM::VMValue value;
};

// One running front-end script.
struct sMachineSlot {
    uint32_t id = 0;      // name hash of the running script; 0 free
    int32_t priority = 20; // recorded at start; the update order does not depend on it
    KoScriptMachine machine;
    bool hasRetValue = false;         // a reply waits in retValue
    bool backgroundTicking = false;   // also ticked by UpdateBackgroundScripts
    bool backgroundSemaphore = false; // being started or ticked: background ticks leave it alone
    VrnScriptVM::VMValue retValue;
    // Ended while its own code was running (it killed itself, or a call it
    // made ended it): it ends for good once that code has returned.
    bool endRequested = false;
};

// The front-end scripts: menus, HUD logic, loading and result screens, save
// flows. 48 machine slots, a post box where messages wait for the next
// update and a dispatch box where the scripts read them, the script packages
// listed on the disc, and the registry of every loaded package. All static.
//
// The resource manager registers each script package as it finishes loading
// and unregisters it before its memory goes, game code posts messages, and
// script objects look their scripts up in the registry, all through hooks
// that Init sets (resources/loading/ScriptPackageHooks.h, framework/FEMessagePort.h,
// ScriptObject::SetScriptManager). Main thread only.
class KoFEScriptManager {
public:
    using VMValue = VrnScriptVM::VMValue;

    static constexpr uint32_t kNumSlots = 48;
    static constexpr uint32_t kNumMessages = 128;
    static constexpr uint32_t kNumDirectoryEntries = 128;
    static constexpr int32_t kDefaultPriority = 20;

    // Lists the packages in "Scripts", prepares the slots (placed in the
    // arena: scripts hold a machine by its 32-bit address) and the boxes,
    // and connects the hooks. Again, it shuts down first.
    static void Init();
    // Lets go of every script without running "Exit", empties the boxes and
    // the registry and disconnects the hooks; the packages stay loaded.
    static void Shutdown();

    // Posts a message for the next update; false, and the message is lost,
    // when the post box is full, no running script has the target's name, or
    // the message's hash is 0 (which marks an empty entry: no script would
    // ever read it). Broadcasts (target 0) are accepted while there is room.
    static bool AddMessage(uint32_t sender, uint32_t target, uint32_t message, const VMValue& value,
                           uint32_t type);
    // The dispatch box's messages for `target` (broadcasts included), as an
    // array of five values per message: type, target, message, value,
    // sender. Targeted messages read are gone; broadcasts stay for the other
    // scripts of the update. False, `out` untouched, when there is none.
    static bool GetMessageQueue(uint32_t target, VMValue& out);
    // Whether message `message` for `target` is posted or dispatched and not
    // yet read.
    static bool IsMessageWaiting(uint32_t target, uint32_t message);
    // Stores a reply for the first slot running `script` without an unread
    // reply; false when there is none.
    static bool ReplyMessage(uint32_t script, const VMValue& value);

    // Starts a script: from the registry, or first loading (blocking) the
    // package on the disc whose file name it bears. Runs the script to its
    // first yield; one that ends there is ended at once. Returns the slot's
    // machine (also then), or null when the script is unknown or every slot
    // is busy.
    static KoScriptMachine* StartScript(uint32_t hash, int32_t priority, bool backgroundTicking);
    static KoScriptMachine* StartScript(const char* name, int32_t priority, bool backgroundTicking);
    // Ends every slot running the script; each runs its "Exit".
    static void KillScript(uint32_t hash);
    static KoScriptMachine* GetRunningScript(uint32_t hash);
    static bool IsScriptFinished(uint32_t hash);

    // Once per logic step: delivers the posted messages, ticks every running
    // script and ends those that finished, then drops the broadcasts.
    static void UpdateScripts();
    // Once per background frame while the main thread blocks: ticks the
    // scripts started with background ticking, except one being ticked or
    // started now.
    static void UpdateBackgroundScripts();

    // The render hooks: each script's "OnPrepareForRendering", "OnRender"
    // and, once enabled, "OnRenderToTexture" function, where it has one. No
    // machine call is in progress there: natives that need their calling
    // script (messages) do nothing.
    static void OnPrepareForRendering();
    static void OnRender();
    static void OnRenderToTexture();
    static void EnableRenderToTexture(bool on) { s_fEnableRenderToTexture = on; }
    // The remote script debugger, when the program opened one: scripts
    // started from then on register with it (null: none).
    static void SetDebugManager(VrnScriptVMDebugManager* manager) { s_pDebugManager = manager; }

    // Calls the function of that name hash in the first slot running the
    // script that has it, with the elements of `argument` (a collection) as
    // its arguments; the int 0 when there is none.
    static VMValue CallScriptFunction(uint32_t script, uint32_t function, const VMValue& argument);

    static VrnScriptPackageScript* GetScript(uint32_t hash);

    // Queues a script package (registered when it has loaded), waiting for
    // it when `blocking`.
    static void LoadScriptFile(const char* fileName, bool blocking);
    static bool IsLoaded(const char* fileName);
    // Registers a package held in memory by its owner, who unregisters it
    // before the memory goes; the number of script records it holds (0 when
    // refused).
    static int RegisterScriptFile(void* package, uint32_t size, const char* fileName);
    // A loaded package by its file name: it registered as it loaded, so this
    // returns its script count; 0 while it is loading, and for a resource
    // that is not a registered script package.
    static int RegisterScriptFile(const char* fileName);
    // Ends every running script of the package, then unregisters it.
    static bool UnregisterScriptFile(const void* package);
    // Releases a loaded package: its scripts end and it is unregistered when
    // its memory goes. A package still loading is left alone.
    static bool UnloadScriptFile(const char* fileName);

    // An array of the registered scripts' names, in ascending order of name hash.
    static VMValue GetScriptList();
    static int GetKeyboardPressed() { return 0; }

    // The slot of the front-end script that made the native call now running
    // in `vm`; null outside a machine call (render hooks) and for scripts of
    // other owners.
    static sMachineSlot* GetCallingSlot(const ScriptVM* vm);
    // The running slot whose machine is at `machine`; null for any other address.
    static sMachineSlot* FindRunningSlot(const void* machine);
    // Calls a function of the slot's script, with the slot as the call's
    // owner; refused (false, `result` untouched) for an offset where no
    // function starts and for a script whose code is running now, which
    // cannot be entered again.
    static bool CallSlotFunction(sMachineSlot& slot, int32_t offset, const VMValue* argument, VMValue& result);

    static sMachineSlot* scriptMachines; // kNumSlots, in the arena
    static sMachineSlot* pScriptMachineList[kNumSlots];
    static KoFEMessage messagePostBox[kNumMessages];
    static uint32_t pendingMessages;
    static KoFEMessage messageDispatcher[kNumMessages];
    // Every dispatcher entry from here on is free: the scripts ask for their
    // messages many times a frame, and most frames have few or none.
    static uint32_t dispatcherEnd;
    // Every slot from here on is free: a race runs a handful of scripts, and
    // the slots are walked several times a frame.
    static uint32_t slotsEnd;
    static sDirectoryEntry m_DirectoryEntry[kNumDirectoryEntries];
    static uint32_t m_uNumEntries;
    static uint32_t m_uCurrentEntry;
    static constexpr const char* m_szExtension = ".sbn";
    static KoScriptManager* scriptManager;
    static bool s_fEnableRenderToTexture;
    static VrnScriptVMDebugManager* s_pDebugManager;

private:
    static void EndSlot(sMachineSlot& slot);
    static void ClearTargetedMessages(uint32_t target);
    // Calls one render hook (an index into the hooks' list) in each slot
    // whose script has it.
    static void CallRenderHook(uint32_t hook);
};
