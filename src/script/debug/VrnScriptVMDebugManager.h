#pragma once

#include <chrono>
#include <cstdint>

#include "script/VrnScriptVM.h"
#include "script/debug/VrnScriptVMDebugHandler.h"
#include "script/debug/VrnScriptVMDebugProtocol.h"
#include "script/debug/VrnScriptVMDebugTransport.h"

class VrnScriptVMDebugPacketReader;
class VrnScriptVMDebugPacketWriter;
struct VrnScriptVM_ScriptBinaryHeader;

// Hooks the game gives to keep working while a VM is stopped.
class VrnScriptVMDebugGameLoop {
public:
    virtual ~VrnScriptVMDebugGameLoop() = default;
    virtual void OnBegin() {}
    virtual void OnUpdate() {}
    virtual void OnEnd() {}
};

// The one owner of every debug handler: speaks the debugger protocol over a
// transport (which it does not own), keeps the global breakpoint table and an
// evaluation VM, and runs the debug loop while a VM is stopped.
class VrnScriptVMDebugManager {
public:
    // The evaluation VM: its memory comes from the debugger heap, and native
    // calls of evaluated code do nothing.
    class DebugVM final : public VrnScriptVM {
    public:
        // An evaluation that runs longer than this is ended ("script didn't
        // finish"): a debugger's code must not hold the game for ever.
        static constexpr uint32_t kInstructionLimit = 1000000;

        DebugVM() { m_pInstructionHook = CountInstruction; }
        void* Alloc(uint32_t size, const char* tag) override;
        void Free(void* p) override;
        void IndexFunctionHandler(VrnScriptVM_IndexFunctionArgs*) override {}

        uint32_t m_executed = 0;

    private:
        static void CountInstruction(VrnScriptVM* vm, uint8_t opcode);
    };

    // `globalBreakpointBytes` bounds the global breakpoint table: a "gbrks"
    // body larger than that is refused.
    VrnScriptVMDebugManager(VrnScriptVMDebugTransport* transport, int32_t globalBreakpointBytes,
                            VrnScriptVMDebugGameLoop* gameLoop = nullptr);
    // Deletes every handler (detaching its VM) and stops the transport.
    ~VrnScriptVMDebugManager();
    VrnScriptVMDebugManager(const VrnScriptVMDebugManager&) = delete;
    VrnScriptVMDebugManager& operator=(const VrnScriptVMDebugManager&) = delete;

    // Starts the transport; nothing is pumped until it has started.
    bool StartTransport();
    // A debugger is connected and has finished its start-up.
    bool IsDebuggerReady() const
    {
        return m_transportStarted && m_transport->IsConnected() && !m_waitingForInitDone;
    }

    VrnScriptVMDebugHandler* CreateDebugHandler(VrnScriptVM* vm, const VrnScriptVM_ScriptBinaryHeader* header,
                                                const VrnScriptVM_DebuggingArgs* args);
    // The protocol pump, with the start-up burst on a new connection.
    void Update();
    // Serves the debugger while `handler` is stopped.
    void RunDebugMainLoopUntilNotStopped(VrnScriptVMDebugHandler* handler);
    void OnDebugPrint(VrnScriptVMDebugHandler* handler, const char* text);

    void WriteVMID(VrnScriptVMDebugPacketWriter& w, uint64_t uid) const { WriteU64(w, uid); }
    void WriteVMState(VrnScriptVMDebugPacketWriter& w, const VrnScriptVMDebugHandler* handler) const;
    void SendHelloPacket();
    void SendNewVMPacket(const VrnScriptVMDebugHandler* handler);
    void SendVMStatePacket(const char* ident, const VrnScriptVMDebugHandler* handler);
    void SendVMIDPacket(const char* ident, uint64_t uid);

    bool HandleBrksPacket(const uint8_t* body, int32_t size);
    bool HandleGBrksPacket(const uint8_t* body, int32_t size);
    bool HandleEvalPacket(uint64_t requestId, const uint8_t* body, int32_t size);
    bool HandleCurrentVMPacket(VrnScriptVMDebugProtocolPacketIdent ident, const uint8_t* body, int32_t size);

    VrnScriptVMDebugHandler* FindHandler(uint64_t uid) const;

    DebugVM m_debugVm;
    VrnScriptVMDebugTransport* m_transport;
    VrnScriptVMDebugHandler* m_firstHandler = nullptr;
    VrnScriptVMDebugGameLoop* m_debugGameLoop;
    VrnScriptVMDebugHandler* m_currentHandler = nullptr;
    // The accepted "gbrks" body, kept as it came (checked once on arrival).
    uint8_t* m_pbpBuf = nullptr;
    int32_t m_pbpBufSize = 0;
    int32_t m_pbpDataSize = 0; // 0: no global breakpoints
    bool m_stopRequested = false;
    uint64_t m_nextUid = 1;
    bool m_transportStarted = false;
    // How long a new debugger may take to say "initdone".
    std::chrono::milliseconds m_initDoneWait{2000};

private:
    static void WriteU64(VrnScriptVMDebugPacketWriter& w, uint64_t v);
    void ApplyGlobalBreakpoints(VrnScriptVMDebugHandler* handler) const;
    void SendStartupBurst();
    void Dispatch(VrnScriptVMDebugProtocolPacketIdent ident, uint64_t requestId, const uint8_t* body, int32_t size);
    void SendEvalError(uint64_t requestId, const char* message);
    bool ReadEvalImport(VrnScriptVMDebugPacketReader& reader, const VrnScriptVMDebugHandler* handler,
                        uint64_t requestId, VrnScriptVM::VMValue* out);

    // A debugger that leaves takes its session with it: its breakpoints,
    // stepping, stop request, and the stop of a VM waiting in the debug loop.
    void ForgetDebugger();
    // Forgets the debugger when the link has gone down since it was last
    // seen up, however it went: the debugger closed it, or the transport
    // dropped it (junk, a bad length or mark, a failed send).
    void NoteLinkState();
    // Lets the VM of `handler` go on from where it stands, past the
    // breakpoint it stopped on.
    static void Resume(VrnScriptVMDebugHandler* handler);

    // A packet the game ignores or cannot process: the first few of a
    // second are said in full, the rest only counted and said together once
    // the second is over, so a debugger that floods the game cannot flood
    // the terminal.
    void WarnAboutPacket(const char* what, VrnScriptVMDebugProtocolPacketIdent ident, uint64_t requestId,
                         int32_t size);
    // Says the warnings held back, once their second is over.
    void SayHeldWarnings(std::chrono::steady_clock::time_point now);

    static constexpr uint32_t kWarningsSaidPerSecond = 10;
    std::chrono::steady_clock::time_point m_warningsSince{}; // the first said of this second
    uint32_t m_warningsSaid = 0;
    uint32_t m_warningsHeld = 0;
    bool m_waitingForInitDone = false;
    // When the start-up burst went out: a debugger that never answers it
    // holds the game only this long.
    std::chrono::steady_clock::time_point m_initDoneDeadline;
    bool m_linkDropped = false;
    // The link as last seen: up from the start-up burst until it drops.
    bool m_linkUp = false;
};
