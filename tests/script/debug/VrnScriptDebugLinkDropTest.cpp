// However the link to a debugger drops while it holds a script stopped, the
// game forgets that debugger and goes on: the script resumes, its
// breakpoints are gone, and the next frame runs as if no debugger had come.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "MemoryTransport.h"
#include "ScriptTestVM.h"
#include "VrnScriptAssembler.h"
#include "platform/so/SO.h"
#include "script/debug/VrnScriptVMDebugManager.h"
#include "script/debug/VrnScriptVMDebugSocket.h"
#include "script/debug/VrnScriptVMDebugTransportSockets.h"

using VMValue = VrnScriptVM::VMValue;
using Transport = VrnScriptVMDebugTransportSockets;

namespace debug_link_drop {

// The debugger at the other end of a socket pair in memory.
struct FakePeer {
    enum class Reading { Reads, Fails, Never };

    bool connecting = false;
    std::vector<uint8_t> toTarget;
    std::vector<uint8_t> fromTarget;
    Reading reading = Reading::Reads;
    // Runs at each poll of the connected socket, as the debugger's reaction.
    std::function<void(FakePeer&)> onPoll;

    // The idents of the packets the target sent.
    std::vector<std::string> Idents() const
    {
        std::vector<std::string> idents;
        for (size_t at = 0; at + 24 <= fromTarget.size();) {
            const uint32_t size = uint32_t{fromTarget[at + 4]} << 24 | uint32_t{fromTarget[at + 5]} << 16 |
                                  uint32_t{fromTarget[at + 6]} << 8 | fromTarget[at + 7];
            const char* ident = reinterpret_cast<const char*>(fromTarget.data() + at + 8);
            idents.emplace_back(ident, strnlen(ident, 8));
            at += 24 + size;
        }
        return idents;
    }
    bool Sent(const char* ident) const
    {
        const std::vector<std::string> idents = Idents();
        return std::find(idents.begin(), idents.end(), ident) != idents.end();
    }
};

class FakeSocket final : public VrnScriptVMDebugSocket {
public:
    FakeSocket(FakePeer& peer, bool listener) : m_peer(peer), m_listener(listener) {}
    bool Open() override { return m_open = true; }
    void Close() override { m_open = false; }
    bool IsValid() override { return m_open; }
    bool PollRead(bool* readable) override
    {
        if (!m_listener && m_peer.onPoll)
            m_peer.onPoll(m_peer);
        *readable = m_listener ? m_peer.connecting : !m_peer.toTarget.empty();
        return true;
    }
    bool Accept(Address*, VrnScriptVMDebugSocket* into) override
    {
        m_peer.connecting = false;
        return static_cast<FakeSocket*>(into)->m_open = true;
    }
    bool Recv(void* buffer, int32_t size, int32_t* received) override
    {
        const size_t n = std::min(m_peer.toTarget.size(), static_cast<size_t>(size));
        std::copy_n(m_peer.toTarget.begin(), n, static_cast<uint8_t*>(buffer));
        m_peer.toTarget.erase(m_peer.toTarget.begin(), m_peer.toTarget.begin() + static_cast<ptrdiff_t>(n));
        *received = static_cast<int32_t>(n);
        return true;
    }
    bool Send(const void* data, int32_t size, int32_t* sent) override
    {
        switch (m_peer.reading) {
        case FakePeer::Reading::Fails:
            return false;
        case FakePeer::Reading::Never:
            *sent = 0; // its buffer is full and stays full
            return true;
        case FakePeer::Reading::Reads:
            break;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_peer.fromTarget.insert(m_peer.fromTarget.end(), bytes, bytes + size);
        *sent = size;
        return true;
    }
    bool Bind(uint16_t, uint32_t) override { return true; }
    bool Listen() override { return true; }
    uint16_t LocalPort() override { return 1; }

private:
    FakePeer& m_peer;
    bool m_listener;
    bool m_open = false;
};

const char* const kScript = R"(
.hash 0x4321
.function main
    PUSH_INT_C 5
    RETURN_SCRIPT_FUNCTION
)";

struct LinkFixture {
    static std::vector<uint8_t> Assembled()
    {
        const VrnScriptAssembly assembled = VrnScriptAssemble(kScript);
        EXPECT_TRUE(assembled.ok) << assembled.error;
        return assembled.image;
    }

    LinkFixture()
    {
        EXPECT_TRUE(image.Relocate());
        testing::internal::CaptureStdout();
        EXPECT_TRUE(manager.StartTransport());
        manager.Update(); // listening
        VrnScriptVM_DebuggingArgs args;
        args.pDebugManager = &manager;
        EXPECT_TRUE(vm.RegisterScript(image.Header(), &args));
        main = vm.GetFunctionOffset("main");
    }
    ~LinkFixture() { testing::internal::GetCapturedStdout(); }

    // A debugger connects, says initdone and sets a breakpoint at main.
    void Connect()
    {
        peer.connecting = true;
        const std::vector<uint8_t> initdone = Framed("initdone", {});
        const std::vector<uint8_t> brks =
            Framed("brks", BodyBuilder().U64(vm.DebugHandler()->m_uid).U32(1).U32(uint32_t(main)).U32(1).bytes);
        peer.toTarget.insert(peer.toTarget.end(), initdone.begin(), initdone.end());
        peer.toTarget.insert(peer.toTarget.end(), brks.begin(), brks.end());
        for (int frame = 0; frame < 10 && vm.DebugHandler()->Mark(main) == 0; ++frame)
            manager.Update();
    }

    FakePeer peer;
    FakeSocket listenSocket{peer, true};
    FakeSocket connectedSocket{peer, false};
    Transport transport{0, SO_INADDR_LOOPBACK, &listenSocket, &connectedSocket};
    VrnScriptVMDebugManager manager{&transport, 4096};
    ScriptImage image{Assembled()};
    TestVM vm;
    int32_t main = -1;
};

// What the debugger does once the script has stopped.
struct Drop {
    const char* what;
    void (*act)(FakePeer&);
};

void SendBytes(FakePeer& peer, const std::vector<uint8_t>& bytes)
{
    peer.toTarget.insert(peer.toTarget.end(), bytes.begin(), bytes.end());
}

// A request the target must answer (an evaluation in a VM that is not there).
void AskForAReply(FakePeer& peer) { SendBytes(peer, Framed("eval", BodyBuilder().U64(999).U32(0).U32(0).bytes)); }

const Drop kDrops[] = {
    {"junk", [](FakePeer& p) { SendBytes(p, std::vector<uint8_t>(40, 'x')); }},
    {"a length no buffer holds",
     [](FakePeer& p) {
         std::vector<uint8_t> packet = Framed("stop", {});
         packet[5] = 0x01, packet[7] = 0x01; // 65,537 bytes announced
         SendBytes(p, packet);
     }},
    {"a bad mark", [](FakePeer& p) { SendBytes(p, Framed("stop", {}, "bad!")); }},
    {"a failed send",
     [](FakePeer& p) {
         p.reading = FakePeer::Reading::Fails;
         AskForAReply(p);
     }},
    {"a peer that stops reading",
     [](FakePeer& p) {
         p.reading = FakePeer::Reading::Never;
         AskForAReply(p);
     }},
};

} // namespace debug_link_drop

using namespace debug_link_drop;

TEST(DebugLinkDropTest, AStoppedScriptResumesHoweverTheLinkDropsAndTheNextFrameRuns)
{
    for (const Drop& drop : kDrops) {
        SCOPED_TRACE(drop.what);
        LinkFixture f;
        f.Connect();
        ASSERT_TRUE(f.transport.IsConnected());
        ASSERT_EQ(f.vm.DebugHandler()->Mark(f.main), VrnScriptVMDebugHandler::kMarkOwn);

        // Stopped at the breakpoint, the debugger's link goes bad once.
        f.peer.onPoll = [act = drop.act, done = false](FakePeer& p) mutable {
            if (!done && p.Sent("vmstop")) {
                done = true;
                act(p);
            }
        };
        testing::internal::CaptureStderr();
        VMValue result;
        EXPECT_EQ(f.vm.CallFunction(result, SCVT_INT, f.main), 1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(result.m_data.vali, 5);
        EXPECT_TRUE(f.peer.Sent("vmstop"));
        EXPECT_FALSE(f.transport.IsConnected());
        EXPECT_EQ(f.vm.DebugHandler()->Mark(f.main), 0);

        // The next frame: nothing left to stop the script, and the transport
        // listens for the next debugger.
        f.peer.onPoll = nullptr;
        f.peer.fromTarget.clear();
        for (int frame = 0; frame < 3; ++frame)
            f.manager.Update();
        EXPECT_EQ(f.transport.GetState(), Transport::S_LISTEN);
        EXPECT_EQ(f.vm.CallFunction(result, SCVT_INT, f.main), 1);
        EXPECT_FALSE(f.vm.DebugHandler()->m_stopped);
        EXPECT_TRUE(f.peer.fromTarget.empty());
    }
}

// A debugger that asks and never reads the answers holds a frame no longer
// than the transport's stall budget: then its link is dropped, and later
// sends return at once.
TEST(DebugLinkDropTest, APeerThatNeverReadsStallsAFrameOnlyForTheBudget)
{
    LinkFixture f;
    f.Connect();
    f.peer.reading = FakePeer::Reading::Never;
    for (int i = 0; i < 4; ++i)
        AskForAReply(f.peer);
    testing::internal::CaptureStderr();
    f.manager.Update();
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("packet send failed"), std::string::npos) << warning;
    EXPECT_FALSE(f.transport.IsConnected());
    const auto stalled = f.transport.GetSendStalled();
    EXPECT_GE(stalled, Transport::kSendStallBudget);
    // One wait of a millisecond or so past the budget, with room for a busy
    // machine; far below the seconds a blocking send would take.
    EXPECT_LT(stalled, Transport::kSendStallBudget + std::chrono::milliseconds(250));

    // What the game prints next goes nowhere, at once.
    f.vm.DebugPrintf("after\n");
    EXPECT_EQ(f.transport.GetSendStalled(), stalled);
}
