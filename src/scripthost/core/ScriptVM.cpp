/*
 * Connects the base script VM to the game. Each entry point sets pObject for the length of one
 * call, and native calls made by the script arrive at IndexFunctionHandler, which looks them up in
 * the native function table. When a script ends, the hooks shared by all VMs are run so that
 * natives can drop what they kept for it.
 */
#include "scripthost/core/ScriptVM.h"

#include "foundation/DebugTTY.h"
#include "scripthost/core/NativeFunctionTable.h"

// Restoring the saved pointer, not null, lets calls nest: if a native running under context A
// calls a function with context B, A is back when that call returns. Copying is deleted because a
// second destructor would restore the pointer again.
class ScriptVM::ContextScope {
public:
    ContextScope(ScriptVM* vm, void* context) : m_vm(vm), m_saved(vm->pObject) { vm->pObject = context; }
    ~ContextScope() { m_vm->pObject = m_saved; }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ScriptVM* m_vm;
    void* m_saved;
};

namespace {

// Few groups keep anything for a script: a handful of hooks covers them.
constexpr int kMaxEndHooks = 4;
// Filled from the front and never emptied, so the first null marks the end of the hooks in use.
ScriptVM::EndHook g_scriptVmEndHooks[kMaxEndHooks] = {};

} // namespace

// A VM whose script was already ended runs the hooks again here, so a hook must cope with a VM it
// keeps nothing for.
ScriptVM::~ScriptVM() { ScriptEnded(); }

void ScriptVM::ScriptEnded()
{
    for (EndHook hook : g_scriptVmEndHooks)
        if (hook != nullptr)
            hook(this);
}

void ScriptVM::SetEndHook(EndHook hook)
{
    for (EndHook& slot : g_scriptVmEndHooks) {
        // Setting the same hook again takes no second slot. A fifth different hook is reported and
        // dropped.
        if (slot == hook)
            return;
        if (slot == nullptr) {
            slot = hook;
            return;
        }
    }
    DebugTTYPrint(tty::kSystem, "ScriptVM: no room for another script-end hook\n");
}

void ScriptVM::IndexFunctionHandler(VrnScriptVM_IndexFunctionArgs* args)
{
    const auto index = static_cast<uint32_t>(args->index);
    const uint32_t group = index >> 8;
    const uint32_t position = index & 0xFF;
    // The group is checked before it indexes the table array. With 36 groups, 0x2400 (group 36) is
    // refused here, while 0x231A passes and is refused below, as Leaderboards ends at position 25.
    if (index > 0xFFFF || group >= kNumNativeFunctionGroups) {
        RuntimeError("native index 0x%04x refused: there is no group %u\n", index, group);
        return;
    }
    const sNativeFunctionGroup& table = g_native_function_groups[group];
    if (position >= table.num_functons) {
        RuntimeError("native index 0x%04x refused: group %s has no native %u\n", index,
                     GetNativeFunctionGroupName(group), position);
        return;
    }
    const VM::NativeFunction native = table.p_functions[position];
    if (native == nullptr) {
        RuntimeError("native %s %u (index 0x%04x) not available\n", GetNativeFunctionGroupName(group), position,
                     index);
        return;
    }
    native(this, args);
}

void ScriptVM::DebugPrint(const char* text)
{
    // The text goes through "%s" so that a percent sign in it is printed, not read as a format.
    DebugTTYPrint(tty::kScript, "%s", text);
}

bool ScriptVM::RunScript(VMValue& result, VrnScriptVarType wanted, void* context)
{
    ContextScope scope(this, context);
    return VrnScriptVM::RunScript(result, wanted) != 0;
}

bool ScriptVM::TickScript(VMValue& result, VrnScriptVarType wanted, void* context)
{
    // The context is also dropped when a script yields, so each tick has to pass it again.
    ContextScope scope(this, context);
    return VrnScriptVM::TickScript(result, wanted) != 0;
}

bool ScriptVM::CallFunction(VMValue& result, VrnScriptVarType wanted, int32_t offset, void* context)
{
    ContextScope scope(this, context);
    return VrnScriptVM::CallFunction(result, wanted, offset) != 0;
}

bool ScriptVM::CallFunctionWithArgs(VMValue& result, VrnScriptVarType wanted, int32_t offset, void* context,
                                    const VMValue& args)
{
    ContextScope scope(this, context);
    return VrnScriptVM::CallFunctionWithArgs(result, wanted, offset, args) != 0;
}
