#pragma once

#include <string>

// What kartaudio does, for the tool and its tests. Each returns the exit
// status (0 done, 1 failed, with the reason on standard error).

// A 16-bit PCM WAV file (stereo is mixed down) to a DSP-ADPCM file.
int EncodeWavFile(const std::string& in, const std::string& out, bool loop);

// Plays a DSP-ADPCM file for `seconds` through the game's audio manager and
// a channel, centred, on the virtual clock, and writes the mix as a WAV file.
int PlayDSPFile(const std::string& in, const std::string& out, double seconds, bool loop);
