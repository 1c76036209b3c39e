#pragma once

#include <string>

// What kartaudio does, for the tool and its tests. Each returns the exit
// status (0 done, 1 failed, with the reason on standard error).

// A 16-bit PCM WAV file to a DSP-ADPCM file (stereo is mixed down), or to a
// stream file (one or two channels as in the WAV) when `out` ends in ".was".
int EncodeWavFile(const std::string& in, const std::string& out, bool loop);

// Plays a DSP-ADPCM file for `seconds` through the game's audio manager and
// a channel, centred, on the virtual clock, and writes the mix as a WAV file.
int PlayDSPFile(const std::string& in, const std::string& out, double seconds, bool loop);

// Plays a stream file for `seconds` through the game's streamer (from a
// disc made for it) on the virtual clock and writes the mix as a WAV file.
// It loops when `loop` is set or its first channel's header says so.
int PlayStreamFile(const std::string& in, const std::string& out, double seconds, bool loop);
