#pragma once

#include <cstddef>
#include <cstdint>

// The host's video back end, chosen with --video: none (nothing is
// rasterised) or gl (primitives drawn through OpenGL, so copies and peeks
// read real pixels), and --frame-out, which writes presented frames as
// pictures and needs gl. With pictures and no window only the frames they
// show are drawn; otherwise every frame is (a screen grab over the
// developer's link may read any of them).
namespace host_video {

// Starts the gl back end: the context, the renderer, and the frame writer
// when `frameOutDirectory` is set (FrameWriter.h). False, with the reason,
// when it cannot be had; nothing is left installed then.
bool StartGl(const char* frameOutDirectory, uint32_t frameOutEvery, uint32_t frameOutFirst, char* error,
             size_t errorSize);
// Takes down whatever StartGl set up.
void Stop();
bool Running();

} // namespace host_video
