#pragma once

#include <cstdint>

// The audio interface: where the mixer's output goes. Here the mix is
// discarded, or written to a WAV file (16-bit stereo at 32 kHz) when the
// host options name one (--audio-out): the samples in blocks as they come,
// and the header once, at the front, when the file is let go. A write that
// fails is said in one line on standard error ("kart: --audio-out FILE:
// REASON") and stops the run with kOutputFailedStatus. A live output (the
// window's sound device) hears the same samples.

inline constexpr uint32_t kAISampleRate = 32000;

// Starts the interface; the console's DMA stack is not needed here.
void AIInit(void* stack);
// Stops the interface before the console is handed back; the output file
// stays open to the end of the run.
void AIReset();

namespace host_ai {

// The exit status of a run whose mix could not be written.
inline constexpr int kOutputFailedStatus = 1;

// Writes the mix to `path` from now on (null: discard it), letting any
// file before it go whole. False, with the output discarded and the reason
// in OutputError, when the file cannot be made (or cannot be written out
// of order, as a pipe cannot).
bool SetOutputFile(const char* path);
// Why the output file could not be made or written ("" when it could).
const char* OutputError();

// Takes `frames` stereo frames (left, right interleaved) of the mix.
void Output(const int16_t* samples, uint32_t frames);

// What has gone out since the output was last set, in stereo frames.
uint64_t FramesOutput();

// Tests: sees every block of the mix as it goes out (null: none).
using Observer = void (*)(const int16_t* samples, uint32_t frames);
void SetObserver(Observer observer);

// The live output: gets every block of the mix as it goes out, beside the
// file (null: none). It must not block.
void SetLiveOutput(Observer output);
// True when the mix goes anywhere: a file, a device or an observer. Nobody
// hears it otherwise, and the mixer only moves its voices along.
bool IsHeard();

} // namespace host_ai
