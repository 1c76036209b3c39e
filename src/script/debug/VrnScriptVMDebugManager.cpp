// The debug manager's lifecycle, the protocol pump with its start-up burst,
// the debug loop and what it sends. The commands it obeys are in
// VrnScriptVMDebugManager_Commands.cpp.
#include "script/debug/VrnScriptVMDebugManager.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "platform/host/HostStop.h"
#include "platform/os/OSReset.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptByteCode.h"
#include "script/VrnScriptHeap.h"
#include "script/VrnScriptVM_Frame.h"
#include "script/VrnScriptVM_TypeHandler.h"
#include "script/debug/VrnScriptVMDebugPacketWriter.h"
#include "script/debug/VrnScriptVMDebugTransport.h"

void* VrnScriptVMDebugManager::DebugVM::Alloc(uint32_t size, const char* tag)
{
    return VrnScriptDebugAlloc(size, tag);
}

void VrnScriptVMDebugManager::DebugVM::Free(void* p)
{
    VrnScriptDebugFree(p);
}

// The cast holds because DebugVM's own constructor installs this hook. HandleEvalPacket sets the
// count to zero before each evaluation, so the limit applies to one evaluation at a time:
// instruction 1,000,001 asks for the abort.
void VrnScriptVMDebugManager::DebugVM::CountInstruction(VrnScriptVM* vm, uint8_t)
{
    auto* self = static_cast<DebugVM*>(vm);
    if (++self->m_executed > kInstructionLimit)
        self->m_bAbortRequested = true;
}

VrnScriptVMDebugManager::VrnScriptVMDebugManager(VrnScriptVMDebugTransport* transport, int32_t globalBreakpointBytes,
                                                 VrnScriptVMDebugGameLoop* gameLoop)
    : m_transport(transport), m_debugGameLoop(gameLoop)
{
    if (globalBreakpointBytes > 0) {
        m_pbpBuf = static_cast<uint8_t*>(VrnScriptDebugAlloc(static_cast<uint32_t>(globalBreakpointBytes), nullptr));
        // The size is set only once the buffer exists. While it is 0, HandleGBrksPacket refuses
        // every table, so a failed allocation needs no check elsewhere.
        if (m_pbpBuf != nullptr)
            m_pbpBufSize = globalBreakpointBytes;
    }
}

VrnScriptVMDebugManager::~VrnScriptVMDebugManager()
{
    // Delete unlinks the handler from the head of the list, so the loop ends. This must come
    // before the transport stops, because each Delete sends its last packets over it.
    while (m_firstHandler != nullptr)
        m_firstHandler->Delete();
    if (m_transportStarted)
        m_transport->Stop();
    if (m_pbpBuf != nullptr)
        VrnScriptDebugFree(m_pbpBuf);
    // What was held back is said before the manager goes.
    SayHeldWarnings(std::chrono::steady_clock::time_point::max());
}

bool VrnScriptVMDebugManager::StartTransport()
{
    m_transportStarted = m_transport->Start();
    // A link up from the start (a transport in memory) has no start-up.
    m_linkUp = m_transportStarted && m_transport->IsConnected();
    return m_transportStarted;
}

VrnScriptVMDebugHandler* VrnScriptVMDebugManager::FindHandler(uint64_t uid) const
{
    for (VrnScriptVMDebugHandler* h = m_firstHandler; h != nullptr; h = h->m_nextHandler) {
        if (h->m_uid == uid)
            return h;
    }
    return nullptr;
}

// Builds the handler only after both allocations have succeeded, so a null return leaves nothing
// behind. The VM must already be in a readable state, since the newvm packet sent at the end
// carries its registers and stack.
VrnScriptVMDebugHandler* VrnScriptVMDebugManager::CreateDebugHandler(VrnScriptVM* vm,
                                                                     const VrnScriptVM_ScriptBinaryHeader* header,
                                                                     const VrnScriptVM_DebuggingArgs* args)
{
    void* block = VrnScriptDebugAlloc(sizeof(VrnScriptVMDebugHandler), nullptr);
    if (block == nullptr)
        return nullptr;
    // One byte holds four marks, rounded up: 10 bytes of script need 3. A script of size 0 still
    // gets a one-byte block, but the recorded size stays 0, so Mark and SetMark turn down every
    // offset.
    const int32_t marksSize = (header->scriptBinSize + 3) / 4;
    auto* marks = static_cast<uint8_t*>(VrnScriptDebugAlloc(static_cast<uint32_t>(marksSize > 0 ? marksSize : 1), nullptr));
    if (marks == nullptr) {
        VrnScriptDebugFree(block);
        return nullptr;
    }
    auto* h = new (block) VrnScriptVMDebugHandler();
    h->m_uid = m_nextUid++;
    h->m_vm = vm;
    h->m_debugManager = this;
    auto copyName = [](char (&to)[VrnScriptVMDebugHandler::kNameSize], const char* from) {
        std::snprintf(to, sizeof to, "%s", from != nullptr ? from : "");
    };
    copyName(h->m_vmDebuggerName, args->pVMDebuggerName);
    copyName(h->m_scriptName, args->pScriptName);
    copyName(h->m_packageName, args->pPackageName);
    if (args->pPackageKey != nullptr)
        std::memcpy(h->m_packageKey, args->pPackageKey, sizeof h->m_packageKey);
    h->m_scriptHash = header->scriptHash;
    std::memset(marks, 0, static_cast<size_t>(marksSize > 0 ? marksSize : 1));
    h->breakpointFlags = marks;
    h->m_breakpointFlagsSize = marksSize > 0 ? marksSize : 0;
    h->m_nextHandler = m_firstHandler;
    if (m_firstHandler != nullptr)
        m_firstHandler->m_prevHandler = h;
    m_firstHandler = h;
    h->Enlist();
    ApplyGlobalBreakpoints(h);
    SendNewVMPacket(h);
    return h;
}

void VrnScriptVMDebugManager::WriteU64(VrnScriptVMDebugPacketWriter& w, uint64_t v)
{
    w.Write64(v);
}

void VrnScriptVMDebugManager::WriteVMState(VrnScriptVMDebugPacketWriter& w, const VrnScriptVMDebugHandler* h) const
{
    const VrnScriptVM* vm = h->m_vm;
    w.Write32(h->m_stopped ? 1 : 0);
    w.Write32(h->m_stopReason);
    w.Write32(static_cast<uint32_t>(vm->DebugGetProgramCounter()));
    w.Write32(vm->DebugGetFramePointer());
    w.Write32(vm->m_yielded);
    const int depth = vm->GetStackPointer();
    w.Write32(static_cast<uint32_t>(depth));
    for (int slot = 0; slot < depth; ++slot) {
        // A frame's header words are integers to the debugger.
        VrnScriptVM::VMValue value;
        if (vm->GetStackType(slot) == script_frame::kFrameWordType)
            value = vm->GetStackData(slot).vali;
        else
            vm->DebugGetStackVMValue(slot, &value);
        WriteVMValue(w, value, 0);
    }
}

void VrnScriptVMDebugManager::SendHelloPacket()
{
    // Request id 0 goes with packets that answer no request. The body is repeated from its first
    // field until the writer is done, so it must write the same data on each pass; the other
    // senders work alike.
    VrnScriptVMDebugPacketWriter w(m_transport, "hello", 0);
    while (!w.IsDone()) {
        w.Write32(0); // this target is little-endian (the wire is big-endian either way)
        w.Write32(static_cast<uint32_t>(m_debugVm.m_stackSize * 3 / 4));
        w.Write32(VrnScriptDisassemble::numCommands);
        w.Write32(4);
        for (const VrnScriptCommand& command : VrnScriptDisassemble::commands) {
            w.Write32(command.cmd);
            w.WriteString(command.name);
            for (uint32_t operand : command.operands)
                w.Write32(operand);
        }
        w.Write32(OPID_NUM_OPERATORS);
        for (const operatorInfo& info : VrnScriptVM::ms_opInfos)
            w.WriteString(info.name);
        const int slots = VrnScriptVM::GetNumTypeHandlers();
        w.Write32(static_cast<uint32_t>(slots));
        for (int type = 0; type < slots; ++type) {
            const VrnScriptVM_TypeHandler* h = VrnScriptVM::GetTypeHandler(type);
            // An empty slot is sent as a lone 0, so a type's number stays equal to its place in
            // the list. A 1 is followed by the name and two flags.
            w.Write32(h != nullptr ? 1 : 0);
            if (h != nullptr) {
                w.WriteString(h->GetTypeName());
                w.Write32(h->IsCollectionType() ? 1 : 0);
                w.Write32(h->DebugIsCollectionType() ? 1 : 0);
            }
        }
        w.Update();
    }
}

void VrnScriptVMDebugManager::SendNewVMPacket(const VrnScriptVMDebugHandler* h)
{
    VrnScriptVMDebugPacketWriter w(m_transport, "newvm", 0);
    while (!w.IsDone()) {
        WriteVMID(w, h->m_uid);
        w.WriteString(h->m_vmDebuggerName);
        w.WriteString(h->m_scriptName);
        w.WriteString(h->m_packageName);
        w.WriteBytes(h->m_packageKey, sizeof h->m_packageKey);
        WriteVMState(w, h);
        w.Update();
    }
}

void VrnScriptVMDebugManager::SendVMStatePacket(const char* ident, const VrnScriptVMDebugHandler* h)
{
    VrnScriptVMDebugPacketWriter w(m_transport, ident, 0);
    while (!w.IsDone()) {
        WriteVMID(w, h->m_uid);
        WriteVMState(w, h);
        w.Update();
    }
}

void VrnScriptVMDebugManager::SendVMIDPacket(const char* ident, uint64_t uid)
{
    VrnScriptVMDebugPacketWriter w(m_transport, ident, 0);
    while (!w.IsDone()) {
        WriteVMID(w, uid);
        w.Update();
    }
}

void VrnScriptVMDebugManager::OnDebugPrint(VrnScriptVMDebugHandler* handler, const char* text)
{
    VrnScriptVMDebugPacketWriter w(m_transport, "print", 0);
    while (!w.IsDone()) {
        WriteVMID(w, handler->m_uid);
        w.WriteString(text);
        w.Update();
    }
}

// Every known VM is announced before a stop is reported, as vmstop names its VM only by the id
// that newvm introduced. The deadline is set last, so the debugger's time to answer counts from
// the end of the burst.
void VrnScriptVMDebugManager::SendStartupBurst()
{
    SendHelloPacket();
    for (const VrnScriptVMDebugHandler* h = m_firstHandler; h != nullptr; h = h->m_nextHandler)
        SendNewVMPacket(h);
    if (m_currentHandler != nullptr && m_currentHandler->m_stopped)
        SendVMStatePacket("vmstop", m_currentHandler);
    VrnScriptVMDebugPacketWriter w(m_transport, "initdone", 0);
    while (!w.IsDone())
        w.Update();
    m_waitingForInitDone = true;
    m_initDoneDeadline = std::chrono::steady_clock::now() + m_initDoneWait;
}

// Leaves m_stopped alone: the debug loop sees m_linkDropped and resumes the VM itself. Emptying
// the global table keeps handlers created later from taking up the old breakpoints, and ending the
// initdone wait lets Update return.
void VrnScriptVMDebugManager::ForgetDebugger()
{
    m_linkDropped = true;
    m_stopRequested = false;
    m_waitingForInitDone = false;
    m_pbpDataSize = 0;
    for (VrnScriptVMDebugHandler* h = m_firstHandler; h != nullptr; h = h->m_nextHandler) {
        h->ClearMarks(VrnScriptVMDebugHandler::kMarkOwn);
        h->ClearMarks(VrnScriptVMDebugHandler::kMarkGlobal);
        h->runType = RM_FREE;
        h->m_yieldMode = YM_CONTINUE;
    }
}

void VrnScriptVMDebugManager::Resume(VrnScriptVMDebugHandler* handler)
{
    handler->m_stopped = false;
    // ShouldStopOnBreakpoint compares against this position. The frame pointer is part of it, so
    // the same code reached in another frame still stops.
    handler->m_resumePC = handler->m_vm->DebugGetProgramCounter();
    handler->m_resumeFP = handler->m_vm->DebugGetFramePointer();
}

// Acts only on the change from up to down, so it can follow each step that may lose the link and
// still forgets the debugger just once. The opposite change is handled in Update.
void VrnScriptVMDebugManager::NoteLinkState()
{
    if (m_linkUp && !m_transport->IsConnected()) {
        m_linkUp = false;
        ForgetDebugger();
    }
}

// One pass is the normal case. While a new debugger has yet to say initdone the passes repeat, 1
// ms apart, and hold the caller until the answer, the deadline, a lost link or a request to end
// the program.
void VrnScriptVMDebugManager::Update()
{
    if (!m_transportStarted)
        return;
    do {
        // The link may have dropped since the last pump: a send that failed
        // ends the connection as surely as the debugger leaving.
        NoteLinkState();
        if (m_waitingForInitDone)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // If the old link was lost and a new debugger connects in this call, m_linkUp is already
        // false from the check above, so the newcomer still gets its burst. Without that check the
        // two would look like one unbroken connection.
        m_transport->Update();
        if (!m_linkUp && m_transport->IsConnected()) {
            m_linkUp = true;
            SendStartupBurst();
        }
        NoteLinkState();
        if (m_waitingForInitDone && std::chrono::steady_clock::now() >= m_initDoneDeadline) {
            std::fprintf(stderr, "WARN: %s: ", "Update");
            std::fprintf(stderr, "the debugger sent no initdone within %lld ms; the game goes on.\n",
                         static_cast<long long>(m_initDoneWait.count()));
            m_waitingForInitDone = false;
        }
        VrnScriptVMDebugProtocolPacketIdent ident;
        uint64_t requestId = 0;
        const uint8_t* body = nullptr;
        int32_t size = 0;
        while (m_transport->BeginGetReceivedPacket(&ident, &requestId, &body, &size)) {
            Dispatch(ident, requestId, body, size);
            m_transport->EndGetReceivedPacket();
        }
        // Junk, a length no buffer holds or a failed reply drops the link
        // here, outside the transport's own Update.
        NoteLinkState();
        SayHeldWarnings(std::chrono::steady_clock::now());
    } while (m_waitingForInitDone && !host_stop::Requested() && !host_os::IsPowerPressSignalled());
}

// Run commands count only while a VM is stopped. If two run packets come in one batch, the first
// clears m_stopped and the second falls through to the unknown-packet warning. A stop request is
// merely noted here, for RunDebugMainLoopUntilNotStopped to act on.
void VrnScriptVMDebugManager::Dispatch(VrnScriptVMDebugProtocolPacketIdent ident, uint64_t requestId,
                                       const uint8_t* body, int32_t size)
{
    bool handled = true;
    bool ok = true;
    if (ident.Is("brks"))
        ok = HandleBrksPacket(body, size);
    else if (ident.Is("eval"))
        ok = HandleEvalPacket(requestId, body, size);
    else if (ident.Is("gbrks"))
        ok = HandleGBrksPacket(body, size);
    else if (ident.Is("stop"))
        m_stopRequested = true;
    else if (m_currentHandler != nullptr && m_currentHandler->m_stopped &&
             (ident.Is("run") || ident.Is("stepin") || ident.Is("stepover") || ident.Is("stepout")))
        ok = HandleCurrentVMPacket(ident, body, size);
    else if (ident.Is("initdone"))
        m_waitingForInitDone = false;
    else
        handled = false;
    if (!handled)
        WarnAboutPacket("ignoring unknown packet", ident, requestId, size);
    else if (!ok)
        WarnAboutPacket("error processing packet", ident, requestId, size);
}

// Closes an expired second first, so that this packet can open a new one. With 25 bad packets
// inside one second, 10 are printed and 15 only counted.
void VrnScriptVMDebugManager::WarnAboutPacket(const char* what, VrnScriptVMDebugProtocolPacketIdent ident,
                                              uint64_t requestId, int32_t size)
{
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    SayHeldWarnings(now);
    if (m_warningsSaid == kWarningsSaidPerSecond) {
        ++m_warningsHeld;
        return;
    }
    if (m_warningsSaid++ == 0)
        m_warningsSince = now;
    std::fprintf(stderr, "WARN: %s: ", "Update");
    // The precision of 8 bounds the print, so the ident needs no terminator.
    std::fprintf(stderr, "%s: ident=\"%.*s\", requestId=%llu, dataSize=%d.\n", what, 8, ident.chars,
                 static_cast<unsigned long long>(requestId), size);
}

// A default time point means that no second is open. Update calls this on each pass, so the count
// is printed even when no further bad packet arrives; the destructor passes the largest time to
// make the second count as over.
void VrnScriptVMDebugManager::SayHeldWarnings(std::chrono::steady_clock::time_point now)
{
    if (m_warningsSince == std::chrono::steady_clock::time_point{} || now - m_warningsSince < std::chrono::seconds(1))
        return;
    if (m_warningsHeld > 0) {
        std::fprintf(stderr, "WARN: %s: ", "Update");
        std::fprintf(stderr, "%u more packets ignored or not processed in the last second.\n", m_warningsHeld);
    }
    m_warningsSince = {};
    m_warningsSaid = 0;
    m_warningsHeld = 0;
}

// Returns at once when the VM is not stopped. A pending stop request goes to the first handler to
// arrive here and is then used up. The handler is read again after each pump and game hook, so
// neither may delete it.
void VrnScriptVMDebugManager::RunDebugMainLoopUntilNotStopped(VrnScriptVMDebugHandler* handler)
{
    if (m_stopRequested) {
        handler->Stop(SR_STOP, nullptr);
        m_stopRequested = false;
    }
    if (!handler->m_stopped)
        return;
    // Must be set before the first Update, as Dispatch accepts run commands only for the current
    // handler.
    m_currentHandler = handler;
    if (m_debugGameLoop != nullptr)
        m_debugGameLoop->OnBegin();
    // Cleared before the send, so that a link lost while sending vmstop is still noticed by the
    // loop.
    m_linkDropped = false;
    SendVMStatePacket("vmstop", handler);
    NoteLinkState();
    while (handler->m_stopped) {
        // The program is ending (its frame limit, a stop signal waiting for
        // the next retrace, the console handed back), or the debugger left or
        // was dropped: nobody is there to resume the VM, so it goes on by
        // itself.
        if (host_stop::Requested() || host_os::IsPowerPressSignalled() || m_linkDropped || !m_linkUp) {
            Resume(handler);
            break;
        }
        Update();
        if (m_debugGameLoop != nullptr)
            m_debugGameLoop->OnUpdate();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // nothing else to do: wait, not spin
    }
    // Both ways out of the loop pass here, so each OnBegin is matched by an OnEnd.
    SendVMStatePacket("vmresume", handler);
    if (m_debugGameLoop != nullptr)
        m_debugGameLoop->OnEnd();
    m_currentHandler = nullptr;
}
