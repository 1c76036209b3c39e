#pragma once

#include <cstdint>

#include "scripthost/core/ScriptVM.h"

struct VrnScriptPackageScript;
class KoScriptMachine;

// What a machine hands its VM for each call: natives reach the calling
// machine and its owner through ScriptVM::pObject while that call runs.
struct ScriptMachineContext {
    KoScriptMachine* machine;
    void* owner; // as the caller passed it to Init, Update or Clear
};

// One running script: a VM bound to a registered script, and a frame-wait
// counter set by what the script yields. Its owner starts it (Init), ticks
// it once per update (Update) and ends it (Clear) when Init or Update
// reports the end; the machine never clears itself.
class KoScriptMachine {
public:
    KoScriptMachine() = default;
    KoScriptMachine(const KoScriptMachine&) = delete;
    KoScriptMachine& operator=(const KoScriptMachine&) = delete;

    // Registers the record's compiled script with the VM.
    // With debugging arguments the script's VM is watched by their debugger.
    void SetScript(const VrnScriptPackageScript* script, bool tickOnUpdate,
                   const VrnScriptVM_DebuggingArgs* debugArgs = nullptr);
    // Runs the script from its entry to its first yield; true when it has
    // ended already. The value of that first yield is ignored.
    bool Init(void* owner);
    // One update: resumes the script when its wait has run out; true when
    // it has ended. A yield of N >= 0 resumes it on the (N+1)-th update
    // after; -1 parks it until Clear.
    bool Update(void* owner);
    // Runs the script's "Exit" function, if it has one, then unregisters it.
    void Clear(void* owner);

    ScriptVM m_ScriptVM;
    int32_t m_PauseFrameCount = 0; // updates still to skip; -1: never resumed
    bool m_bTickOnUpdate = true;   // owners with a generic update tick only these
};
