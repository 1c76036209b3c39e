#pragma once

#include <cstdint>

#include "script/VrnScriptVM.h"

// The game's script VM: native calls go through the native function table,
// and every entry into the VM records a context pointer that the natives of
// that call can read (a machine passes its ScriptMachineContext).
class ScriptVM : public VrnScriptVM {
public:
    ScriptVM() = default;
    ~ScriptVM() override;

    // Called with the VM whenever its script ends (its machine clears it, or
    // the VM is destroyed), so natives that keep something for the script
    // (an animation's loop callback into it) let it go. Each group sets its
    // own hook once; they run in the order set.
    using EndHook = void (*)(ScriptVM* vm);
    static void SetEndHook(EndHook hook);
    void ScriptEnded();

    // Splits the index into group (high byte) and position (low byte) and
    // calls that native. An index outside the table, or a position whose
    // row holds no native, is reported as a run-time error and the call's
    // value stays null.
    void IndexFunctionHandler(VrnScriptVM_IndexFunctionArgs* args) override;
    void RegisterUpdatedScriptHandler(bool) override {}
    // Writes the text as it stands on the script channel.
    virtual void DebugPrint(const char* text);

    // The VM's entry points, each run with `context` in pObject; true when
    // the code ran to its end, false when it yielded, waits in a native or
    // stopped. pObject returns to its previous value afterwards, so it never
    // outlives the caller's context.
    bool RunScript(VMValue& result, VrnScriptVarType wanted, void* context);
    bool TickScript(VMValue& result, VrnScriptVarType wanted, void* context);
    bool CallFunction(VMValue& result, VrnScriptVarType wanted, int32_t offset, void* context);
    bool CallFunctionWithArgs(VMValue& result, VrnScriptVarType wanted, int32_t offset, void* context,
                              const VMValue& args);

    // The context of the call in progress; null outside any call.
    void* pObject = nullptr;
    // Ticks counted by the frame-wait native in progress: each VM waits on
    // its own count, so scripts waiting side by side keep their own time.
    uint32_t m_uWaitCounter = 0;

private:
    class ContextScope;
};
