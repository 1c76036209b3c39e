#include "app/screenshot/ScreenshotService.h"

#include <chrono>

#include "app/screenshot/ScreenshotProtocol.h"
#include "platform/gx/GX.h"
#include "platform/host/HostStop.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSReport.h"

using namespace screenshot_protocol;

namespace {

bool g_hio2Initilized = false;
bool g_connected = false;
bool g_mail_waiting = false;
HIO2DeviceType g_usb_type = HIO2_DEVICE_INVALID;
HIO2Handle g_usb_handle = -1;

uint16_t s_ScreenEFBWidth = 640;
uint16_t s_ScreenEFBHeight = 480;
uint32_t s_ScreenEFBSize = 921600;
uint16_t s_ScreenXFBWidth = 640;
uint16_t s_ScreenXFBHeight = 480;
uint32_t s_ScreenXFBSize = 614400;

// A host that stops mailing in the middle of a transfer releases the frame
// after this long, measured on the host's monotonic clock (the game's clock
// stands still inside a frame).
constexpr std::chrono::seconds kSilenceLimit{4};
// The longest single wait, so that a stop request is seen soon.
constexpr uint32_t kWaitSliceMilliseconds = 100;

// The data, then the mail echoed; false when the link refuses either.
bool Answer(uint32_t mail, const void* data, uint32_t length)
{
    if (length > 0 && !HIO2Write(g_usb_handle, 0, data, static_cast<int32_t>(length)))
        return false;
    return HIO2WriteMailbox(g_usb_handle, mail);
}

// Transferring while chunks of the picture remain after this one.
GRAB_STATUS StatusAfter(uint32_t chunk, uint32_t size)
{
    return chunk + 1 < ChunkCount(size) ? GRAB_TRANSFERRING : GRAB_NOT_TRANSFERRING;
}

// `length` bytes of the colour or depth stream from byte `start`: three per
// pixel, high byte first, pixels in lines top first; a chunk may begin
// inside a pixel.
void FillStream(uint8_t* out, uint32_t start, uint32_t length, bool depth)
{
    uint32_t pixel = start / 3;
    uint32_t component = start % 3;
    uint32_t value = 0;
    for (uint32_t n = 0; n < length; ++n) {
        if (n == 0 || component == 0) {
            const auto x = static_cast<uint16_t>(pixel % s_ScreenEFBWidth);
            const auto y = static_cast<uint16_t>(pixel / s_ScreenEFBWidth);
            if (depth)
                GXPeekZ(x, y, &value);
            else
                GXPeekARGB(x, y, &value);
        }
        out[n] = static_cast<uint8_t>(value >> (16 - 8 * component));
        if (++component == 3) {
            component = 0;
            ++pixel;
        }
    }
}

GRAB_STATUS SendDisplayChunk(uint32_t mail, uint32_t chunk, const void* bufferXFB)
{
    const uint32_t length = bufferXFB != nullptr ? ChunkLength(s_ScreenXFBSize, chunk) : 0;
    if (length == 0)
        return GRAB_NOT_TRANSFERRING;
    const auto* bytes = static_cast<const uint8_t*>(bufferXFB) + chunk * SCRNSHOT_SHARE_MEMORY_SIZE;
    return Answer(mail, bytes, length) ? StatusAfter(chunk, s_ScreenXFBSize) : GRAB_NOT_TRANSFERRING;
}

GRAB_STATUS SendStreamChunk(uint32_t mail, uint32_t chunk, void* workingBuffer, bool depth)
{
    const uint32_t length = ChunkLength(s_ScreenEFBSize, chunk);
    if (length == 0)
        return GRAB_NOT_TRANSFERRING;
    FillStream(static_cast<uint8_t*>(workingBuffer), chunk * SCRNSHOT_SHARE_MEMORY_SIZE, length, depth);
    DCFlushRange(workingBuffer, SCRNSHOT_SHARE_MEMORY_SIZE);
    return Answer(mail, workingBuffer, length) ? StatusAfter(chunk, s_ScreenEFBSize) : GRAB_NOT_TRANSFERRING;
}

void SendDescription(uint32_t mail)
{
    alignas(32) uint8_t block[kDescriptionSize] = {};
    const uint16_t sizes[4] = {s_ScreenEFBWidth, s_ScreenEFBHeight, s_ScreenXFBWidth, s_ScreenXFBHeight};
    for (uint32_t i = 0; i < 4; ++i) {
        block[2 * i] = static_cast<uint8_t>(sizes[i] >> 8);
        block[2 * i + 1] = static_cast<uint8_t>(sizes[i]);
    }
    DCFlushRange(block, sizeof block);
    Answer(mail, block, sizeof block);
}

void FindHost()
{
    if (!HIO2EnumDevices(HostIOEnumCallback) || g_usb_type == HIO2_DEVICE_INVALID)
        return;
    g_usb_handle = HIO2Open(g_usb_type, ReceiveMailCallback, DisconnectCallback);
    if (g_usb_handle == -1)
        return;
    uint32_t stale = 0;
    HIO2ReadMailbox(g_usb_handle, &stale);
    g_connected = true;
}

} // namespace

void SCREENSHOTSetRenderModeObj(const GXRenderModeObj* mode)
{
    s_ScreenEFBWidth = s_ScreenXFBWidth = mode->fbWidth;
    s_ScreenEFBHeight = mode->efbHeight;
    s_ScreenXFBHeight = mode->xfbHeight;
    s_ScreenEFBSize = uint32_t{s_ScreenEFBWidth} * s_ScreenEFBHeight * 3;
    s_ScreenXFBSize = uint32_t{s_ScreenXFBWidth} * s_ScreenXFBHeight * 2;
}

bool HostIOEnumCallback(HIO2DeviceType type)
{
    g_usb_type = type;
    return false;
}

void ReceiveMailCallback(HIO2Handle) { g_mail_waiting = true; }

void DisconnectCallback(HIO2Handle) { g_connected = false; }

GRAB_STATUS GrabChunk(uint32_t mail, const void* bufferXFB, void* workingBuffer)
{
    const uint32_t chunk = OptionOf(mail);
    switch (CommandOf(mail)) {
    case kPing:
        HIO2WriteMailbox(g_usb_handle, mail);
        return GRAB_NOT_TRANSFERRING;
    case kDisplayChunk:
        return SendDisplayChunk(mail, chunk, bufferXFB);
    case kColourChunk:
        return SendStreamChunk(mail, chunk, workingBuffer, false);
    case kDepthChunk:
        return SendStreamChunk(mail, chunk, workingBuffer, true);
    case kDescription:
        SendDescription(mail);
        return GRAB_NOT_TRANSFERRING;
    default:
        // No host of ours mails this: whatever is on the other end does not
        // speak the protocol, and would hold every frame it mails in. It gets
        // no answer and loses the link; a real host connects again.
        OSReport("screenshot: unknown command %u from the host link, dropping it\n", CommandOf(mail));
        HIO2Close(g_usb_handle);
        g_connected = false;
        return GRAB_NOT_TRANSFERRING;
    }
}

void SCREENSHOTService(const void* bufferXFB, void* workingBuffer, uint32_t workingBufferSize)
{
    if (workingBufferSize < SCRNSHOT_SHARE_MEMORY_SIZE)
        OSPanic("screenshot", 406,
                "SCREENSHOTService: Argument workingBufferSize must be >= SCRNSHOT_SHARE_MEMORY_SIZE\n");
    if (!g_hio2Initilized && HIO2Init())
        g_hio2Initilized = true;
    if (!g_connected) {
        FindHost();
        return;
    }
    if (!g_mail_waiting)
        return;
    using Clock = std::chrono::steady_clock;
    Clock::time_point noted = Clock::now();
    GRAB_STATUS status = GRAB_TRANSFERRING;
    for (;;) {
        uint32_t mail = 0;
        if (g_mail_waiting && HIO2ReadMailbox(g_usb_handle, &mail)) {
            g_mail_waiting = false;
            status = GrabChunk(mail, bufferXFB, workingBuffer);
            noted = Clock::now();
        }
        // A host that has gone, or a program asked to stop, ends the wait.
        if (status != GRAB_TRANSFERRING || !g_connected || host_stop::Requested() ||
            Clock::now() - noted >= kSilenceLimit)
            return;
        host_hio2::Wait(kWaitSliceMilliseconds);
    }
}

void SCREENSHOTReset()
{
    g_hio2Initilized = g_connected = g_mail_waiting = false;
    g_usb_type = HIO2_DEVICE_INVALID;
    g_usb_handle = -1;
    host_hio2::Reset();
}
