/*
 * Connects a game object to the scripts that drive part of its behaviour. SpawnScript resolves a
 * hash through the shared script manager, loads the script into a free machine and records where
 * its standard functions are; later standard calls go straight to the recorded VM and offset,
 * while other calls search the machines by hash. Both routes end in Call, which supplies the
 * machine and this object as context. A native pointer is first wrapped in an argument array that
 * all objects share.
 */
#include "framework/ScriptObject.h"

#include <new>

#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/KoScriptManager.h"
#include "scripthost/core/VrnScriptPackage.h"

using VMValue = VrnScriptVM::VMValue;

const char* const ScriptObject::s_sStandardScriptFunctionNames[kNumStandardScriptFunctions] = {
    "UpdateLogic", "HandleCollision", "ChangeState", "TriggerItem", "Initialise", "Cleanup",
    "GetCurrentState", "GetItemState_AnimLengthInSeconds", "GetItemState_AnimNameHash",
};

namespace {

// The shared argument array is never destroyed: at exit the type handlers
// its release would call may be gone already.
alignas(VMValue) unsigned char s_argArrayStorage[sizeof(VMValue)];

// Borrowed: nothing here frees it, so it has to outlive the look-ups or be replaced through
// SetScriptManager.
const KoScriptManager* s_pScripts = nullptr;

const VrnScriptPackageScript* FindScript(uint32_t hash)
{
    return s_pScripts != nullptr ? s_pScripts->GetScript(hash) : nullptr;
}

} // namespace

VMValue& ScriptObject::s_argArray = *new (s_argArrayStorage) VMValue();
bool ScriptObject::s_bArgArrayReady = false;

ScriptObject::ScriptObject()
{
    // The null VM is what marks an entry as empty for CallStandardScriptFunction, so offset and VM
    // are set and cleared together.
    for (int i = 0; i < kNumStandardScriptFunctions; ++i) {
        m_iStandardScriptFunctionOffset[i] = -1;
        m_pStandardScriptFunctionVM[i] = nullptr;
    }
}

void ScriptObject::SetScriptManager(const KoScriptManager* scripts)
{
    s_pScripts = scripts;
}

void ScriptObject::SpawnScript(uint32_t uScriptHash, bool bAutoTick)
{
    const VrnScriptPackageScript* script = FindScript(uScriptHash);
    if (script == nullptr)
        return;
    for (KoScriptMachine& machine : m_ScriptMachines) {
        if (machine.m_ScriptVM.GetScript() != nullptr)
            continue;
        machine.SetScript(script, bAutoTick);
        // The script runs to its first yield before the entries below are filled, so a standard
        // call made during that run still uses the earlier entries.
        machine.Init(this);
        for (int i = 0; i < kNumStandardScriptFunctions; ++i) {
            const int32_t offset = machine.m_ScriptVM.GetFunctionOffset(s_sStandardScriptFunctionNames[i]);
            if (offset >= 0) {
                m_iStandardScriptFunctionOffset[i] = offset;
                m_pStandardScriptFunctionVM[i] = &machine.m_ScriptVM;
            }
        }
        return;
    }
}

void ScriptObject::KillScript(uint32_t uScriptHash)
{
    // The hash has to resolve here too: with no manager set, this stops nothing, while
    // ClearAllScripts still works.
    const VrnScriptPackageScript* script = FindScript(uScriptHash);
    if (script == nullptr)
        return;
    // No early exit, because SpawnScript lets the same script occupy both machines.
    for (KoScriptMachine& machine : m_ScriptMachines)
        if (machine.m_ScriptVM.GetScript() == script->pScript.get())
            StopMachine(machine);
}

void ScriptObject::ClearAllScripts()
{
    for (KoScriptMachine& machine : m_ScriptMachines)
        StopMachine(machine);
}

void ScriptObject::StopMachine(KoScriptMachine& machine)
{
    // Clearing comes first, so the entries still point into this machine while the script's "Exit"
    // runs. Afterwards only its own entries are emptied, and they stay so until a later
    // SpawnScript fills them.
    machine.Clear(nullptr);
    for (int i = 0; i < kNumStandardScriptFunctions; ++i) {
        if (m_pStandardScriptFunctionVM[i] == &machine.m_ScriptVM) {
            m_iStandardScriptFunctionOffset[i] = -1;
            m_pStandardScriptFunctionVM[i] = nullptr;
        }
    }
}

void ScriptObject::UpdateScriptVM()
{
    // Each machine is tested just before its tick, so a script that machine 0's tick removes from
    // machine 1 is not ticked.
    for (KoScriptMachine& machine : m_ScriptMachines)
        if (machine.m_ScriptVM.GetScript() != nullptr && machine.m_bTickOnUpdate)
            machine.Update(this);
}

VMValue ScriptObject::Call(ScriptVM& vm, int32_t offset, const VMValue& args)
{
    // Finds the machine that owns `vm`, which the context needs. `vm` must belong to this object:
    // whatever is not machine 0's VM is taken to be machine 1's.
    KoScriptMachine& machine = &vm == &m_ScriptMachines[0].m_ScriptVM ? m_ScriptMachines[0] : m_ScriptMachines[1];
    ScriptMachineContext context{&machine, this};
    VMValue result;
    vm.CallFunctionWithArgs(result, SCVT_UNKNOWN, offset, &context, args);
    return result;
}

VMValue ScriptObject::CallScriptFunction(uint32_t uFunctionNameHash, const VMValue& args)
{
    for (int i = 1; i >= 0; --i) {
        ScriptVM& vm = m_ScriptMachines[i].m_ScriptVM;
        const int32_t offset = vm.GetFunctionOffset(uFunctionNameHash);
        if (offset >= 0)
            return Call(vm, offset, args);
    }
    return VMValue();
}

VMValue ScriptObject::CallScriptFunction(uint32_t uFunctionNameHash, void* pObj, VrnScriptVarType ePointerType)
{
    return CallScriptFunction(uFunctionNameHash, NativeArgument(pObj, ePointerType));
}

VMValue ScriptObject::CallStandardScriptFunction(StandardScriptFunction_t eFunction, const VMValue& args)
{
    // `eFunction` indexes the table unchecked, so it must be below kNumStandardScriptFunctions.
    ScriptVM* vm = m_pStandardScriptFunctionVM[eFunction];
    if (vm == nullptr)
        return VMValue();
    return Call(*vm, m_iStandardScriptFunctionOffset[eFunction], args);
}

VMValue ScriptObject::CallStandardScriptFunction(StandardScriptFunction_t eFunction, void* pObj,
                                                 VrnScriptVarType ePointerType)
{
    return CallStandardScriptFunction(eFunction, NativeArgument(pObj, ePointerType));
}

// The result refers to the shared array, so it holds this argument only until the next call here,
// from whichever object.
const VMValue& ScriptObject::NativeArgument(void* pObj, VrnScriptVarType ePointerType)
{
    if (!s_bArgArrayReady)
        s_bArgArrayReady = VrnScriptVMArrayTypeHandler::CreateArray(&s_argArray, 1);
    // The array takes the reference it keeps; the value handed to it holds
    // none, so that no count is taken only to be dropped again.
    VrnScriptVM::VMStackElement payload;
    payload.SetPointer(pObj != nullptr ? pObj : this);
    VMValue argument;
    argument.Adopt(payload, ePointerType);
    VrnScriptVMArrayTypeHandler::Set(s_argArray, 0, argument);
    // Adopt took no reference, so the value must let go before its destructor gives back one it
    // never held.
    argument.Forget();
    return s_argArray;
}

VMValue ScriptObject::PointerValue(void* pObj, VrnScriptVarType ePointerType)
{
    VrnScriptVM::VMStackElement payload;
    payload.SetPointer(pObj);
    // The value holds its own reference; an array it is stored in takes
    // another.
    VrnScriptVM::HandleIncRef(payload, ePointerType);
    VMValue value;
    value.Adopt(payload, ePointerType);
    return value;
}
