#pragma once

#include <cstdint>

#include "script/VrnScriptVM.h"
#include "scripthost/core/KoScriptMachine.h"

class KoScriptManager;

// Base of game objects whose behaviour is partly scripted. An object runs
// up to two scripts at once, one per machine, ticks them with its logic
// update, and lets native code call their functions by name hash. The nine
// standard functions are looked up once when a script starts, so the most
// frequent calls need no look-up.
//
// Objects hand themselves to scripts as arena addresses: a script object
// lives in game memory.
class ScriptObject {
public:
    enum StandardScriptFunction_t : int32_t {
        kUpdateLogic,
        kHandleCollision,
        kChangeState,
        kTriggerItem,
        kInitialise,
        kCleanup,
        kGetCurrentState,
        kGetItemState_AnimLengthInSeconds,
        kGetItemState_AnimNameHash,
        kNumStandardScriptFunctions
    };
    // The script function name of each standard function, in enum order.
    static const char* const s_sStandardScriptFunctionNames[kNumStandardScriptFunctions];

    ScriptObject();
    virtual ~ScriptObject() = default;
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;

    // Where scripts are looked up by name hash; null (the start) makes every
    // script unknown. Set at start-up by the owner of the script packages.
    static void SetScriptManager(const KoScriptManager* scripts);

    // Starts the script in the first machine without one and runs it to its
    // first yield. The standard functions it defines take their entries;
    // those it lacks keep theirs. Does nothing for an unknown script or
    // when both machines are busy.
    void SpawnScript(uint32_t uScriptHash, bool bAutoTick);
    // Stops every machine running that script (its "Exit" runs) and clears
    // the standard entries that pointed into it.
    void KillScript(uint32_t uScriptHash);
    // Stops both machines and clears every standard entry.
    void ClearAllScripts();
    // Ticks machine 0, then machine 1, each when it holds a script that
    // ticks on update. Owners call it once per logic step.
    void UpdateScriptVM();

    // Calls a function by name hash in the last machine whose script has it
    // (machine 1 before machine 0), with this object as owner and the
    // elements of `args` as arguments; null when no script has it.
    VrnScriptVM::VMValue CallScriptFunction(uint32_t uFunctionNameHash, const VrnScriptVM::VMValue& args);
    // The same with one native argument: `pObj` (this object when null) as a
    // value of `ePointerType`.
    VrnScriptVM::VMValue CallScriptFunction(uint32_t uFunctionNameHash, void* pObj, VrnScriptVarType ePointerType);
    // Calls a standard function where it was found; null when no running
    // script defines it.
    VrnScriptVM::VMValue CallStandardScriptFunction(StandardScriptFunction_t eFunction,
                                                    const VrnScriptVM::VMValue& args);
    VrnScriptVM::VMValue CallStandardScriptFunction(StandardScriptFunction_t eFunction, void* pObj,
                                                    VrnScriptVarType ePointerType);

    // A script value holding `pObj` as a reference of `ePointerType`, for the
    // argument arrays of script calls.
    static VrnScriptVM::VMValue PointerValue(void* pObj, VrnScriptVarType ePointerType);

    KoScriptMachine m_ScriptMachines[2];
    int32_t m_iStandardScriptFunctionOffset[kNumStandardScriptFunctions];
    ScriptVM* m_pStandardScriptFunctionVM[kNumStandardScriptFunctions];

private:
    // Stops one machine and forgets the standard entries that point into it,
    // so a later standard call finds nothing instead of a stopped script.
    void StopMachine(KoScriptMachine& machine);
    VrnScriptVM::VMValue Call(ScriptVM& vm, int32_t offset, const VrnScriptVM::VMValue& args);
    // s_argArray holding `pObj` (this object when null) as element 0.
    const VrnScriptVM::VMValue& NativeArgument(void* pObj, VrnScriptVarType ePointerType);

    // One array of one element shared by every object: the native argument
    // is put in right before each call.
    static VrnScriptVM::VMValue& s_argArray;
    static bool s_bArgArrayReady;
};
