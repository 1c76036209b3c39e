#include "scripthost/core/KoScriptMachine.h"

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "scripthost/core/VrnScriptPackage.h"

namespace {

// A script the VM stopped (a fault in its code) can never run again: it
// counts as ended, so that its owner clears it and frees its slot.
bool Stopped(const ScriptVM& vm)
{
    if (vm.m_yielded != VrnScriptVM::YT_STOP)
        return false;
    DebugTTYPrint(tty::kScript, "script machine: the script stopped on an error and ends\n");
    return true;
}

} // namespace

void KoScriptMachine::SetScript(const VrnScriptPackageScript* script, bool tickOnUpdate,
                                const VrnScriptVM_DebuggingArgs* debugArgs)
{
    m_ScriptVM.RegisterScript(script != nullptr ? script->pScript.get() : nullptr, debugArgs);
    m_bTickOnUpdate = tickOnUpdate;
}

bool KoScriptMachine::Init(void* owner)
{
    m_PauseFrameCount = 0;
    ScriptMachineContext context{this, owner};
    VrnScriptVM::VMValue ignored;
    return m_ScriptVM.RunScript(ignored, SCVT_UNKNOWN, &context) || Stopped(m_ScriptVM);
}

bool KoScriptMachine::Update(void* owner)
{
    if (m_PauseFrameCount == -1)
        return false;
    if (m_PauseFrameCount != 0) {
        --m_PauseFrameCount;
        return false;
    }
    ScriptMachineContext context{this, owner};
    VrnScriptVM::VMValue yielded;
    if (m_ScriptVM.TickScript(yielded, SCVT_INT, &context) || Stopped(m_ScriptVM))
        return true;
    // A native that asked to be called again runs on the very next update,
    // whatever value it left meanwhile.
    m_PauseFrameCount = m_ScriptVM.m_yielded == VrnScriptVM::YT_FUNCTION ? 0 : yielded.get<int>();
    return false;
}

void KoScriptMachine::Clear(void* owner)
{
    const int32_t exit = m_ScriptVM.GetFunctionOffset(Hash("Exit"));
    if (exit >= 0) {
        ScriptMachineContext context{this, owner};
        VrnScriptVM::VMValue ignored;
        m_ScriptVM.CallFunction(ignored, SCVT_UNKNOWN, exit, &context);
    }
    m_ScriptVM.UnregisterScript();
    m_ScriptVM.ScriptEnded();
}
