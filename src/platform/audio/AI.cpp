#include "platform/audio/AI.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/HostStop.h"

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kOutputChannels = 2;
constexpr uint32_t kBytesPerFrame = kOutputChannels * 2;
// The mix goes to the file in blocks of this many bytes (about half a
// second), not a write a mixer frame.
constexpr uint32_t kBufferBytes = 64 * 1024;

int s_fd = -1;
char s_path[4096] = {};
char s_error[128] = {};
uint8_t s_buffer[kBufferBytes];
uint32_t s_buffered = 0;
uint64_t s_bytesWritten = 0; // of sample data, past the header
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

void NoteError(int error) { std::snprintf(s_error, sizeof s_error, "%s", std::strerror(error)); }

// Writes all of `bytes` at the end of what is written; false, with the
// reason noted, when the file takes less.
bool WriteAll(const uint8_t* bytes, uint32_t count)
{
    while (count > 0) {
        const ssize_t done = write(s_fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            NoteError(done < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += done;
        count -= static_cast<uint32_t>(done);
        s_bytesWritten += static_cast<uint64_t>(done);
    }
    return true;
}

// The RIFF header for what the file holds in whole frames (sizes held at
// what 32 bits hold), written once, at the front, when the file is let go.
bool WriteHeader()
{
    const uint64_t data = s_bytesWritten / kBytesPerFrame * kBytesPerFrame;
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
    if (pwrite(s_fd, h, sizeof(h), 0) != static_cast<ssize_t>(sizeof(h))) {
        NoteError(errno);
        return false;
    }
    return true;
}

// Lets the file go: what is buffered, then the header. A file that failed
// keeps what was written whole.
bool CloseFile()
{
    bool whole = WriteAll(s_buffer, s_buffered);
    s_buffered = 0;
    const auto wholeFrames = static_cast<off_t>(kHeaderBytes + s_bytesWritten / kBytesPerFrame * kBytesPerFrame);
    if (!whole && ftruncate(s_fd, wholeFrames) != 0)
        NoteError(errno);
    whole = WriteHeader() && whole;
    if (close(s_fd) != 0 && whole) {
        NoteError(errno);
        whole = false;
    }
    s_fd = -1;
    return whole;
}

// A write that failed: said once, and the run stops, failed.
void ReportFailure()
{
    std::fprintf(stderr, "kart: --audio-out %s: %s\n", s_path, s_error);
    host_stop::Fail(host_ai::kOutputFailedStatus);
}

} // namespace

void AIInit(void* /*stack*/) {}

void AIReset() {}

namespace host_ai {

bool SetOutputFile(const char* path)
{
    if (s_fd >= 0 && !CloseFile())
        ReportFailure();
    s_framesOutput = 0;
    s_bytesWritten = 0;
    s_error[0] = '\0';
    if (path == nullptr)
        return true;
    std::snprintf(s_path, sizeof s_path, "%s", path);
    s_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (s_fd < 0) {
        NoteError(errno);
        return false;
    }
    // The samples follow the header's place; the header comes last. (A
    // device may take the seek as nothing; a pipe refuses it.)
    if (lseek(s_fd, kHeaderBytes, SEEK_SET) < 0) {
        NoteError(errno);
        close(s_fd);
        s_fd = -1;
        return false;
    }
    return true;
}

const char* OutputError() { return s_error; }

void Output(const int16_t* samples, uint32_t frames)
{
    if (s_observer != nullptr)
        s_observer(samples, frames);
    if (s_liveOutput != nullptr)
        s_liveOutput(samples, frames);
    for (uint32_t i = 0; s_fd >= 0 && i < frames * kOutputChannels; ++i) {
        Store16LE(s_buffer + s_buffered, static_cast<uint16_t>(samples[i]));
        s_buffered += 2;
        if (s_buffered == kBufferBytes) {
            s_buffered = 0;
            if (!WriteAll(s_buffer, kBufferBytes)) {
                // Nothing more is written.
                ReportFailure();
                CloseFile();
            }
        }
    }
    s_framesOutput += frames;
}

uint64_t FramesOutput() { return s_framesOutput; }

void SetObserver(Observer observer) { s_observer = observer; }

void SetLiveOutput(Observer output) { s_liveOutput = output; }

bool IsHeard() { return s_observer != nullptr || s_liveOutput != nullptr || s_fd >= 0; }

} // namespace host_ai
