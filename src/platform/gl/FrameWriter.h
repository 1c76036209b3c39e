#pragma once

#include <cstdint>

// Pictures of what the screen shows: at every `every`th retrace from the
// `first`th on the external frame buffer the video interface presents is
// decoded and written as DIR/frame_NNNNNN.png (NNNNNN the retrace count); a
// blanked screen or one with no buffer writes a black frame. Only the frames
// those pictures show are drawn (GXUnseenFrames.h).
namespace host_gl {

void StartFrameWriter(const char* directory, uint32_t every, uint32_t first = 0);
void StopFrameWriter();
// Frames written, and whether one failed to be written (the first failure
// is reported on standard error).
uint32_t FramesWritten();

// Writes `width` x `height` RGB pixels (three bytes each, rows top first) as
// a PNG file; false when the file cannot be written.
bool WritePng(const char* path, const uint8_t* rgb, uint32_t width, uint32_t height);

} // namespace host_gl
