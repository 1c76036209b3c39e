/*
 * Runs the socket transport against a real loopback connection, with the test acting as the
 * debugger through a plain POSIX socket. Both ends live on one thread, so the transport moves only
 * when a test calls into it, mostly through PumpUntil. The fixture brings up the socket library
 * and a listening transport, Connect joins the two ends, and Send, Next and Receive carry bytes
 * each way. The tests cover the exact bytes of a packet, reassembly from pieces, and recovery
 * after a broken or closed link.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "MemoryTransport.h"
#include "platform/so/SO.h"
#include "script/debug/VrnScriptVMDebugTransportSockets.h"

namespace {

void* SOTestAlloc(uint32_t, int32_t size) { return std::malloc(static_cast<size_t>(size)); }
void SOTestFree(uint32_t, void* block, int32_t) { std::free(block); }

class TransportSocketsTest : public testing::Test {
protected:
    void SetUp() override
    {
        static const SOLibraryConfig config{SOTestAlloc, SOTestFree};
        ASSERT_EQ(SOInit(&config), 0);
        ASSERT_EQ(SOStartup(), 0);
        // Capture begins before Start so that its output is caught too, and must be paired with
        // the Get call in TearDown, since GoogleTest allows one stdout capture at a time.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(transport.Start());
        transport.Update();
        ASSERT_EQ(transport.GetState(), VrnScriptVMDebugTransportSockets::S_LISTEN);
    }
    void TearDown() override
    {
        // -1 marks no open socket; tests that close the client themselves set it back so it is not
        // closed twice.
        if (client >= 0)
            close(client);
        transport.Stop();
        testing::internal::GetCapturedStdout();
        SOCleanup();
        SOFinish();
    }

    // Connects a debugger and pumps until the transport has taken it.
    void Connect()
    {
        client = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(transport.GetListeningPort());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes this blocking connect from the listen backlog, before the transport
        // accepts, so one thread can do both in turn.
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        ASSERT_TRUE(PumpUntil([this] { return transport.IsConnected(); }));
    }

    // Updates once before each check, up to 2000 times with 1 ms pauses, so a condition that never
    // holds costs two seconds or more and yields false.
    template <typename Done>
    bool PumpUntil(Done done)
    {
        for (int i = 0; i < 2000; ++i) {
            transport.Update();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    void Send(const std::vector<uint8_t>& bytes) { ASSERT_EQ(send(client, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }

    // Waits for the next packet; its ident and body.
    bool Next(std::string* ident, std::vector<uint8_t>* body)
    {
        VrnScriptVMDebugProtocolPacketIdent id;
        uint64_t request = 0;
        const uint8_t* data = nullptr;
        int32_t size = 0;
        if (!PumpUntil([&] { return transport.BeginGetReceivedPacket(&id, &request, &data, &size); }))
            return false;
        *ident = std::string(id.chars, strnlen(id.chars, 8));
        // The data is only borrowed until EndGetReceivedPacket, so the body is copied first.
        body->assign(data, data + size);
        transport.EndGetReceivedPacket();
        return true;
    }

    // Blocks in recv without pumping, so the transport must have sent the bytes already. One recv
    // may return less than asked; on a closed link or an error the result is short and fails the
    // comparison.
    std::vector<uint8_t> Receive(size_t n)
    {
        std::vector<uint8_t> bytes(n);
        size_t got = 0;
        while (got < n) {
            const ssize_t r = recv(client, bytes.data() + got, n - got, 0);
            if (r <= 0)
                break;
            got += size_t(r);
        }
        bytes.resize(got);
        return bytes;
    }

    VrnScriptVMDebugTransportSockets transport{0, SO_INADDR_LOOPBACK};
    int client = -1;
};

} // namespace

TEST_F(TransportSocketsTest, SendsTheEnvelopeByteForByte)
{
    Connect();
    for (const char* ident : {"stop", "delvm"}) {
        VrnScriptVMDebugPacketWriter w(&transport, ident, 0);
        while (!w.IsDone()) {
            if (ident[0] == 'd')
                w.Write64(1);
            w.Update();
        }
    }
    // The header is 24 bytes: 4 fixed ones, a 4-byte body length, the ident padded to 8 and an
    // 8-byte request id. An empty stop is the header alone; delvm adds 8 body bytes, making 32.
    const std::vector<uint8_t> stop = {0x62, 0x69, 0x6E, 0x2E, 0, 0, 0, 0, 's', 't', 'o', 'p', 0, 0, 0, 0,
                                       0,    0,    0,    0,    0, 0, 0, 0};
    EXPECT_EQ(Receive(24), stop);
    std::vector<uint8_t> delvm = Framed("delvm", {0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(Receive(32), delvm);
}

TEST_F(TransportSocketsTest, FramesSplitJoinedAndEmptyPackets)
{
    Connect();
    const std::vector<uint8_t> first = Framed("brks", {1, 2, 3, 4, 5});
    // Ten bytes end two characters into the ident, so even the header is incomplete and no packet
    // may be handed out yet.
    Send(std::vector<uint8_t>(first.begin(), first.begin() + 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < 3; ++i)
        transport.Update();
    VrnScriptVMDebugProtocolPacketIdent id;
    uint64_t request = 0;
    const uint8_t* data = nullptr;
    int32_t size = 0;
    EXPECT_FALSE(transport.BeginGetReceivedPacket(&id, &request, &data, &size));
    std::vector<uint8_t> rest(first.begin() + 10, first.end());
    const std::vector<uint8_t> empty = Framed("stop", {});
    const std::vector<uint8_t> third = Framed("initdone", {9});
    rest.insert(rest.end(), empty.begin(), empty.end());
    rest.insert(rest.end(), third.begin(), third.end());
    // One send carries the last 19 bytes of brks, a bare 24-byte stop and a 25-byte initdone: 68
    // bytes from which three packets must come out in order.
    Send(rest);

    std::string ident;
    std::vector<uint8_t> body;
    ASSERT_TRUE(Next(&ident, &body));
    EXPECT_EQ(ident, "brks");
    EXPECT_EQ(body, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(Next(&ident, &body));
    EXPECT_EQ(ident, "stop");
    EXPECT_TRUE(body.empty());
    ASSERT_TRUE(Next(&ident, &body));
    EXPECT_EQ(ident, "initdone");
    EXPECT_EQ(body, (std::vector<uint8_t>{9}));
}

TEST_F(TransportSocketsTest, BrokenStreamsRestartAndTheNextDebuggerIsGreeted)
{
    std::vector<uint8_t> hugeBody = Framed("stop", {});
    hugeBody[4] = 0x00, hugeBody[5] = 0x01, hugeBody[6] = 0x00, hugeBody[7] = 0x01; // 65,537 bytes announced
    std::vector<uint8_t> negative = Framed("stop", {});
    // The length is big-endian, so this sets its top byte and gives 0xFF000000, which is negative
    // as a signed 32-bit value.
    negative[4] = 0xFF;
    // The port the host picked for port 0 stays the transport's: the
    // debugger comes back to the port it was told.
    const uint16_t told = transport.GetListeningPort();
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {Framed("stop", {}, "bad!"), "out of step"}, {hugeBody, "refused"}, {negative, "refused"}};
    for (const auto& [bad, said] : cases) {
        Connect();
        testing::internal::CaptureStderr();
        Send(bad);
        VrnScriptVMDebugProtocolPacketIdent id;
        uint64_t request = 0;
        const uint8_t* data = nullptr;
        int32_t size = 0;
        // The header alone tells: no packet is handed out and the link drops.
        EXPECT_TRUE(PumpUntil([&] {
            EXPECT_FALSE(transport.BeginGetReceivedPacket(&id, &request, &data, &size));
            return !transport.IsConnected();
        }));
        // Every dropped link says why.
        const std::string why = testing::internal::GetCapturedStderr();
        EXPECT_EQ(why.rfind("WARN: BeginGetReceivedPacket: ", 0), 0u) << why;
        EXPECT_NE(why.find(said), std::string::npos) << why;
        ASSERT_TRUE(PumpUntil([this] { return transport.GetState() == VrnScriptVMDebugTransportSockets::S_LISTEN; }));
        EXPECT_EQ(transport.GetListeningPort(), told);
        // The client stays open until here, so the link was dropped by the transport and not by
        // the peer closing.
        close(client);
        client = -1;
    }
    // The next connection is greeted afresh and starts with an empty buffer.
    Connect();
    Send(Framed("initdone", {}));
    std::string ident;
    std::vector<uint8_t> body;
    ASSERT_TRUE(Next(&ident, &body));
    EXPECT_EQ(ident, "initdone");
}

// A debugger that connects again at once, whether it dropped the link
// itself or the game dropped it (a stream out of step), finds the port
// listening, and is taken as soon as the transport has let the last link
// go: its first packet arrives.
TEST_F(TransportSocketsTest, ADebuggerReconnectingAtOnceIsTakenAsSoonAsTheLastLinkIsGone)
{
    // Unlike Connect this does not pump, so success shows that the port takes connections while
    // the transport is not being updated.
    const auto connectNow = [this] {
        client = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(transport.GetListeningPort());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    for (const bool gameDrops : {false, true}) {
        Connect();
        if (gameDrops) {
            testing::internal::CaptureStderr();
            Send(Framed("stop", {}, "bad!"));
            VrnScriptVMDebugProtocolPacketIdent id;
            uint64_t request = 0;
            const uint8_t* data = nullptr;
            int32_t size = 0;
            ASSERT_TRUE(PumpUntil([&] {
                transport.BeginGetReceivedPacket(&id, &request, &data, &size);
                return !transport.IsConnected();
            }));
            testing::internal::GetCapturedStderr();
        }
        close(client);
        // No frame of the game between the drop and the new connection.
        ASSERT_EQ(connectNow(), 0) << "refused: " << gameDrops;
        const std::string ident = gameDrops ? "initdone" : "brks";
        // Sent before the transport has accepted; the bytes wait in the kernel until Next pumps it
        // through letting go of the old link, accepting and reading.
        Send(Framed(ident.c_str(), {7}));
        std::string got;
        std::vector<uint8_t> body;
        ASSERT_TRUE(Next(&got, &body)) << gameDrops;
        EXPECT_EQ(got, ident);
        EXPECT_EQ(body, std::vector<uint8_t>{7});
        close(client);
        client = -1;
        // Waiting for S_LISTEN matters: if the next round began while the old link still counted
        // as connected, Connect would return at once on the wrong link.
        ASSERT_TRUE(PumpUntil([this] { return transport.GetState() == VrnScriptVMDebugTransportSockets::S_LISTEN; }));
    }
}
