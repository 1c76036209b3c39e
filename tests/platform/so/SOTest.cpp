/*
 * Tests the stream side of the socket library against plain host sockets, along with its bounded
 * table and its start and stop order. The library listens and accepts while Connect plays the
 * remote client on the same thread, so the tests poll with a time limit before they read.
 * TestAlloc and TestFree count their calls in globals, and g_refuse makes allocation fail; the
 * fixture resets these, while the lifecycle test sets them itself.
 */
#include "platform/so/SO.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_allocs = 0;
int g_frees = 0;
bool g_refuse = false;

void* TestAlloc(uint32_t, int32_t size)
{
    if (g_refuse)
        return nullptr;
    // Refused requests are not counted, so g_allocs can be matched against g_frees.
    ++g_allocs;
    return std::malloc(size_t(size));
}

void TestFree(uint32_t, void* block, int32_t)
{
    ++g_frees;
    std::free(block);
}

constexpr SOLibraryConfig kConfig{TestAlloc, TestFree};

// Each test starts the library and finishes it, so the table never leaks
// from one into the next.
class SOTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Globals outlive a test, so counts or a refusal left by another one are cleared before
        // SOInit allocates.
        g_allocs = g_frees = 0;
        g_refuse = false;
        ASSERT_EQ(SOInit(&kConfig), 0);
        ASSERT_EQ(SOStartup(), 0);
    }
    void TearDown() override
    {
        SOCleanup();
        SOFinish();
    }

    // A loopback listener on a port the host chose; answers the port.
    int32_t Listen(int32_t& listener)
    {
        listener = SOSocket(SO_PF_INET, SO_SOCK_STREAM, 0);
        EXPECT_GE(listener, 0);
        const SOSockAddrIn any{sizeof(SOSockAddrIn), SO_PF_INET, 0, SO_INADDR_LOOPBACK};
        EXPECT_EQ(SOBind(listener, &any), 0);
        EXPECT_EQ(SOListen(listener, 1), 0);
        return BoundPort(listener);
    }

    static int32_t BoundPort(int32_t s)
    {
        SOSockAddrIn bound{};
        EXPECT_EQ(SOGetSockName(s, &bound), 0);
        EXPECT_EQ(bound.addr, SO_INADDR_LOOPBACK);
        return bound.port;
    }
};

// A plain host client: the library never connects out.
int Connect(int32_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Returns before SOAccept runs: the host completes the handshake into the listener's backlog,
    // so one thread can play both ends.
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    return fd;
}

int32_t PollOne(int32_t s, int16_t events, int64_t timeoutMs)
{
    SOPollFD fd{s, events, 0};
    const int32_t result = SOPoll(&fd, 1, timeoutMs);
    // An error code is negative and comes back as it is; 0 means the time ran out with no event.
    return result < 0 ? result : fd.revents;
}

} // namespace

TEST_F(SOTest, AcceptsReadsAndWritesWithoutWaiting)
{
    int32_t listener = -1;
    const int32_t port = Listen(listener);
    ASSERT_GT(port, 0);

    // Nothing waits: accept and poll answer at once.
    EXPECT_EQ(SOAccept(listener, nullptr), SO_EAGAIN);
    EXPECT_EQ(SOGetLastError(), SO_EAGAIN);
    EXPECT_EQ(PollOne(listener, SO_POLLRDNORM, 0), 0);

    const int client = Connect(port);
    EXPECT_EQ(PollOne(listener, SO_POLLRDNORM, 1000) & SO_POLLRDNORM, SO_POLLRDNORM);
    SOSockAddrIn peer{};
    const int32_t conn = SOAccept(listener, &peer);
    ASSERT_GE(conn, 0);
    EXPECT_EQ(peer.addr, SO_INADDR_LOOPBACK);
    EXPECT_NE(peer.port, 0);

    char buffer[16] = {};
    EXPECT_EQ(SORead(conn, buffer, sizeof buffer), SO_EAGAIN);
    ASSERT_EQ(send(client, "hello", 5, 0), 5);
    ASSERT_EQ(PollOne(conn, SO_POLLRDNORM, 1000) & SO_POLLRDNORM, SO_POLLRDNORM);
    EXPECT_EQ(SORead(conn, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::memcmp(buffer, "hello", 5), 0);

    EXPECT_EQ(SOWrite(conn, "back", 4), 4);
    EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 4);

    // The peer going away reads as 0 bytes; writing then fails without a signal.
    close(client);
    ASSERT_NE(PollOne(conn, SO_POLLRDNORM, 1000), 0);
    EXPECT_EQ(SORead(conn, buffer, sizeof buffer), 0);
    int32_t written = 0;
    // The first write after the peer closes may still succeed, as the host can take the byte
    // before the peer's reset arrives. The loop stops at the first failure and gives up after 8
    // tries.
    for (int i = 0; i < 8 && written >= 0; ++i)
        written = SOWrite(conn, "x", 1);
    EXPECT_LT(written, 0);

    EXPECT_EQ(SOClose(conn), 0);
    EXPECT_EQ(SOClose(conn), SO_EBADF);
}

TEST_F(SOTest, RefusesBadCallsWithTheirCodes)
{
    EXPECT_EQ(SOSocket(99, SO_SOCK_STREAM, 0), SO_EAFNOSUPPORT);
    EXPECT_EQ(SOSocket(SO_PF_INET, 7, 0), SO_EPROTOTYPE);
    // Descriptors run from 0 to SO_MAX_SOCKETS - 1, so this is the first value past the table.
    EXPECT_EQ(SORead(SO_MAX_SOCKETS, nullptr, 0), SO_EBADF);
    EXPECT_EQ(SOWrite(-1, "x", 1), SO_EBADF);
    EXPECT_EQ(SOInit(&kConfig), SO_EALREADY);

    const int32_t s = SOSocket(SO_PF_INET, SO_SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    // The record's length field says 4 instead of its real size.
    const SOSockAddrIn shortRecord{4, SO_PF_INET, 0, SO_INADDR_LOOPBACK};
    EXPECT_EQ(SOBind(s, &shortRecord), SO_EINVAL);
    EXPECT_EQ(SOGetLastError(), SO_EINVAL);

    // A port already taken answers the host's error under its own name.
    int32_t listener = -1;
    const SOSockAddrIn taken{sizeof(SOSockAddrIn), SO_PF_INET, uint16_t(Listen(listener)), SO_INADDR_LOOPBACK};
    // The earlier bind was refused, so s is still unbound and the clash over the port is the error
    // reported.
    EXPECT_EQ(SOBind(s, &taken), SO_EADDRINUSE);

    // A closed descriptor polls as not open.
    EXPECT_EQ(PollOne(SO_MAX_SOCKETS - 1, SO_POLLRDNORM, 0), SO_POLLNVAL);
}

TEST_F(SOTest, TableIsBoundedAndCleanupClosesEverything)
{
    int32_t opened = 0;
    // The descriptors are dropped, which leaves the closing to SOCleanup.
    while (SOSocket(SO_PF_INET, SO_SOCK_DGRAM, 0) >= 0)
        ++opened;
    EXPECT_EQ(opened, SO_MAX_SOCKETS);
    EXPECT_EQ(SOGetLastError(), SO_EMFILE);

    EXPECT_EQ(SOCleanup(), 0);
    EXPECT_EQ(SOSocket(SO_PF_INET, SO_SOCK_STREAM, 0), SO_ENETDOWN);
    EXPECT_EQ(SOGetHostID(), 0u);
    ASSERT_EQ(SOStartup(), 0);
    EXPECT_NE(SOGetHostID(), 0u);
    // Descriptor 0 is handed out again, which shows that the full table was emptied.
    EXPECT_EQ(SOSocket(SO_PF_INET, SO_SOCK_STREAM, 0), 0);
}

TEST(SOLifecycleTest, AllocatesThroughTheHooksOnly)
{
    // No fixture has run here, since the test needs to see SOInit fail first.
    g_allocs = g_frees = 0;
    g_refuse = true;
    EXPECT_EQ(SOInit(&kConfig), SO_ENOMEM);
    // A failed SOInit leaves the library uninitialised, so startup is refused as well.
    EXPECT_EQ(SOStartup(), SO_ENETDOWN);
    g_refuse = false;
    const SOLibraryConfig noFree{TestAlloc, nullptr};
    EXPECT_EQ(SOInit(&noFree), SO_EINVAL);

    ASSERT_EQ(SOInit(&kConfig), 0);
    EXPECT_EQ(g_allocs, 1);
    ASSERT_EQ(SOStartup(), 0);
    EXPECT_GE(SOSocket(SO_PF_INET, SO_SOCK_STREAM, 0), 0);
    // SOCleanup is skipped and a socket is still open, yet SOFinish must give back each block that
    // was allocated.
    EXPECT_EQ(SOFinish(), 0);
    EXPECT_EQ(g_frees, g_allocs);
    EXPECT_EQ(SOFinish(), SO_ENETDOWN);
}
