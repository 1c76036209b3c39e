// Feeds arbitrary bytes, as a debugger would send them, through the socket
// transport's framing (over a socket double) into the debug manager, with a
// debugged VM that runs between pumps. Nothing may read or write outside its
// buffers, and every wait must end once the bytes are used up.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "DebugFuzzScript.h"
#include "platform/DebugChannels.h"
#include "platform/so/SO.h"
#include "script/debug/VrnScriptVMDebugManager.h"
#include "script/debug/VrnScriptVMDebugSocket.h"
#include "script/debug/VrnScriptVMDebugTransportSockets.h"

namespace {

constexpr size_t kMaxInput = 4096; // each pump takes a few dozen bytes

// The bytes of one input, handed out in varying pieces.
struct Feed {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool accepted = false;
    bool Done() const { return at >= size; }
};

class FuzzSocket final : public VrnScriptVMDebugSocket {
public:
    FuzzSocket(Feed& feed, bool listening) : m_feed(feed), m_listening(listening) {}
    bool Open() override { return m_open = true; }
    void Close() override { m_open = false; }
    bool IsValid() override { return m_open; }
    bool PollRead(bool* readable) override
    {
        *readable = m_listening ? !m_feed.accepted : true;
        return true;
    }
    bool Accept(Address* peer, VrnScriptVMDebugSocket* into) override
    {
        m_feed.accepted = true;
        peer->ip[0] = 127;
        peer->ip[3] = 1;
        peer->port = 40000;
        into->Open();
        return true;
    }
    bool Recv(void* buffer, int32_t size, int32_t* received) override
    {
        // Pieces of 1 to 61 bytes: packets arrive split and joined.
        const size_t piece = 1 + (m_feed.at * 7 + 3) % 61;
        size_t n = m_feed.size - m_feed.at;
        n = n < piece ? n : piece;
        n = n < static_cast<size_t>(size) ? n : static_cast<size_t>(size);
        std::copy(m_feed.data + m_feed.at, m_feed.data + m_feed.at + n, static_cast<uint8_t*>(buffer));
        m_feed.at += n;
        *received = static_cast<int32_t>(n);
        return true;
    }
    bool Send(const void*, int32_t size, int32_t* sent) override
    {
        *sent = size;
        return true;
    }
    bool Bind(uint16_t, uint32_t) override { return true; }
    bool Listen() override { return true; }
    uint16_t LocalPort() override { return 1; }

private:
    Feed& m_feed;
    bool m_listening;
    bool m_open = false;
};

// While a VM is stopped: once the debugger's bytes are used up (or the link
// is gone) nobody can resume it, so the harness does.
class ResumeWhenDone final : public VrnScriptVMDebugGameLoop {
public:
    ResumeWhenDone(Feed& feed, VrnScriptVMDebugTransport& transport, VrnScriptVMDebugManager*& manager)
        : m_feed(feed), m_transport(transport), m_manager(manager)
    {
    }
    void OnUpdate() override
    {
        VrnScriptVMDebugHandler* handler = m_manager->m_currentHandler;
        if ((m_feed.Done() || !m_transport.IsConnected()) && handler != nullptr) {
            // And lets it run free: stepping or breakpoints would stop it at
            // every instruction of a long run, with nobody left to answer.
            handler->m_stopped = false;
            handler->runType = RM_FREE;
            handler->ClearMarks(VrnScriptVMDebugHandler::kMarkOwn);
            handler->ClearMarks(VrnScriptVMDebugHandler::kMarkGlobal);
        }
    }

private:
    Feed& m_feed;
    VrnScriptVMDebugTransport& m_transport;
    VrnScriptVMDebugManager*& m_manager;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size > kMaxInput)
        return 0;
    static FILE* quiet = [] {
        // The transport's and manager's reports go to the standard streams.
        std::freopen("/dev/null", "w", stdout);
        return stdout;
    }();
    (void)quiet;
    VrnScriptVM_ScriptBinaryHeader* image = DebugFuzzImage();
    Feed feed{data, size};
    FuzzSocket listening(feed, true);
    FuzzSocket connected(feed, false);
    VrnScriptVMDebugTransportSockets transport(1, SO_INADDR_LOOPBACK, &listening, &connected);
    VrnScriptVMDebugManager* managerRef = nullptr;
    ResumeWhenDone loop(feed, transport, managerRef);
    VrnScriptVMDebugManager manager(&transport, 512, &loop);
    managerRef = &manager;
    if (!manager.StartTransport())
        return 0;
    {
        DebugFuzzVM vm;
        static const uint8_t key[16] = {1, 2, 3};
        VrnScriptVM_DebuggingArgs args{&manager, "fuzz", "script", "package", key};
        vm.RegisterScript(image, &args);
        const int32_t main = vm.GetFunctionOffset("main");
        for (int round = 0; round < 256 && !(feed.accepted && !transport.IsConnected()); ++round) {
            manager.Update();
            if (round == 2) {
                uint8_t big[96];
                transport.ReceiveBigData(big, sizeof big, nullptr);
            }
            VrnScriptVM::VMValue result;
            if (vm.CallFunction(result, SCVT_UNKNOWN, main) == 0)
                vm.TickScript(result, SCVT_UNKNOWN);
            if (feed.Done() && round > 4)
                break;
        }
    }
    return 0;
}
