#pragma once

#include <cstdint>

#include "platform/gx/GXRenderMode.h"
#include "platform/hio2/HIO2.h"

// The screenshot service: a host program attached over the host link pulls
// the current picture out of the running game, chunk by chunk
// (ScreenshotProtocol.h). The display calls SCREENSHOTService once per frame;
// while a transfer runs, that call holds the frame until the host has taken
// the last chunk, has been silent for four seconds, or has gone; with no host
// attached it only looks for one.

enum GRAB_STATUS : int32_t {
    GRAB_NOT_TRANSFERRING = 0,
    GRAB_TRANSFERRING = 1, // more chunks of the picture are expected
};

// The sizes the pictures take from the display's mode.
void SCREENSHOTSetRenderModeObj(const GXRenderModeObj* mode);
// One frame's service; workingBuffer holds at least 8192 bytes.
void SCREENSHOTService(const void* bufferXFB, void* workingBuffer, uint32_t workingBufferSize);
// Serves one mail.
GRAB_STATUS GrabChunk(uint32_t mail, const void* bufferXFB, void* workingBuffer);

// The link's callbacks.
bool HostIOEnumCallback(HIO2DeviceType type);
void ReceiveMailCallback(HIO2Handle handle);
void DisconnectCallback(HIO2Handle handle);

// Forgets the link's state (shutdown and tests).
void SCREENSHOTReset();
