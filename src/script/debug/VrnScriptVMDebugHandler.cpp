/*
 * Decides before each instruction of a debugged VM whether it must halt there, and keeps the
 * breakpoint marks and step state behind that decision. CheckBeforeInstruction looks at the mark
 * first and the step rule second, and records a halt through Stop; the manager's debug loop then
 * waits until m_stopped is cleared. Handlers hang in two linked lists, one per manager and one
 * across all managers, and Delete must take a handler out of both before freeing it.
 */
#include "script/debug/VrnScriptVMDebugHandler.h"

#include <cstring>

#include "script/VrnScriptHeap.h"
#include "script/VrnScriptVM.h"
#include "script/debug/VrnScriptVMDebugManager.h"

VrnScriptVMDebugHandler* VrnScriptVMDebugHandler::s_firstOfAll = nullptr;

VrnScriptVMDebugHandler* VrnScriptVMDebugHandler::Of(const VrnScriptVM* vm)
{
    for (VrnScriptVMDebugHandler* h = s_firstOfAll; h != nullptr; h = h->m_nextOfAll) {
        if (h->m_vm == vm)
            return h;
    }
    return nullptr;
}

// Pushes the handler at the head and relies on m_prevOfAll still being null. Call it once per
// handler, as a second call would link the list into a loop.
void VrnScriptVMDebugHandler::Enlist()
{
    m_nextOfAll = s_firstOfAll;
    if (s_firstOfAll != nullptr)
        s_firstOfAll->m_prevOfAll = this;
    s_firstOfAll = this;
}

// Ends any step in progress by going back to RM_FREE. If the copy of the text cannot be allocated,
// the stop still holds, only without a message.
void VrnScriptVMDebugHandler::Stop(StopReason reason, const char* text)
{
    m_stopped = true;
    runType = RM_FREE;
    m_stopReason = reason;
    if (m_stopMsg != nullptr) {
        VrnScriptDebugFree(m_stopMsg);
        m_stopMsg = nullptr;
    }
    if (text != nullptr) {
        const size_t n = std::strlen(text) + 1;
        m_stopMsg = static_cast<char*>(VrnScriptDebugAlloc(static_cast<uint32_t>(n), nullptr));
        if (m_stopMsg != nullptr)
            std::memcpy(m_stopMsg, text, n);
    }
}

bool VrnScriptVMDebugHandler::ShouldStopDueToRunType(int32_t pc, int32_t fp) const
{
    const bool inRange = pc >= m_runTypeCodeBegin && pc < m_runTypeCodeEnd;
    switch (runType) {
    case RM_STEP_IN: return !inRange;
    // A function called from the stepped range has a higher frame pointer and runs through: with
    // range 40 to 52 and frame 8, pc 60 at frame 20 goes on, while pc 52 at frame 8 stops.
    case RM_STEP_OVER: return !inRange && fp <= m_runTypeFP;
    case RM_STEP_OUT: return inRange && fp < m_runTypeFP;
    default: return false;
    }
}

bool VrnScriptVMDebugHandler::ShouldStopOnBreakpoint(int32_t pc, int32_t fp)
{
    // The first check where the VM resumed is skipped once, so that resuming
    // from a breakpoint does not stop on it again at once.
    const bool resumedHere = pc == m_resumePC && fp == m_resumeFP;
    m_resumePC = -1;
    m_resumeFP = -1;
    return !resumedHere;
}

bool VrnScriptVMDebugHandler::CheckBeforeInstruction(int32_t pc, int32_t fp)
{
    if (Mark(pc) != 0 && ShouldStopOnBreakpoint(pc, fp)) {
        Stop(SR_BRK, nullptr);
        return true;
    }
    if (runType != RM_FREE && ShouldStopDueToRunType(pc, fp)) {
        Stop(SR_STEPPED, nullptr);
        return true;
    }
    return false;
}

void VrnScriptVMDebugHandler::OnYield()
{
    if (m_yieldMode == YM_STOP)
        m_stopped = true;
    else if (m_yieldMode == YM_STOP_ON_NEXT_VM)
        m_debugManager->m_stopRequested = true;
    m_resumePC = -1;
    m_resumeFP = -1;
    m_yieldMode = YM_CONTINUE;
}

uint8_t VrnScriptVMDebugHandler::Mark(int32_t offset) const
{
    if (offset < 0 || offset / 4 >= m_breakpointFlagsSize)
        return 0;
    // Offset 6 lies in byte 1 at bits 4 and 5, so the byte is shifted right by 4 and masked to two
    // bits.
    return static_cast<uint8_t>(breakpointFlags[offset / 4] >> (2 * (offset % 4)) & 3);
}

void VrnScriptVMDebugHandler::SetMark(int32_t offset, uint8_t mark)
{
    if (offset < 0 || offset / 4 >= m_breakpointFlagsSize)
        return;
    const int shift = 2 * (offset % 4);
    uint8_t& byte = breakpointFlags[offset / 4];
    byte = static_cast<uint8_t>((byte & ~(3 << shift)) | (mark & 3) << shift);
}

void VrnScriptVMDebugHandler::ClearMarks(uint8_t from)
{
    for (int32_t i = 0; i < m_breakpointFlagsSize * 4; ++i) {
        if (Mark(i) == from)
            SetMark(i, 0);
    }
}

void VrnScriptVMDebugHandler::Delete()
{
    VrnScriptVMDebugManager* manager = m_debugManager;
    manager->SendVMIDPacket("sleepvm", m_uid);
    manager->SendVMIDPacket("delvm", m_uid);
    if (manager->m_currentHandler == this)
        manager->m_currentHandler = nullptr;
    if (breakpointFlags != nullptr)
        VrnScriptDebugFree(breakpointFlags);
    if (m_stopMsg != nullptr)
        VrnScriptDebugFree(m_stopMsg);
    if (m_prevHandler != nullptr)
        m_prevHandler->m_nextHandler = m_nextHandler;
    else
        manager->m_firstHandler = m_nextHandler;
    if (m_nextHandler != nullptr)
        m_nextHandler->m_prevHandler = m_prevHandler;
    if (m_prevOfAll != nullptr)
        m_prevOfAll->m_nextOfAll = m_nextOfAll;
    else
        s_firstOfAll = m_nextOfAll;
    if (m_nextOfAll != nullptr)
        m_nextOfAll->m_prevOfAll = m_prevOfAll;
    if (m_vm != nullptr)
        m_vm->m_bDebugged = false;
    // The object was built by placement new in a debugger-heap block, so destruction and freeing
    // are separate steps, and no member may be touched afterwards.
    this->~VrnScriptVMDebugHandler();
    VrnScriptDebugFree(this);
}
