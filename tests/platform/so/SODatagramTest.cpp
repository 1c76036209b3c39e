/*
 * Exercises the datagram calls against real host sockets on loopback, plus the mapping of startup
 * results to error codes. The fixture takes the library through SOInit and SOStartup before a
 * test, then SOCleanup and SOFinish after it, in that order. Open gives a bound socket with its
 * address, and Receive polls before it reads because SORecvFrom does not wait.
 */
#include "platform/so/SODatagram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

void* DatagramAlloc(uint32_t, int32_t size) { return std::malloc(size_t(size)); }
void DatagramFree(uint32_t, void* block, int32_t) { std::free(block); }
constexpr SOLibraryConfig kDatagramConfig{DatagramAlloc, DatagramFree};

class SODatagramTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SOInit(&kDatagramConfig), 0);
        ASSERT_EQ(SOStartup(), 0);
    }
    void TearDown() override
    {
        SOCleanup();
        SOFinish();
    }

    // A datagram socket on loopback and a port the host chose.
    static int32_t Open(SOSockAddrIn& address)
    {
        const int32_t s = SOSocket(SO_PF_INET, SO_SOCK_DGRAM, 0);
        // EXPECT is used because gtest's ASSERT macros need a function that returns void, and this
        // one returns the socket.
        EXPECT_GE(s, 0);
        address = SOSockAddrIn{sizeof(SOSockAddrIn), SO_PF_INET, 0, SO_INADDR_LOOPBACK};
        EXPECT_EQ(SOBind(s, &address), 0);
        EXPECT_EQ(SOGetSockName(s, &address), 0);
        return s;
    }

    // Waits (bounded) for a datagram.
    static int32_t Receive(int32_t s, void* buffer, int32_t size, SOSockAddrIn* from)
    {
        SOPollFD fd{s, SO_POLLRDNORM, 0};
        // The poll's result is dropped: if no datagram came in time, the read below answers
        // SO_EAGAIN and the caller's check fails.
        SOPoll(&fd, 1, 5000);
        return SORecvFrom(s, buffer, size, from);
    }
};

TEST_F(SODatagramTest, DatagramsFlowBothWaysWithTheirSender)
{
    SOSockAddrIn a{}, b{};
    const int32_t sa = Open(a);
    const int32_t sb = Open(b);
    char buffer[64];
    EXPECT_EQ(SORecvFrom(sa, buffer, sizeof buffer, nullptr), SO_EAGAIN);
    EXPECT_EQ(SOGetLastError(), SO_EAGAIN);

    ASSERT_EQ(SOSendTo(sa, "ping", 4, &b), 4);
    SOSockAddrIn from{};
    ASSERT_EQ(Receive(sb, buffer, sizeof buffer, &from), 4);
    EXPECT_EQ(std::memcmp(buffer, "ping", 4), 0);
    EXPECT_EQ(from.port, a.port);
    EXPECT_EQ(from.addr, SO_INADDR_LOOPBACK);

    // Back to the sender; a buffer too small keeps the start and drops the rest.
    ASSERT_EQ(SOSendTo(sb, "pong-long", 9, &from), 9);
    ASSERT_EQ(Receive(sa, buffer, 4, nullptr), 4);
    EXPECT_EQ(std::memcmp(buffer, "pong", 4), 0);
    // The 4-byte read used up the whole 9-byte datagram, so "-long" must not turn up here.
    EXPECT_EQ(SORecvFrom(sa, buffer, sizeof buffer, nullptr), SO_EAGAIN);
}

TEST_F(SODatagramTest, BadCallsAreRefused)
{
    SOSockAddrIn a{};
    const int32_t s = Open(a);
    static char big[SO_MAX_DATAGRAM + 1];
    EXPECT_EQ(SOSendTo(s, big, sizeof big, &a), SO_EMSGSIZE);
    EXPECT_EQ(SOSendTo(s, big, 4, nullptr), SO_EINVAL);
    // One socket is open, and the test counts on the table's last slot being free.
    EXPECT_EQ(SOSendTo(SO_MAX_SOCKETS - 1, big, 4, &a), SO_EBADF);
    SOCleanup();
    EXPECT_EQ(SORecvFrom(s, big, 4, nullptr), SO_ENETDOWN);
    // Started again so that TearDown cleans up a running library.
    EXPECT_EQ(SOStartup(), 0);
}

TEST(NETGetStartupErrorCode, FailuresFallInTheNetworkRange)
{
    EXPECT_EQ(NETGetStartupErrorCode(0), 0);
    EXPECT_EQ(NETGetStartupErrorCode(5), 0);
    // -100000 lies outside the range itself, so a mapping that passed results through unchanged
    // would fail.
    for (int32_t result : {SO_ENETDOWN, SO_EAI_OVERFLOW, SO_E2BIG, -100000}) {
        const int32_t code = NETGetStartupErrorCode(result);
        EXPECT_LE(code, -50000) << result;
        EXPECT_GE(code, -59999) << result;
    }
    EXPECT_NE(NETGetStartupErrorCode(SO_ENETDOWN), NETGetStartupErrorCode(SO_EAI_OVERFLOW));
}

} // namespace
