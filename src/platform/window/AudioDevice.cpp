/*
 * Opens an SDL playback device whose callback, on SDL's audio thread, pulls samples from the ring
 * that Queue fills. The ring is the only data the two threads exchange, and it does its own
 * locking.
 */
#include "platform/window/AudioDevice.h"

#include <cstdio>

#include "platform/audio/AI.h"
#include "platform/window/SdlLibrary.h"

namespace host_window {

bool AudioDevice::Open(char* error, size_t errorSize)
{
    Close();
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(kAISampleRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceFrames;
    wanted.callback = Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device really plays.
    m_device = Sdl().OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0) {
        std::snprintf(error, errorSize, "%s", Sdl().GetError());
        return false;
    }
    // SDL opens a device paused; the callback does not run until this call.
    Sdl().PauseAudioDevice(m_device, 0);
    return true;
}

void AudioDevice::Close()
{
    if (m_device == 0)
        return;
    Sdl().CloseAudioDevice(m_device);
    m_device = 0;
}

void AudioDevice::Fill(void* self, Uint8* stream, int length)
{
    auto* device = static_cast<AudioDevice*>(self);
    constexpr int kFrameBytes = 2 * static_cast<int>(sizeof(int16_t));
    // A frame is 4 bytes, so a 2,048-byte request pulls 512 frames.
    device->m_ring.Pull(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length / kFrameBytes));
}

} // namespace host_window
