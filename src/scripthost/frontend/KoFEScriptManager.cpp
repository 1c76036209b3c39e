/*
 * Runs the front-end scripts in a fixed set of machine slots and carries messages to them in two
 * stages. StartScript finds a script in the registry, loading its package if need be, and gives it
 * the lowest free slot; UpdateScripts then ticks it until it finishes or is killed, and EndSlot
 * frees the slot. AddMessage fills the post box, UpdateScripts moves its entries to the dispatch
 * box before ticking, and GetMessageQueue hands them to a script. Everything is static state that
 * exists between Init and Shutdown. A script whose code is on the call stack is not entered again,
 * and its ending is put off through endRequested.
 */
#include "scripthost/frontend/KoFEScriptManager.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <span>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/ScriptObject.h"
#include "resources/formats/LoadRefusal.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/ScriptPackageHooks.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/KoScriptManager.h"
#include "script/debug/VrnScriptVMDebugHandler.h"
#include "scripthost/core/VrnScriptPackage.h"

sMachineSlot* KoFEScriptManager::scriptMachines = nullptr;
sMachineSlot* KoFEScriptManager::pScriptMachineList[kNumSlots] = {};
KoFEMessage KoFEScriptManager::messagePostBox[kNumMessages];
uint32_t KoFEScriptManager::pendingMessages = 0;
KoFEMessage KoFEScriptManager::messageDispatcher[kNumMessages];
uint32_t KoFEScriptManager::dispatcherEnd = 0;
uint32_t KoFEScriptManager::slotsEnd = 0;
sDirectoryEntry KoFEScriptManager::m_DirectoryEntry[kNumDirectoryEntries];
uint32_t KoFEScriptManager::m_uNumEntries = 0;
uint32_t KoFEScriptManager::m_uCurrentEntry = 0;
KoScriptManager* KoFEScriptManager::scriptManager = nullptr;
bool KoFEScriptManager::s_fEnableRenderToTexture = false;
VrnScriptVMDebugManager* KoFEScriptManager::s_pDebugManager = nullptr;

namespace {

using VMValue = VrnScriptVM::VMValue;

// The static_asserts tie each literal to Hash of the name it stands for, so a change to either one
// stops the build.
constexpr uint32_t kOnPrepareForRendering = 0x3618d414u;
constexpr uint32_t kOnRender = 0xbaa59db4u;
constexpr uint32_t kOnRenderToTexture = 0xba3b3d95u;
static_assert(Hash("OnPrepareForRendering") == kOnPrepareForRendering);
static_assert(Hash("OnRender") == kOnRender);
static_assert(Hash("OnRenderToTexture") == kOnRenderToTexture);

constexpr uint32_t kMessageTypePosted = 0;

// The render hooks, by the index CallRenderHook takes.
enum : uint32_t { kPrepareHook, kRenderHook, kRenderToTextureHook, kNumRenderHooks };
// Must keep the order of the enum above: CallRenderHook uses the same index for the name here and
// for the cached offset.
constexpr uint32_t kRenderHookNames[kNumRenderHooks] = {kOnPrepareForRendering, kOnRender, kOnRenderToTexture};

// Each slot's render hooks, looked up once for the image its script runs
// and forgotten when the slot ends (a later image may take the same
// memory): they are asked for twice a frame, and most scripts have none.
struct RenderHooks {
    // The key of the cache: the offsets count only while this equals the image the slot's VM
    // holds.
    const VrnScriptVM_ScriptBinaryHeader* image = nullptr;
    int32_t offsets[kNumRenderHooks] = {};
};
// Indexed by a slot's position in scriptMachines.
RenderHooks g_renderHooks[KoFEScriptManager::kNumSlots];

// The slots below slotsEnd, each read as the walk reaches it: a slot that a
// script started during the walk is visited as it would be in the whole
// list, and those past the end are free.
class UsedSlots {
public:
    class Iterator {
    public:
        sMachineSlot* operator*() const { return KoFEScriptManager::pScriptMachineList[m_index]; }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        // Tests with < because the end can drop below the index: at index 2 with slotsEnd 3,
        // ending that slot while slot 1 is busy lowers slotsEnd to 2, and the walk goes on to
        // index 3. A test for equality would miss the end.
        bool operator!=(std::default_sentinel_t) const { return m_index < KoFEScriptManager::slotsEnd; }

    private:
        uint32_t m_index = 0;
    };
    Iterator begin() const { return {}; }
    std::default_sentinel_t end() const { return {}; }
};

// A VM whose code is running now (a native of it is on the call stack): a
// second entry would build its frames over the arguments that native reads.
bool IsRunning(const sMachineSlot& slot)
{
    return slot.machine.m_ScriptVM.m_yielded == VrnScriptVM::YT_RUNNING;
}

void Clear(KoFEMessage& message)
{
    // A hash of 0 is what frees the entry. Type, sender and target keep their old values, which
    // mean nothing while the hash is 0.
    message.messageHash = 0;
    // Each update clears every free entry: a null is left as it is.
    if (message.value.m_type != SCVT_NULL)
        message.value = VrnScriptVM::null;
}

// The hooks the lower layers reach the manager by.
bool RegisterLoadedPackage(void* package, uint32_t size, const char* fileName)
{
    // A count of 0 covers a refused package as well as one without scripts. GetRefusal tells them
    // apart: a non-null reason means refused, with the place in the package put in `at`.
    if (KoFEScriptManager::RegisterScriptFile(package, size, fileName) > 0)
        return true;
    uint32_t at = 0;
    const char* why = KoFEScriptManager::scriptManager != nullptr ? KoFEScriptManager::scriptManager->GetRefusal(&at)
                                                                   : nullptr;
    if (why != nullptr)
        NoteLoadRefusal(fileName, "the script package is refused: %s (offset %u)", why, at);
    else
        NoteLoadRefusal(fileName, "the script package holds no script");
    return false;
}

void UnregisterUnloadedPackage(const void* package) { KoFEScriptManager::UnregisterScriptFile(package); }

bool PostFromGame(uint32_t sender, uint32_t target, uint32_t message, const VMValue& value)
{
    // The type is fixed here, so a message from the game is a posted one and no reply is expected.
    return KoFEScriptManager::AddMessage(sender, target, message, value, kMessageTypePosted);
}

} // namespace

void KoFEScriptManager::Init()
{
    // Without this, the pointers to the old slot array and registry would be overwritten below and
    // both would leak.
    if (scriptMachines != nullptr)
        Shutdown();
    // StartScript searches this listing when the registry does not know a script.
    m_uNumEntries = ListDirectory("Scripts", m_szExtension, true, true, m_DirectoryEntry, kNumDirectoryEntries);
    m_uCurrentEntry = 0;
    scriptMachines = new sMachineSlot[kNumSlots];
    for (uint32_t i = 0; i < kNumSlots; ++i) {
        // List and array share one order, so a slot's index in the list equals its distance from
        // scriptMachines, by which g_renderHooks is indexed.
        pScriptMachineList[i] = &scriptMachines[i];
        g_renderHooks[i] = RenderHooks();
    }
    slotsEnd = 0;
    for (uint32_t i = 0; i < kNumMessages; ++i) {
        Clear(messagePostBox[i]);
        Clear(messageDispatcher[i]);
    }
    pendingMessages = 0;
    dispatcherEnd = 0;
    scriptManager = new KoScriptManager;
    // The hooks are connected last: from here on other layers can call in, and they need the
    // slots, the boxes and the registry to be ready.
    ScriptObject::SetScriptManager(scriptManager);
    SetScriptPackageHooks({RegisterLoadedPackage, UnregisterUnloadedPackage, GetScript});
    FEMessagePort::Connect(PostFromGame);
    FEMessagePort::ConnectCall(CallScriptFunction);
}

void KoFEScriptManager::Shutdown()
{
    if (scriptMachines == nullptr)
        return;
    // The hooks go first, so that no other layer calls into the manager while its state is taken
    // apart.
    FEMessagePort::Disconnect();
    SetScriptPackageHooks({});
    ScriptObject::SetScriptManager(nullptr);
    // Lets go through the VM and not through EndSlot, which would clear the machine and run
    // "Exit". This comes before the registry is deleted.
    for (sMachineSlot* slot : pScriptMachineList)
        if (slot->machine.m_ScriptVM.GetScript() != nullptr)
            slot->machine.m_ScriptVM.UnregisterScript();
    // The boxes are static and outlive the slots, so values left in them would be held on to after
    // the shutdown.
    for (uint32_t i = 0; i < kNumMessages; ++i) {
        Clear(messagePostBox[i]);
        Clear(messageDispatcher[i]);
    }
    pendingMessages = 0;
    dispatcherEnd = 0;
    for (sMachineSlot*& slot : pScriptMachineList)
        slot = nullptr;
    slotsEnd = 0;
    delete[] scriptMachines;
    scriptMachines = nullptr;
    delete scriptManager;
    scriptManager = nullptr;
}

bool KoFEScriptManager::AddMessage(uint32_t sender, uint32_t target, uint32_t message, const VMValue& value,
                                   uint32_t type)
{
    // A post box with 128 messages waiting takes no more until UpdateScripts has emptied it.
    if (scriptMachines == nullptr || pendingMessages >= kNumMessages || message == 0)
        return false;
    if (target != 0 && IsScriptFinished(target))
        return false;
    // Entries are packed from 0 in the order of posting, so pendingMessages is both the count and
    // the next free index.
    KoFEMessage& entry = messagePostBox[pendingMessages++];
    entry.messageType = type;
    entry.senderHash = sender;
    entry.targetHash = target;
    entry.messageHash = message;
    entry.value = value;
    return true;
}

bool KoFEScriptManager::GetMessageQueue(uint32_t target, VMValue& out)
{
    // Entries from dispatcherEnd on are free, so the two passes below stop there.
    const std::span<KoFEMessage> entries(messageDispatcher, dispatcherEnd);
    int count = 0;
    // The first pass counts, because the array is created at its full size. One targeted message
    // and one broadcast give 10 elements, the second message starting at index 5. The test here
    // must select the same entries as the one in the second pass.
    for (const KoFEMessage& m : entries)
        if (m.messageHash != 0 && (m.targetHash == 0 || m.targetHash == target))
            ++count;
    VMValue queue;
    // Nothing has been cleared yet, so if the array cannot be created the messages stay for a
    // later call.
    if (count == 0 || !VrnScriptVMArrayTypeHandler::CreateArray(&queue, 5 * count))
        return false;
    int i = 0;
    for (KoFEMessage& m : entries) {
        if (m.messageHash == 0 || (m.targetHash != 0 && m.targetHash != target))
            continue;
        VMValue field;
        const uint32_t words[] = {m.messageType, m.targetHash, m.messageHash};
        for (uint32_t word : words) {
            field = word;
            VrnScriptVMArrayTypeHandler::Set(queue, i++, field);
        }
        VrnScriptVMArrayTypeHandler::Set(queue, i++, m.value);
        field = m.senderHash;
        VrnScriptVMArrayTypeHandler::Set(queue, i++, field);
        // Frees the entry but leaves dispatcherEnd as it is; UpdateScripts lowers it at the end of
        // its pass.
        if (m.targetHash != 0)
            Clear(m);
    }
    out = queue;
    return true;
}

bool KoFEScriptManager::IsMessageWaiting(uint32_t target, uint32_t message)
{
    // The target must match exactly, so a broadcast does not count as waiting for a named script,
    // although GetMessageQueue would hand it over.
    const auto waiting = [&](const KoFEMessage& m) { return m.targetHash == target && m.messageHash == message; };
    return std::any_of(messagePostBox, messagePostBox + pendingMessages, waiting) ||
           std::any_of(std::begin(messageDispatcher), std::end(messageDispatcher), waiting);
}

bool KoFEScriptManager::ReplyMessage(uint32_t script, const VMValue& value)
{
    if (scriptMachines == nullptr)
        return false;
    for (sMachineSlot* slot : UsedSlots()) {
        // Several slots may run the same script. While the first still holds an unread reply, a
        // second reply goes to the next such slot.
        if (slot->id == script && !slot->hasRetValue) {
            slot->hasRetValue = true;
            slot->retValue = value;
            return true;
        }
    }
    return false;
}

KoScriptMachine* KoFEScriptManager::StartScript(uint32_t hash, int32_t priority, bool backgroundTicking)
{
    if (scriptMachines == nullptr)
        return nullptr;
    VrnScriptPackageScript* script = GetScript(hash);
    if (script == nullptr) {
        // A listed package is loaded under the script's own name hash. The blocking load registers
        // it through RegisterLoadedPackage, which is why the second GetScript can succeed; it
        // still gives null if the package was refused or lacks the script.
        for (uint32_t i = 0; i < m_uNumEntries; ++i) {
            if (m_DirectoryEntry[i].hash_name != hash)
                continue;
            // The prefix takes 8 of the 16 extra bytes, and the rest leaves room for the
            // terminator.
            char path[sizeof(m_DirectoryEntry[i].file) + 16];
            std::snprintf(path, sizeof(path), "Scripts\\%s", m_DirectoryEntry[i].Name());
            LoadScriptFile(path, true);
            script = GetScript(hash);
            break;
        }
    }
    if (script == nullptr)
        return nullptr;
    // Taking the lowest free slot keeps the used ones together at the front, and so slotsEnd
    // small.
    for (uint32_t i = 0; i < kNumSlots; ++i) {
        sMachineSlot* slot = pScriptMachineList[i];
        if (slot->id != 0)
            continue;
        // The id and slotsEnd are set before the script first runs: its natives find their slot
        // through UsedSlots and a non-zero id, and messages to it are accepted only if it counts
        // as running. Taking slot 5 makes slotsEnd at least 6.
        slot->id = hash;
        slotsEnd = std::max(slotsEnd, i + 1);
        slot->priority = priority;
        if (s_pDebugManager != nullptr) {
            const VrnScriptPackageHeader* package = script->pPackageHeader.get();
            VrnScriptVM_DebuggingArgs args;
            args.pDebugManager = s_pDebugManager;
            args.pVMDebuggerName = "frontend";
            args.pScriptName = script->pName.get();
            args.pPackageName = package != nullptr ? package->pPackageName.get() : "";
            args.pPackageKey = package != nullptr ? package->key : nullptr;
            slot->machine.SetScript(script, true, &args);
        } else {
            slot->machine.SetScript(script, true);
        }
        slot->backgroundTicking = backgroundTicking;
        // Init runs script code, which may block the main thread; the flag keeps
        // UpdateBackgroundScripts from ticking this slot meanwhile.
        slot->backgroundSemaphore = true;
        const bool ended = slot->machine.Init(slot);
        slot->backgroundSemaphore = false;
        // endRequested is set here when the script was killed during Init, while its code was
        // still running.
        if (ended || slot->endRequested)
            EndSlot(*slot);
        return &slot->machine;
    }
    return nullptr;
}

KoScriptMachine* KoFEScriptManager::StartScript(const char* name, int32_t priority, bool backgroundTicking)
{
    return StartScript(Hash(name), priority, backgroundTicking);
}

void KoFEScriptManager::KillScript(uint32_t hash)
{
    // Free slots have the id 0, so a hash of 0 would match them.
    if (scriptMachines == nullptr || hash == 0)
        return;
    for (sMachineSlot* slot : UsedSlots())
        if (slot->id == hash)
            EndSlot(*slot);
}

KoScriptMachine* KoFEScriptManager::GetRunningScript(uint32_t hash)
{
    if (scriptMachines == nullptr || hash == 0)
        return nullptr;
    for (sMachineSlot* slot : UsedSlots())
        if (slot->id == hash)
            return &slot->machine;
    return nullptr;
}

// Also true for a script that was never started, and for the hash 0.
bool KoFEScriptManager::IsScriptFinished(uint32_t hash) { return GetRunningScript(hash) == nullptr; }

void KoFEScriptManager::UpdateScripts()
{
    if (scriptMachines == nullptr)
        return;
    // New messages fill the gaps left by read ones, lowest first. With entries 0 and 2 still
    // unread, three posted messages go to 1, 3 and 4, and dispatcherEnd becomes 5. The search
    // index carries on between messages, so they keep their order among themselves. A message that
    // finds no free entry is dropped.
    uint32_t dispatcher = 0;
    for (uint32_t i = 0; i < pendingMessages; ++i) {
        while (dispatcher < kNumMessages && messageDispatcher[dispatcher].messageHash != 0)
            ++dispatcher;
        if (dispatcher < kNumMessages) {
            messageDispatcher[dispatcher++] = messagePostBox[i];
            dispatcherEnd = std::max(dispatcherEnd, dispatcher);
        }
        Clear(messagePostBox[i]);
    }
    // Reset before the scripts run: what they post during their tick starts again at entry 0 and
    // is delivered by the next update.
    pendingMessages = 0;

    for (sMachineSlot* slot : UsedSlots()) {
        if (slot->id == 0 || IsRunning(*slot))
            continue;
        // Already set when the script was ended during a render hook or a direct call, neither of
        // which frees the slot. Such a script is ended now without another tick.
        bool ended = slot->endRequested;
        if (!ended) {
            slot->backgroundSemaphore = true;
            ended = slot->machine.Update(slot);
            slot->backgroundSemaphore = false;
        }
        // Read again, since the script may have been killed during the tick just made.
        if (ended || slot->endRequested)
            EndSlot(*slot);
    }

    // Every script has had its turn by now. Targeted messages not yet read stay for later updates.
    for (KoFEMessage& m : std::span(messageDispatcher, dispatcherEnd))
        if (m.targetHash == 0)
            Clear(m);
    // Drops the free entries at the tail only. With entry 0 unread and a broadcast just cleared
    // from entry 3, dispatcherEnd falls from 4 to 1; a gap below a used entry stays and is filled
    // by a later delivery.
    while (dispatcherEnd > 0 && messageDispatcher[dispatcherEnd - 1].messageHash == 0)
        --dispatcherEnd;
}

void KoFEScriptManager::UpdateBackgroundScripts()
{
    if (scriptMachines == nullptr)
        return;
    // Ticks without delivering posted messages or dropping broadcasts, which are left to
    // UpdateScripts.
    for (sMachineSlot* slot : UsedSlots()) {
        if (slot->id == 0 || !slot->backgroundTicking || slot->backgroundSemaphore || IsRunning(*slot))
            continue;
        // The order matters: a pending end skips the tick, and the second read of endRequested
        // catches a kill made during it.
        if (slot->endRequested || slot->machine.Update(slot) || slot->endRequested)
            EndSlot(*slot);
    }
}

void KoFEScriptManager::CallRenderHook(uint32_t hook)
{
    if (scriptMachines == nullptr)
        return;
    for (sMachineSlot* slot : UsedSlots()) {
        if (slot->id == 0 || IsRunning(*slot))
            continue;
        ScriptVM& vm = slot->machine.m_ScriptVM;
        RenderHooks& hooks = g_renderHooks[slot - scriptMachines];
        // Looks up the three offsets when the slot has a new image. A negative offset, meaning the
        // script lacks the function, is cached too, so its absence costs no further lookups.
        if (hooks.image != vm.GetScript()) {
            hooks.image = vm.GetScript();
            for (uint32_t i = 0; i < kNumRenderHooks; ++i)
                hooks.offsets[i] = vm.GetFunctionOffset(kRenderHookNames[i]);
        }
        const int32_t offset = hooks.offsets[hook];
        if (offset >= 0) {
            VMValue ignored;
            // Passes on the VM's present object instead of a new ScriptMachineContext, and
            // discards whatever the hook returns.
            vm.CallFunction(ignored, SCVT_UNKNOWN, offset, vm.pObject);
        }
    }
}

void KoFEScriptManager::OnPrepareForRendering() { CallRenderHook(kPrepareHook); }

void KoFEScriptManager::OnRender() { CallRenderHook(kRenderHook); }

void KoFEScriptManager::OnRenderToTexture()
{
    if (s_fEnableRenderToTexture)
        CallRenderHook(kRenderToTextureHook);
}

bool KoFEScriptManager::CallSlotFunction(sMachineSlot& slot, int32_t offset, const VMValue* argument,
                                         VMValue& result)
{
    ScriptVM& vm = slot.machine.m_ScriptVM;
    if (!vm.IsFunctionOffset(offset))
        return false;
    if (IsRunning(slot)) {
        DebugTTYPrint(tty::kScript, "call into a script whose code is running refused\n");
        return false;
    }
    // Natives called from the function find their slot through this context: GetCallingSlot reads
    // it from the VM and checks both pointers. It lives on the stack and so serves this one call.
    ScriptMachineContext context{&slot.machine, &slot};
    if (argument != nullptr)
        vm.CallFunctionWithArgs(result, SCVT_UNKNOWN, offset, &context, *argument);
    else
        vm.CallFunction(result, SCVT_UNKNOWN, offset, &context);
    return true;
}

VrnScriptVM::VMValue KoFEScriptManager::CallScriptFunction(uint32_t script, uint32_t function,
                                                           const VMValue& argument)
{
    VMValue result;
    // The int 0 is the answer unless a function is called and sets another.
    result = 0;
    if (scriptMachines == nullptr)
        return result;
    for (sMachineSlot* slot : UsedSlots()) {
        if (slot->id != script)
            continue;
        const int32_t offset = slot->machine.m_ScriptVM.GetFunctionOffset(function);
        // A slot whose script lacks the function is passed over for the next one. The first that
        // has it ends the search even if CallSlotFunction refuses the call, and the result is then
        // still 0.
        if (offset >= 0) {
            CallSlotFunction(*slot, offset, &argument, result);
            break;
        }
    }
    return result;
}

VrnScriptPackageScript* KoFEScriptManager::GetScript(uint32_t hash)
{
    return scriptManager != nullptr ? scriptManager->GetScript(hash) : nullptr;
}

void KoFEScriptManager::LoadScriptFile(const char* fileName, bool blocking)
{
    DebugTTYPrint(tty::kScript, "LoadScriptFile: %s\n", fileName);
    ResourceManager* rm = ResourceManager::s_pResourceManager;
    // Registers nothing itself: the resource manager does so through RegisterLoadedPackage when
    // the load finishes.
    rm->LoadScriptResource(fileName, false, false);
    if (blocking)
        rm->WaitLoad(fileName);
}

bool KoFEScriptManager::IsLoaded(const char* fileName)
{
    // Tests just that no load is under way, without looking for a loaded record as
    // RegisterScriptFile does.
    return !ResourceManager::s_pResourceManager->IsLoading(fileName);
}

int KoFEScriptManager::RegisterScriptFile(void* package, uint32_t size, const char* fileName)
{
    return scriptManager != nullptr ? scriptManager->RegisterScriptFile(package, size, fileName) : 0;
}

int KoFEScriptManager::RegisterScriptFile(const char* fileName)
{
    ResourceManager* rm = ResourceManager::s_pResourceManager;
    if (scriptManager == nullptr || rm->IsLoading(fileName))
        return 0;
    const ResourceManager::ResDataBase* record = rm->FindRecord(Hash(fileName), 0);
    // The type and the load state are checked before the resource is read as a package header
    // below.
    if (record == nullptr || record->m_eType != Res_ScriptFile ||
        record->m_eLoadState != ResourceManager::LoadState_Loaded) {
        DebugTTYPrint(tty::kScript, "RegisterScriptFile: %s is not a loaded script package\n", fileName);
        return 0;
    }
    return static_cast<const VrnScriptPackageHeader*>(record->m_resource.p_binary)->numScripts;
}

bool KoFEScriptManager::UnregisterScriptFile(const void* package)
{
    if (scriptManager == nullptr || package == nullptr)
        return true;
    // The scripts end while the registry still knows them, since the lookup by id below is what
    // shows which package a slot belongs to. KillScript ends all slots with that id, so the walk
    // then meets them as free ones, or again if their end was put off.
    for (sMachineSlot* slot : UsedSlots()) {
        if (slot->id == 0)
            continue;
        const VrnScriptPackageScript* script = scriptManager->GetScript(slot->id);
        if (script != nullptr && script->pPackageHeader.get() == package)
            KillScript(slot->id);
    }
    scriptManager->UnregisterScriptFile(package);
    return true;
}

bool KoFEScriptManager::UnloadScriptFile(const char* fileName)
{
    ResourceManager* rm = ResourceManager::s_pResourceManager;
    if (!rm->IsLoading(fileName))
        rm->UnloadResource(fileName);
    return true;
}

VrnScriptVM::VMValue KoFEScriptManager::GetScriptList()
{
    VMValue list;
    // The list is still the value it was constructed with when there is no registry or the array
    // cannot be created.
    if (scriptManager == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&list, scriptManager->GetScriptCount()))
        return list;
    int i = 0;
    scriptManager->ForEachScript([&](const VrnScriptPackageScript& script) {
        VMValue name;
        name = const_cast<char*>(script.pName.get()); // a counted copy: the package may go first
        VrnScriptVMArrayTypeHandler::Set(list, i++, name);
    });
    return list;
}

sMachineSlot* KoFEScriptManager::GetCallingSlot(const ScriptVM* vm)
{
    const auto* context = static_cast<const ScriptMachineContext*>(vm->pObject);
    if (context == nullptr || scriptMachines == nullptr)
        return nullptr;
    // The context may come from a machine of another owner, so it counts only if it names a slot
    // in use here and the machine inside that slot.
    for (sMachineSlot* slot : UsedSlots())
        if (slot == context->owner && &slot->machine == context->machine && slot->id != 0)
            return slot;
    return nullptr;
}

sMachineSlot* KoFEScriptManager::FindRunningSlot(const void* machine)
{
    if (machine == nullptr || scriptMachines == nullptr)
        return nullptr;
    // Compares addresses without reading through `machine`, so a value a script kept after its
    // target ended can be passed.
    for (sMachineSlot* slot : UsedSlots())
        if (&slot->machine == machine && slot->id != 0)
            return slot;
    return nullptr;
}

void KoFEScriptManager::ClearTargetedMessages(uint32_t target)
{
    for (KoFEMessage& m : messageDispatcher)
        if (m.targetHash == target)
            Clear(m);
}

// A reply left for the slot's script goes with it, so that the next script
// started in the slot never reads it as its own.
void KoFEScriptManager::EndSlot(sMachineSlot& slot)
{
    // The VM cannot be cleared under its own running code. The end is only noted, and StartScript
    // or one of the update methods completes it once the code has returned.
    if (IsRunning(slot)) {
        slot.endRequested = true;
        return;
    }
    // Needs the id, so it comes before the id is zeroed. Unread messages would otherwise wait for
    // the next script started under the same name.
    ClearTargetedMessages(slot.id);
    // The slot keeps its id during this call, so natives used by the script's "Exit" can still
    // find their slot.
    slot.machine.Clear(&slot);
    slot.id = 0;
    g_renderHooks[&slot - scriptMachines] = RenderHooks();
    slot.endRequested = false;
    slot.hasRetValue = false;
    slot.retValue = VrnScriptVM::null;
    // Steps back over free slots at the end. With slots 0, 1 and 3 in use, ending slot 1 leaves
    // slotsEnd at 4, and ending slot 3 after that lowers it to 1.
    while (slotsEnd > 0 && pScriptMachineList[slotsEnd - 1]->id == 0)
        --slotsEnd;
}
