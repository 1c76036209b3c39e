/*
 * Speaks the host's end of a request and answer link in which a mail goes out and comes back
 * echoed behind any data asked for. Request sends one mail, gathers received bytes in m_pending
 * and lets ParseAnswer judge them until an answer is complete, wrong or late. PullPicture builds
 * on that: it asks for the description first, works out the stream's size from it, and then
 * fetches the chunks in order. Connect must succeed before the first Request.
 */
#include "ScreenshotLink.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "LoopbackTool.h"
#include "app/screenshot/ScreenshotProtocol.h"

namespace screenshot_link {
namespace {

using namespace screenshot_protocol;

// Larger than any frame buffer the console can have.
constexpr uint16_t kMaxSide = 4096;

uint32_t Load32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative time-out as waiting without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

void EncodeMail(uint32_t mail, uint8_t out[4])
{
    out[0] = static_cast<uint8_t>(mail >> 24);
    out[1] = static_cast<uint8_t>(mail >> 16);
    out[2] = static_cast<uint8_t>(mail >> 8);
    out[3] = static_cast<uint8_t>(mail);
}

Parse ParseAnswer(const uint8_t* bytes, size_t size, uint32_t mail, uint32_t length, const uint8_t** data,
                  size_t* consumed)
{
    size_t at = 0;
    if (length > 0) {
        // The length word is judged as soon as its four bytes are in, so a wrong answer is refused
        // without waiting for data that may not come. With a length of 8 the echoed mail starts at
        // 12 and the whole answer takes 16 bytes; with 0 the answer is the four bytes of the mail
        // alone.
        if (size < 4)
            return Parse::Incomplete;
        if (Load32(bytes) != length || length > SCRNSHOT_SHARE_MEMORY_SIZE)
            return Parse::Bad;
        at = 4 + size_t{length};
    }
    if (size < at + 4)
        return Parse::Incomplete;
    if (Load32(bytes + at) != mail)
        return Parse::Bad;
    *data = bytes + (length > 0 ? 4 : 0);
    *consumed = at + 4;
    return Parse::Complete;
}

bool ParseDescription(const uint8_t* block, size_t size, Description* out)
{
    if (size < 8)
        return false;
    Description d{Load16(block), Load16(block + 2), Load16(block + 4), Load16(block + 6)};
    // These limits also keep PullPicture's size in 32 bits: 4096 x 4096 x 3 is 50,331,648.
    for (uint16_t side : {d.efbWidth, d.efbHeight, d.xfbWidth, d.xfbHeight}) {
        if (side == 0 || side > kMaxSide)
            return false;
    }
    *out = d;
    return true;
}

Client::~Client()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool Client::Fail(const char* error)
{
    // Keeps the pointer and not a copy, so the text must outlive the client; the callers here pass
    // literals.
    m_error = error;
    return false;
}

bool Client::Connect(uint16_t port, double timeoutSeconds)
{
    m_timeout = timeoutSeconds;
    m_fd = loopback_tool::ConnectLoopback(port, timeoutSeconds);
    return m_fd >= 0 || Fail("the game does not answer on that port");
}

bool Client::Request(uint32_t mail, uint32_t length, std::vector<uint8_t>* data)
{
    uint8_t word[4];
    EncodeMail(mail, word);
    // MSG_NOSIGNAL makes a send on a closed link return an error instead of ending the program
    // with SIGPIPE.
    if (send(m_fd, word, sizeof word, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof word))
        return Fail("the game closed the link");
    // One deadline for the whole answer: data that trickles in does not extend it.
    const Clock::time_point deadline = After(m_timeout);
    for (;;) {
        const uint8_t* payload = nullptr;
        size_t consumed = 0;
        switch (ParseAnswer(m_pending.data(), m_pending.size(), mail, length, &payload, &consumed)) {
        case Parse::Bad:
            return Fail("the game's answer is not the one asked for");
        case Parse::Complete:
            // The payload points into m_pending, so it is copied out before the erase. Bytes
            // behind this answer stay there for the next Request.
            data->assign(payload, payload + length);
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(consumed));
            return true;
        case Parse::Incomplete:
            break;
        }
        pollfd ready{m_fd, POLLIN, 0};
        const int waited = poll(&ready, 1, MillisecondsLeft(deadline));
        // A signal that interrupts the wait is no failure; the next round waits only for the time
        // that is left.
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited <= 0)
            return Fail("timed out waiting for the game");
        uint8_t buffer[16384];
        const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return Fail("the game closed the link");
        m_pending.insert(m_pending.end(), buffer, buffer + got);
    }
}

bool PullPicture(Client& client, bool depth, Description* description, std::vector<uint8_t>* pixels)
{
    std::vector<uint8_t> block;
    if (!client.Request(Mail(kDescription, 0), kDescriptionSize, &block))
        return false;
    // Returns without setting the client's error text, so the caller has to tell this case apart
    // by an Error() that is still empty.
    if (!ParseDescription(block.data(), block.size(), description))
        return false;
    const uint32_t size = uint32_t{description->efbWidth} * description->efbHeight * 3;
    pixels->clear();
    pixels->reserve(size);
    std::vector<uint8_t> chunk;
    for (uint32_t i = 0; i < ChunkCount(size); ++i) {
        if (!client.Request(Mail(depth ? kDepthChunk : kColourChunk, i), ChunkLength(size, i), &chunk))
            return false;
        pixels->insert(pixels->end(), chunk.begin(), chunk.end());
    }
    return true;
}

} // namespace screenshot_link
