#include "app/screenshot/ScreenshotService.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "ScreenshotLink.h"
#include "app/screenshot/ScreenshotProtocol.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXFrameBuffer.h"

namespace {

using namespace screenshot_protocol;

GXRenderModeObj Mode(uint16_t width, uint16_t efbHeight, uint16_t xfbHeight)
{
    GXRenderModeObj mode{};
    mode.fbWidth = width;
    mode.efbHeight = efbHeight;
    mode.xfbHeight = xfbHeight;
    return mode;
}

// Every pixel's colour and depth name it: pixel p holds p in its low 24
// bits, depth p * 7.
uint32_t Index(uint32_t x, uint32_t y, uint32_t width) { return y * width + x; }

void PaintEfb(uint32_t width, uint32_t height)
{
    uint32_t* colour = nullptr;
    uint32_t* depth = nullptr;
    host_gx::efb::Open({0, 0, width, height}, &colour, &depth);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = Index(x, y, width);
            colour[y * GX_EFB_MAX_WIDTH + x] = (p & 0xFFFFFF) << 8 | 0xFF;
            depth[y * GX_EFB_MAX_WIDTH + x] = p * 7 & 0xFFFFFF;
        }
    }
}

// Stream byte b: component b % 3 (high byte first) of pixel b / 3.
uint8_t StreamByte(uint32_t b, bool depth)
{
    const uint32_t p = b / 3;
    const uint32_t value = depth ? (p * 7 & 0xFFFFFF) : (p & 0xFFFFFF);
    return static_cast<uint8_t>(value >> (16 - 8 * (b % 3)));
}

// The service with a host on a loopback socket: the test mails first, then
// lets a frame serve them, then reads the answers.
class ScreenshotServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SCREENSHOTReset();
        const GXRenderModeObj mode = Mode(640, 480, 480);
        SCREENSHOTSetRenderModeObj(&mode);
        m_port = host_hio2::Listen(0, INADDR_LOOPBACK);
        ASSERT_NE(m_port, 0);
        Connect();
        Frame(); // finds the host
        m_xfb.resize(640 * 480 * 2);
        for (size_t i = 0; i < m_xfb.size(); ++i)
            m_xfb[i] = static_cast<uint8_t>(i * 13 + i / 251);
    }
    void TearDown() override
    {
        close(m_host);
        SCREENSHOTReset();
    }

    void Connect()
    {
        m_host = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1; // each mail leaves at once, as the test sends it
        setsockopt(m_host, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(m_port);
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(m_host, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
    }
    void Send(uint32_t mail)
    {
        uint8_t word[4];
        screenshot_link::EncodeMail(mail, word);
        ASSERT_EQ(send(m_host, word, 4, 0), 4);
    }
    void Frame()
    {
        host_hio2::Poll(); // as the retrace poll would
        SCREENSHOTService(m_xfb.data(), m_work, sizeof m_work);
    }
    // Everything the console has sent so far.
    void Receive()
    {
        for (;;) {
            pollfd ready{m_host, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                return;
            uint8_t buffer[65536];
            const ssize_t got = recv(m_host, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            m_received.insert(m_received.end(), buffer, buffer + got);
        }
    }
    // The next answer to `mail` with `length` data bytes; fails the test
    // when the bytes are anything else.
    std::vector<uint8_t> Answer(uint32_t mail, uint32_t length)
    {
        Receive();
        const uint8_t* data = nullptr;
        size_t consumed = 0;
        const screenshot_link::Parse parse =
            screenshot_link::ParseAnswer(m_received.data(), m_received.size(), mail, length, &data, &consumed);
        EXPECT_EQ(parse, screenshot_link::Parse::Complete) << std::hex << mail << " after " << std::dec << m_received.size() << " bytes";
        if (parse != screenshot_link::Parse::Complete)
            return {};
        std::vector<uint8_t> out(data, data + length);
        m_received.erase(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(consumed));
        return out;
    }

    uint16_t m_port = 0;
    int m_host = -1;
    std::vector<uint8_t> m_xfb;
    uint8_t m_work[SCRNSHOT_SHARE_MEMORY_SIZE] = {};
    std::vector<uint8_t> m_received;
};

TEST(ScreenshotProtocolTest, PicturesOf640By480SplitIntoChunks)
{
    EXPECT_EQ(ChunkCount(614400), 75u);
    EXPECT_EQ(ChunkLength(614400, 74), 8192u);
    EXPECT_EQ(ChunkCount(921600), 113u);
    EXPECT_EQ(ChunkLength(921600, 112), 4096u);
    EXPECT_EQ(ChunkLength(921600, 113), 0u);
    EXPECT_EQ(ChunkLength(921600, 0xFFFF), 0u);
}

// Answers out of step with what was asked are refused, not trusted.
TEST(ScreenshotLinkTest, ReaderChecksLengthAndEcho)
{
    const uint8_t good[] = {0, 0, 0, 2, 0xAB, 0xCD, 0, 3, 0, 1};
    const uint8_t* data = nullptr;
    size_t consumed = 0;
    using screenshot_link::Parse;
    EXPECT_EQ(screenshot_link::ParseAnswer(good, sizeof good, 0x30001, 2, &data, &consumed), Parse::Complete);
    EXPECT_EQ(consumed, sizeof good);
    EXPECT_EQ(data[1], 0xCD);
    EXPECT_EQ(screenshot_link::ParseAnswer(good, sizeof good - 1, 0x30001, 2, &data, &consumed), Parse::Incomplete);
    EXPECT_EQ(screenshot_link::ParseAnswer(good, sizeof good, 0x30002, 2, &data, &consumed), Parse::Bad);
    EXPECT_EQ(screenshot_link::ParseAnswer(good, sizeof good, 0x30001, 3, &data, &consumed), Parse::Bad);
    const uint8_t huge[] = {0, 1, 0, 0};
    EXPECT_EQ(screenshot_link::ParseAnswer(huge, sizeof huge, 0x30001, 0x10000, &data, &consumed), Parse::Bad);
    screenshot_link::Description description;
    const uint8_t zeroWidth[8] = {0, 0, 1, 0xE0, 2, 0x80, 1, 0xE0};
    EXPECT_FALSE(screenshot_link::ParseDescription(zeroWidth, sizeof zeroWidth, &description));
}

TEST_F(ScreenshotServiceTest, DescriptionGivesTheFourSizes)
{
    Send(Mail(kDescription, 0));
    Frame();
    const std::vector<uint8_t> block = Answer(Mail(kDescription, 0), kDescriptionSize);
    screenshot_link::Description d;
    ASSERT_TRUE(screenshot_link::ParseDescription(block.data(), block.size(), &d));
    EXPECT_EQ(d.efbWidth, 640);
    EXPECT_EQ(d.efbHeight, 480);
    EXPECT_EQ(d.xfbWidth, 640);
    EXPECT_EQ(d.xfbHeight, 480);
}

// Chunks 1 and 2 of the colour stream begin inside pixels 2730 (its blue)
// and 5461 (its green); one frame serves a run of chunk mails.
TEST_F(ScreenshotServiceTest, ColourAndDepthChunksFollowTheStreamRule)
{
    PaintEfb(640, 480);
    Send(Mail(kColourChunk, 1));
    Send(Mail(kColourChunk, 2));
    Send(Mail(kDepthChunk, 112));
    Frame();
    const std::vector<uint8_t> one = Answer(Mail(kColourChunk, 1), 8192);
    ASSERT_EQ(one.size(), 8192u);
    EXPECT_EQ(one[0], 2730 & 0xFF); // blue of 2730
    EXPECT_EQ(one[1], (2731 >> 16) & 0xFF);
    const std::vector<uint8_t> two = Answer(Mail(kColourChunk, 2), 8192);
    ASSERT_EQ(two.size(), 8192u);
    EXPECT_EQ(two[0], (5461 >> 8) & 0xFF); // green of 5461
    for (uint32_t i = 0; i < 8192; ++i)
        ASSERT_EQ(two[i], StreamByte(2 * 8192 + i, false)) << i;
    const std::vector<uint8_t> last = Answer(Mail(kDepthChunk, 112), 4096);
    ASSERT_EQ(last.size(), 4096u);
    for (uint32_t i = 0; i < 4096; ++i)
        ASSERT_EQ(last[i], StreamByte(112 * 8192 + i, true)) << i;
}

// The display buffer goes byte for byte; a size not a multiple of 8192 ends
// with a short chunk. A chunk past the end gets nothing and ends the
// transfer.
TEST_F(ScreenshotServiceTest, DisplayChunksAndIgnoredMails)
{
    const GXRenderModeObj mode = Mode(640, 480, 100); // 128,000 bytes: 15 chunks and 5,120
    SCREENSHOTSetRenderModeObj(&mode);
    Send(Mail(kDisplayChunk, 3));
    Send(Mail(kDisplayChunk, 15));
    Frame();
    const std::vector<uint8_t> three = Answer(Mail(kDisplayChunk, 3), 8192);
    EXPECT_EQ(three, std::vector<uint8_t>(m_xfb.begin() + 3 * 8192, m_xfb.begin() + 4 * 8192));
    const std::vector<uint8_t> last = Answer(Mail(kDisplayChunk, 15), 5120);
    EXPECT_EQ(last, std::vector<uint8_t>(m_xfb.begin() + 15 * 8192, m_xfb.begin() + 128000));

    for (uint32_t mail : {Mail(kDisplayChunk, 16), Mail(kColourChunk, 113)}) {
        Send(mail);
        Frame();
    }
    Send(Mail(kPing, 0));
    Frame();
    EXPECT_TRUE(Answer(Mail(kPing, 0), 0).empty());
    EXPECT_TRUE(m_received.empty()); // nothing came before the ping's echo
}

// Commands 0 and 6 get no answer, and the peer that sent them loses the
// link at once, with the rest of what it sent unread; a host that connects
// again is served.
TEST_F(ScreenshotServiceTest, APeerThatMailsAnUnknownCommandIsDropped)
{
    for (uint32_t command : {0u, 6u}) {
        Send(command);
        for (int i = 0; i < 100; ++i)
            Send(Mail(kPing, 0)); // behind the bad mail: never answered
        Frame();
        Receive();
        EXPECT_TRUE(m_received.empty());
        uint8_t byte = 0;
        EXPECT_EQ(recv(m_host, &byte, 1, 0), 0); // closed by the console
        close(m_host);
        Connect();
        Frame();
        Send(Mail(kPing, 1));
        Frame();
        EXPECT_TRUE(Answer(Mail(kPing, 1), 0).empty());
    }
}

// A host that connects and stays silent keeps the link only until another
// asks for it; one that is talking keeps it.
TEST_F(ScreenshotServiceTest, ASilentHostGivesTheLinkUpToTheNext)
{
    const int silent = m_host;
    Connect(); // a second host, waiting
    const int second = m_host;
    Frame();
    m_host = silent;
    Send(Mail(kPing, 1)); // the first is talking: it keeps the link
    Frame();
    EXPECT_TRUE(Answer(Mail(kPing, 1), 0).empty());

    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Frame(); // silent for a second with another waiting: dropped
    uint8_t byte = 0;
    EXPECT_EQ(recv(silent, &byte, 1, 0), 0);
    close(silent);
    m_host = second;
    m_received.clear();
    Frame(); // the second is found
    Send(Mail(kPing, 2));
    Frame();
    EXPECT_TRUE(Answer(Mail(kPing, 2), 0).empty());
}

// With no host, each frame makes one attempt to find one and goes on.
TEST(ScreenshotServiceNoHostTest, OneAttemptPerFrame)
{
    SCREENSHOTReset();
    ASSERT_NE(host_hio2::Listen(0, INADDR_LOOPBACK), 0);
    uint8_t work[SCRNSHOT_SHARE_MEMORY_SIZE];
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        SCREENSHOTService(nullptr, work, sizeof work);
        EXPECT_EQ(host_hio2::Enumerations(), frame);
    }
    SCREENSHOTReset();
    // Without --host-link the link stays off.
    SCREENSHOTService(nullptr, work, sizeof work);
    EXPECT_FALSE(HIO2Init());
}

} // namespace
