#include "platform/gl/FrameWriter.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/gx/GXRenderMode.h"
#include "platform/gx/GXUnseenFrames.h"
#include "platform/os/HostAllocator.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIXfb.h"

namespace host_gl {

namespace {

struct Writer {
    char directory[4096];
    uint32_t every;
    uint32_t first;
    uint32_t written;
    bool failed;
};

constinit Writer s_writer{};
std::vector<uint8_t, host_memory::HostAllocator<uint8_t>> s_pixels;

// A frame is copied at the retrace after it ends and shown from the one
// after that: at thirty frames a second the frame that starts 3 or 4
// retraces before a written one is the one it shows. Frames that start
// within these many retraces of a written one are drawn, so that one a
// little longer is drawn too.
constexpr uint32_t kRetracesDrawnAhead = 6;

// Whether the frame that starts now is to be drawn: it is copied at a later
// retrace and shown from the one after that.
bool FrameWanted()
{
    const uint32_t every = s_writer.every;
    if (every == 0)
        return false;
    const uint64_t now = host_vi::GetRetraceCount();
    const uint64_t next = now + 2 > s_writer.first ? now + 2 : s_writer.first;
    const uint64_t written = (next + every - 1) / every * every;
    return written - now <= kRetracesDrawnAhead;
}

void Observe(uint32_t retraceCount)
{
    Writer& w = s_writer;
    if (w.every == 0 || retraceCount % w.every != 0 || retraceCount < w.first)
        return;
    const GXRenderModeObj* mode = host_vi::GetMode();
    const uint32_t width = mode != nullptr ? mode->fbWidth : 640;
    const uint32_t height = mode != nullptr ? mode->xfbHeight : 480;
    s_pixels.assign(std::size_t{width} * height * 3, 0);
    const host_vi::Shown shown = host_vi::GetShown();
    if (!shown.black && shown.frameBuffer != nullptr) {
        const auto* xfb = static_cast<const uint8_t*>(shown.frameBuffer);
        for (uint32_t y = 0; y < height; ++y)
            host_vi::XfbDecodeLine(xfb + std::size_t{y} * width * host_vi::kXfbPixelBytes, width,
                                   s_pixels.data() + std::size_t{y} * width * 3);
    }
    char path[4200];
    std::snprintf(path, sizeof path, "%s/frame_%06u.png", w.directory, retraceCount);
    if (!host_gx::LastDisplayCopyExact()) {
        // A frame that lasted longer than those drawn ahead: from here on
        // every frame is drawn.
        std::fprintf(stderr, "Video: %s shows a frame that was not drawn; every frame is drawn from now on\n", path);
        host_gx::SetFrameWanted(nullptr);
    }
    if (WritePng(path, s_pixels.data(), width, height)) {
        ++w.written;
    } else if (!w.failed) {
        w.failed = true;
        std::fprintf(stderr, "Video: %s cannot be written; no more frames will be tried\n", path);
        w.every = 0;
    }
}

} // namespace

void StartFrameWriter(const char* directory, uint32_t every, uint32_t first)
{
    std::snprintf(s_writer.directory, sizeof s_writer.directory, "%s", directory);
    s_writer.every = every;
    s_writer.first = first;
    s_writer.written = 0;
    s_writer.failed = false;
    host_vi::SetRetraceObserver(Observe);
    host_gx::SetFrameWanted(FrameWanted);
}

void StopFrameWriter()
{
    host_vi::SetRetraceObserver(nullptr);
    host_gx::SetFrameWanted(nullptr);
    s_writer.every = 0;
}

uint32_t FramesWritten() { return s_writer.written; }

bool WritePng(const char* path, const uint8_t* rgb, uint32_t width, uint32_t height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path, 0, rgb, static_cast<png_int_32>(width * 3), nullptr);
    png_image_free(&image);
    return ok != 0;
}

} // namespace host_gl
