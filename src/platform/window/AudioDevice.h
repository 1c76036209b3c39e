#pragma once

#include <SDL2/SDL_audio.h>

#include <cstddef>
#include <cstdint>

#include "platform/window/AudioRing.h"

// The host's sound device playing the mix live: 16-bit stereo at the
// console's rate (SDL converts when the device runs at another), fed through
// an AudioRing that the mixer fills and the device's own thread drains.
namespace host_window {

class AudioDevice {
public:
    // A video frame's mix and a half: the mixer hands over a frame's worth in
    // one burst, the device takes this many frames a callback.
    static constexpr uint32_t kStartFill = 1536;
    static constexpr uint16_t kDeviceFrames = 512;

    AudioDevice() : m_ring(kStartFill) {}
    ~AudioDevice() { Close(); }
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the default device (SDL's audio must be initialised). False,
    // with the reason, when there is none.
    bool Open(char* error, size_t errorSize);
    // Stops and closes the device; the ring keeps its counts.
    void Close();
    bool IsOpen() const { return m_device != 0; }

    // Queues mix frames (left, right interleaved); never waits.
    void Queue(const int16_t* samples, uint32_t frames) { m_ring.Push(samples, frames); }

    const AudioRing& Ring() const { return m_ring; }

private:
    static void Fill(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID m_device = 0;
    AudioRing m_ring;
};

} // namespace host_window
