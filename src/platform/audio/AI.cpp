#include "platform/audio/AI.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/os/OSReport.h"

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kOutputChannels = 2;
constexpr uint32_t kBytesPerFrame = kOutputChannels * 2;

int s_fd = -1;
uint64_t s_framesOutput = 0;
host_ai::Observer s_observer = nullptr;
host_ai::Observer s_liveOutput = nullptr;

void Store32LE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Store16LE(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The RIFF header for `frames` frames of data (sizes held at what 32 bits hold).
void WriteHeader(uint64_t frames)
{
    const uint64_t data = frames * kBytesPerFrame;
    const uint32_t dataBytes = data > 0xFFFFFFFFull - kHeaderBytes ? 0xFFFFFFFFu - kHeaderBytes : static_cast<uint32_t>(data);
    uint8_t h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    Store32LE(h + 4, dataBytes + kHeaderBytes - 8);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Store32LE(h + 16, 16);
    Store16LE(h + 20, 1); // PCM
    Store16LE(h + 22, kOutputChannels);
    Store32LE(h + 24, kAISampleRate);
    Store32LE(h + 28, kAISampleRate * kBytesPerFrame);
    Store16LE(h + 32, kBytesPerFrame);
    Store16LE(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Store32LE(h + 40, dataBytes);
    if (pwrite(s_fd, h, sizeof(h), 0) != static_cast<ssize_t>(sizeof(h)))
        OSReport("AI: the WAV header could not be written\n");
}

} // namespace

void AIInit(void* /*stack*/) {}

void AIReset() {}

namespace host_ai {

bool SetOutputFile(const char* path)
{
    if (s_fd >= 0)
        close(s_fd);
    s_fd = -1;
    s_framesOutput = 0;
    if (path == nullptr)
        return true;
    s_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (s_fd < 0)
        return false;
    WriteHeader(0);
    return true;
}

void Output(const int16_t* samples, uint32_t frames)
{
    if (s_observer != nullptr)
        s_observer(samples, frames);
    if (s_liveOutput != nullptr)
        s_liveOutput(samples, frames);
    if (s_fd >= 0) {
        uint8_t bytes[kBytesPerFrame * 256];
        for (uint32_t done = 0; done < frames;) {
            const uint32_t count = frames - done < 256 ? frames - done : 256;
            for (uint32_t i = 0; i < count * kOutputChannels; ++i)
                Store16LE(bytes + 2 * i, static_cast<uint16_t>(samples[done * kOutputChannels + i]));
            const off_t at = static_cast<off_t>(kHeaderBytes + (s_framesOutput + done) * kBytesPerFrame);
            if (pwrite(s_fd, bytes, count * kBytesPerFrame, at) != static_cast<ssize_t>(count * kBytesPerFrame))
                OSReport("AI: the mix could not be written\n");
            done += count;
        }
        WriteHeader(s_framesOutput + frames);
    }
    s_framesOutput += frames;
}

uint64_t FramesOutput() { return s_framesOutput; }

void SetObserver(Observer observer) { s_observer = observer; }

void SetLiveOutput(Observer output) { s_liveOutput = output; }

bool IsHeard() { return s_observer != nullptr || s_liveOutput != nullptr || s_fd >= 0; }

} // namespace host_ai
