#pragma once

#include <cstdint>

#include "script/debug/VrnScriptVMDebugProtocol.h"

class VrnScriptVM;
class VrnScriptVMDebugManager;

// What a caller gives a script registration to have its VM debugged.
struct VrnScriptVM_DebuggingArgs {
    VrnScriptVMDebugManager* pDebugManager = nullptr;
    const char* pVMDebuggerName = "";
    const char* pScriptName = "";
    const char* pPackageName = "";
    const uint8_t* pPackageKey = nullptr; // 16 bytes; null reads as zeroes
};

// One debugged VM's state: breakpoints, the current run or step, and whether
// it is stopped. Made by the manager when the VM registers a script with
// debugging arguments; lives until the VM's next registration,
// unregistration or destruction.
//
// Breakpoint marks: 2 bits per code byte, the mark of offset o at bits
// 2*(o%4) and 2*(o%4)+1 of byte o/4. 0 none, 2 global only, 3 this VM's own.
class VrnScriptVMDebugHandler {
public:
    static constexpr uint8_t kMarkGlobal = 2;
    static constexpr uint8_t kMarkOwn = 3;
    static constexpr int kNameSize = 32;

    void Stop(StopReason reason, const char* text);
    bool ShouldStopDueToRunType(int32_t pc, int32_t fp) const;
    bool ShouldStopOnBreakpoint(int32_t pc, int32_t fp);
    void OnYield();
    // Says goodbye to the debugger, frees everything and detaches from the VM.
    void Delete();

    // The handler watching `vm`, of whichever manager; null when none.
    static VrnScriptVMDebugHandler* Of(const VrnScriptVM* vm);
    // Enters a new handler in that registry.
    void Enlist();

    uint8_t Mark(int32_t offset) const;
    void SetMark(int32_t offset, uint8_t mark);
    // Sets every mark equal to `from` to 0.
    void ClearMarks(uint8_t from);
    // The VM asks this before each instruction: true when it must stop there
    // (and it is then stopped).
    bool CheckBeforeInstruction(int32_t pc, int32_t fp);

    RunMode runType = RM_FREE;
    uint8_t* breakpointFlags = nullptr;
    int32_t m_runTypeCodeBegin = 0;
    int32_t m_runTypeCodeEnd = 0;
    int32_t m_runTypeFP = 0;
    int32_t m_resumePC = -1;
    int32_t m_resumeFP = -1;
    bool m_stopped = false;
    int32_t m_breakpointFlagsSize = 0;
    VrnScriptVM* m_vm = nullptr;
    uint64_t m_uid = 0;
    char m_vmDebuggerName[kNameSize] = {};
    char m_scriptName[kNameSize] = {};
    char m_packageName[kNameSize] = {};
    uint8_t m_packageKey[16] = {};
    uint32_t m_scriptHash = 0;
    VrnScriptVMDebugManager* m_debugManager = nullptr;
    VrnScriptVMDebugHandler* m_nextHandler = nullptr;
    VrnScriptVMDebugHandler* m_prevHandler = nullptr;
    StopReason m_stopReason = SR_NONE;
    YieldMode m_yieldMode = YM_CONTINUE;
    char* m_stopMsg = nullptr;

private:
    static VrnScriptVMDebugHandler* s_firstOfAll;
    VrnScriptVMDebugHandler* m_nextOfAll = nullptr;
    VrnScriptVMDebugHandler* m_prevOfAll = nullptr;
};
