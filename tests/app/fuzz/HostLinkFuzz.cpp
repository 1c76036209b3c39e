// Feeds the screenshot service's host link. Flag byte 0: the rest is what a
// host mails (at most eight 4-byte words) to a console serving a small
// picture over a loopback connection; every answer that comes back must be
// exactly the protocol's, read through the host program's reader. Flag byte
// 1: the rest is an answer (the mail it answers, the length asked for, then
// the bytes) given straight to that reader, which must stay inside it.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ScreenshotLink.h"
#include "app/screenshot/ScreenshotProtocol.h"
#include "app/screenshot/ScreenshotService.h"
#include "platform/hio2/HIO2.h"

namespace {

using namespace screenshot_protocol;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

uint32_t Word(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// A colour stream of two chunks (the second short) and a display buffer of
// one short chunk.
constexpr uint16_t kWidth = 64;
constexpr uint16_t kHeight = 48;
constexpr uint32_t kStreamSize = kWidth * kHeight * 3;
constexpr uint32_t kXfbSize = kWidth * kHeight * 2;
constexpr size_t kMaxMails = 8;

uint16_t s_port = 0;
uint8_t* s_xfb = nullptr; // from the C library, so that the sanitizer sees its end

void StartUp()
{
    GXRenderModeObj mode{};
    mode.fbWidth = kWidth;
    mode.efbHeight = kHeight;
    mode.xfbHeight = kHeight;
    SCREENSHOTSetRenderModeObj(&mode);
    s_port = host_hio2::Listen(0, INADDR_LOOPBACK);
    Check(s_port != 0);
    s_xfb = static_cast<uint8_t*>(std::malloc(kXfbSize));
    for (uint32_t i = 0; i < kXfbSize; ++i)
        s_xfb[i] = static_cast<uint8_t>(i);
}

int Connect()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(s_port);
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Check(connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// The data of a chunk, or -1 past the picture's end (no answer).
int64_t ChunkAnswer(uint32_t size, uint32_t chunk)
{
    const uint32_t length = ChunkLength(size, chunk);
    return length > 0 ? int64_t{length} : -1;
}

// The data an answer to `mail` carries, or -1 when it gets none.
int64_t AnswerLength(uint32_t mail)
{
    const uint32_t chunk = OptionOf(mail);
    switch (CommandOf(mail)) {
    case kPing:
        return 0;
    case kDisplayChunk:
        return ChunkAnswer(kXfbSize, chunk);
    case kColourChunk:
    case kDepthChunk:
        return ChunkAnswer(kStreamSize, chunk);
    case kDescription:
        return kDescriptionSize;
    default:
        return -1;
    }
}

void ServeMails(const uint8_t* data, size_t size)
{
    const size_t mails = size / 4 < kMaxMails ? size / 4 : kMaxMails;
    const int host = Connect();
    uint8_t work[SCRNSHOT_SHARE_MEMORY_SIZE];
    SCREENSHOTService(s_xfb, work, sizeof work); // finds the host
    Check(send(host, data, mails * 4, MSG_NOSIGNAL) == static_cast<ssize_t>(mails * 4));
    shutdown(host, SHUT_WR); // the console sees the host leave after its mails
    for (size_t frame = 0; frame < mails + 1; ++frame) {
        host_hio2::Poll();
        SCREENSHOTService(s_xfb, work, sizeof work);
    }
    std::vector<uint8_t> received;
    for (;;) {
        pollfd ready{host, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0)
            break;
        uint8_t buffer[16384];
        const ssize_t got = recv(host, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.insert(received.end(), buffer, buffer + got);
    }
    close(host);
    // The console sees this host leave before the next one comes.
    for (int i = 0; i < 2; ++i) {
        host_hio2::Poll();
        SCREENSHOTService(s_xfb, work, sizeof work);
    }

    size_t at = 0;
    for (size_t i = 0; i < mails; ++i) {
        const uint32_t mail = Word(data + 4 * i);
        // A command no host sends loses the link: nothing after it is answered.
        if (CommandOf(mail) < kPing || CommandOf(mail) > kDepthChunk)
            break;
        const int64_t length = AnswerLength(mail);
        if (length < 0)
            continue;
        const uint8_t* payload = nullptr;
        size_t consumed = 0;
        Check(screenshot_link::ParseAnswer(received.data() + at, received.size() - at, mail,
                                           static_cast<uint32_t>(length), &payload, &consumed) ==
              screenshot_link::Parse::Complete);
        if (CommandOf(mail) == kDisplayChunk) {
            for (uint32_t b = 0; b < static_cast<uint32_t>(length); ++b)
                Check(payload[b] == s_xfb[OptionOf(mail) * SCRNSHOT_SHARE_MEMORY_SIZE + b]);
        }
        at += consumed;
    }
    Check(at == received.size());
}

void ReadAnswer(const uint8_t* data, size_t size)
{
    if (size < 8)
        return;
    const uint32_t mail = Word(data);
    const uint32_t length = Word(data + 4);
    // The answer copied to a block of its own size, so that a read past it
    // is seen.
    const size_t rest = size - 8;
    auto* copy = static_cast<uint8_t*>(std::malloc(rest > 0 ? rest : 1));
    for (size_t i = 0; i < rest; ++i)
        copy[i] = data[8 + i];
    const uint8_t* payload = nullptr;
    size_t consumed = 0;
    if (screenshot_link::ParseAnswer(copy, rest, mail, length, &payload, &consumed) ==
        screenshot_link::Parse::Complete) {
        Check(consumed <= rest && length <= SCRNSHOT_SHARE_MEMORY_SIZE);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < length; ++i)
            sum += payload[i];
        Check(sum <= 255u * length);
    }
    std::free(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (s_port == 0)
        StartUp();
    if (size < 1)
        return 0;
    if ((data[0] & 1) == 0)
        ServeMails(data + 1, size - 1);
    else
        ReadAnswer(data + 1, size - 1);
    return 0;
}
