// The Frontend native group: script control, messages, waits, random
// numbers, the script list and the shop list.
#include "scripthost/frontend/VMFrontend.h"

#include "foundation/VornHash.h"
#include "foundation/memory/debug/HeapDumper.h"
#include "foundation/random/MTRandom.h"
#include "platform/ConsoleArithmetic.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/ScriptVM.h"

namespace VM {

namespace {

using VMValue = VrnScriptVM::VMValue;

constexpr uint32_t kMessageTypeSent = 1;
constexpr uint32_t kMessageTypePosted = 0;
constexpr int32_t kTicksPerSecond = 60;

bool haveIBeenHereBefore = false;

// Random_Number's own generator: its draws never disturb the game's.
KoRand s_numbers;

// The slot running the script that a machine value names; null for any
// value that names no running script.
sMachineSlot* ArgMachine(const Args* args, int i)
{
    return KoFEScriptManager::FindRunningSlot(ArgOpaque(args, i));
}

// Calls the function at `offset` in the slot's script: with the argument's
// elements when one is given. The result stays null when the call is refused.
void CallInto(sMachineSlot* slot, int32_t offset, const VMValue* argument, Args* args)
{
    VMValue result;
    if (slot != nullptr && offset != -1 && KoFEScriptManager::CallSlotFunction(*slot, offset, argument, result))
        args->result = result;
}

void DEMOHACK_HaveIBeenHereBefore(ScriptVM*, Args* args)
{
    args->result = haveIBeenHereBefore ? 1 : 0;
    haveIBeenHereBefore = true;
}

// Priority and wait count only when all three arguments are passed.
void Script_SpawnScript(ScriptVM* vm, Args* args)
{
    const uint32_t script = Arg<uint32_t>(args, 0);
    const bool full = args->noArgs == 3;
    if (args->firstTime)
        KoFEScriptManager::StartScript(script, full ? Arg<int32_t>(args, 1) : KoFEScriptManager::kDefaultPriority,
                                       false);
    if (full && Arg<int32_t>(args, 2) != 0 && !KoFEScriptManager::IsScriptFinished(script)) {
        args->result = 0;
        CallAgainNextTick(vm);
        return;
    }
    args->result = script;
}

void Script_KillScript(ScriptVM*, Args* args) { KoFEScriptManager::KillScript(Arg<uint32_t>(args, 0)); }

void Script_IsScriptRunning(ScriptVM*, Args* args)
{
    args->result = KoFEScriptManager::IsScriptFinished(Arg<uint32_t>(args, 0)) ? 0 : 1;
}

void Script_GetRunningScript(ScriptVM*, Args* args)
{
    SetResultOpaque(args, KoFEScriptManager::GetRunningScript(Arg<uint32_t>(args, 0)));
}

void Script_GetFunctionIndex(ScriptVM*, Args* args)
{
    if (const sMachineSlot* slot = ArgMachine(args, 0))
        args->result = slot->machine.m_ScriptVM.GetFunctionOffset(Arg<uint32_t>(args, 1));
}

void Script_CallScriptFunction(ScriptVM*, Args* args)
{
    const VMValue argument = ArgValue(args, 2);
    CallInto(ArgMachine(args, 0), Arg<int32_t>(args, 1), &argument, args);
}

void Script_Call(ScriptVM*, Args* args)
{
    const KoScriptMachine* machine = KoFEScriptManager::GetRunningScript(Arg<uint32_t>(args, 0));
    sMachineSlot* slot = KoFEScriptManager::FindRunningSlot(machine);
    if (slot == nullptr)
        return;
    const int32_t offset = slot->machine.m_ScriptVM.GetFunctionOffset(Arg<uint32_t>(args, 1));
    const VMValue argument = ArgValue(args, 2);
    CallInto(slot, offset, args->noArgs == 3 ? &argument : nullptr, args);
}

void Script_Assert(ScriptVM*, Args*) {}

// The shop's items: the columns of worksheet "Sheet1" that are for this
// console or for all.
const Worksheet* ShopSheet() { return SetupManager::GetShoppingList().GetWorksheet("Sheet1"); }

bool ForThisConsole(const Column& item)
{
    const uint32_t platform = item.GetUint("Platform", 0);
    return platform == Hash("Wii") || platform == Hash("All");
}

void Shopping_GetNumberOfItems(ScriptVM*, Args* args)
{
    const Worksheet* sheet = ShopSheet();
    const uint32_t columns = sheet != nullptr ? sheet->num_columns : 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < columns; ++i)
        count += ForThisConsole(*sheet->Columns()[i].get()) ? 1 : 0;
    if (OptionalArg<int32_t>(args, 0, 0) == 0) {
        args->result = count;
        return;
    }
    VMValue list;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&list, static_cast<int>(count)))
        return;
    int next = 0;
    for (uint32_t i = 0; i < columns; ++i) {
        if (!ForThisConsole(*sheet->Columns()[i].get()))
            continue;
        VMValue index;
        index = static_cast<int>(i);
        VrnScriptVMArrayTypeHandler::Set(list, next++, index);
    }
    args->result = list;
}

// An index that is no column of the shop list gives null.
void Shopping_GetItemDetails(ScriptVM*, Args* args)
{
    const Worksheet* sheet = ShopSheet();
    const int32_t index = Arg<int32_t>(args, 0);
    VMValue details;
    if (sheet == nullptr || index < 0 || static_cast<uint32_t>(index) >= sheet->num_columns ||
        !VrnScriptVMArrayTypeHandler::CreateArray(&details, 7))
        return;
    const Column& item = *sheet->Columns()[index].get();
    VMValue field;
    field = item.GetInt("Cost", 0);
    VrnScriptVMArrayTypeHandler::Set(details, 0, field);
    const char* const unsignedRows[] = {"ItemType", "CardText", "ItemImage", "ItemIP", "UnlockID"};
    for (int i = 0; i < 5; ++i) {
        field = item.GetUint(unsignedRows[i], 0);
        VrnScriptVMArrayTypeHandler::Set(details, i + 1, field);
    }
    // The table's text is kept for the whole run; an absent row gives a new
    // empty text (constant texts must lie in the arena).
    if (const char* preview = item.GetString("PreviewItem", nullptr); preview != nullptr)
        field = preview;
    else
        field = VrnScriptVM::CreateRefString("");
    VrnScriptVMArrayTypeHandler::Set(details, 6, field);
    args->result = details;
}

// Sends a request in the caller's name and waits for its reply. Outside a
// front-end script's call (a render hook) it sends nothing. A request the
// post box refuses (no such script running, the box full, no message) is
// answered with null at once: no reply could ever come, and the caller
// would wait for ever.
void Message_SendMessage(ScriptVM* vm, Args* args)
{
    sMachineSlot* caller = KoFEScriptManager::GetCallingSlot(vm);
    if (caller == nullptr)
        return;
    if (args->firstTime) {
        if (!KoFEScriptManager::AddMessage(caller->id, Arg<uint32_t>(args, 0), Arg<uint32_t>(args, 1),
                                           ArgValue(args, 2), kMessageTypeSent))
            return;
    } else if (caller->hasRetValue) {
        caller->hasRetValue = false;
        args->result = caller->retValue;
        caller->retValue = VrnScriptVM::null;
        return;
    }
    CallAgainNextTick(vm);
}

void Message_PostMessage(ScriptVM* vm, Args* args)
{
    const sMachineSlot* caller = KoFEScriptManager::GetCallingSlot(vm);
    const bool accepted = caller != nullptr &&
                          KoFEScriptManager::AddMessage(caller->id, Arg<uint32_t>(args, 0), Arg<uint32_t>(args, 1),
                                                        ArgValue(args, 2), kMessageTypePosted);
    args->result = accepted ? 0 : 1;
}

void Message_ReplyMessage(ScriptVM* vm, Args* args)
{
    if (!KoFEScriptManager::ReplyMessage(Arg<uint32_t>(args, 0), ArgValue(args, 1)))
        CallAgainNextTick(vm);
}

void Message_GetMessageQueue(ScriptVM* vm, Args* args)
{
    const sMachineSlot* caller = KoFEScriptManager::GetCallingSlot(vm);
    if (caller == nullptr)
        return;
    VMValue queue;
    if (KoFEScriptManager::GetMessageQueue(caller->id, queue)) {
        args->result = queue;
    } else if (HasArg(args, 0) && Arg<int32_t>(args, 0) == 1) {
        args->result = 0;
        CallAgainNextTick(vm);
    }
}

// Returns on the (60 x seconds + 1)-th tick after the first execution.
void WaitSeconds(ScriptVM* vm, Args* args)
{
    if (args->firstTime) {
        vm->m_uWaitCounter = 0;
        CallAgainNextTick(vm);
        return;
    }
    const uint32_t target = FloatToU32(static_cast<float>(kTicksPerSecond) * Arg<float>(args, 0));
    if (vm->m_uWaitCounter < target) {
        ++vm->m_uWaitCounter;
        CallAgainNextTick(vm);
    }
}

void GetScriptList(ScriptVM*, Args* args) { args->result = KoFEScriptManager::GetScriptList(); }

void GetKeyboardPressed(ScriptVM*, Args* args)
{
    args->result = static_cast<uint32_t>(KoFEScriptManager::GetKeyboardPressed());
}

// low up to high - 1; an empty range (high <= low) gives low.
void Random_Number(ScriptVM*, Args* args)
{
    const int32_t low = Arg<int32_t>(args, 0);
    const int32_t high = Arg<int32_t>(args, 1);
    if (high <= low) {
        args->result = low;
        return;
    }
    const uint32_t range = static_cast<uint32_t>(high) - static_cast<uint32_t>(low);
    const uint32_t r = s_numbers.Next() >> 1; // non-negative, as a signed draw
    args->result = static_cast<int32_t>(static_cast<uint32_t>(low) + r % range);
}

void FE_EnableRenderToTexture(ScriptVM*, Args* args)
{
    KoFEScriptManager::EnableRenderToTexture(Arg<int32_t>(args, 0) != 0);
}

// Marks the heap timeline where the main menu is entered.
void MemoryManager_Label(ScriptVM*, Args*) { AddHeapDumpMarker("Enter MainMenu.smos"); }

constexpr NativeBinding kFrontendNatives[] = {
    {"DEMOHACK_HaveIBeenHereBefore", DEMOHACK_HaveIBeenHereBefore},
    {"Script_SpawnScript", Script_SpawnScript},
    {"Script_KillScript", Script_KillScript},
    {"Script_IsScriptRunning", Script_IsScriptRunning},
    {"Script_GetRunningScript", Script_GetRunningScript},
    {"Script_GetFunctionIndex", Script_GetFunctionIndex},
    {"Script_CallScriptFunction", Script_CallScriptFunction},
    {"Script_Call", Script_Call},
    {"Script_Assert", Script_Assert},
    {"Shopping_GetNumberOfItems", Shopping_GetNumberOfItems},
    {"Shopping_GetItemDetails", Shopping_GetItemDetails},
    {"Message_SendMessage", Message_SendMessage},
    {"Message_PostMessage", Message_PostMessage},
    {"Message_ReplyMessage", Message_ReplyMessage},
    {"Message_GetMessageQueue", Message_GetMessageQueue},
    {"WaitSeconds", WaitSeconds},
    {"GetScriptList", GetScriptList},
    {"GetKeyboardPressed", GetKeyboardPressed},
    {"Random_Number", Random_Number},
    {"FE_EnableRenderToTexture", FE_EnableRenderToTexture},
    {"MemoryManager_Label", MemoryManager_Label},
};

} // namespace

} // namespace VM

void InstallFrontendNatives()
{
    InstallNativeFunctions(VM::kFrontendNatives);
    InstallNativeFunctions(VM::FrontendTextNatives());
}
