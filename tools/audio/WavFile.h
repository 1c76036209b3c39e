#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 16-bit PCM WAV files: the sample encoder's input and the tests' reading of
// the mixer's output.
struct WavData {
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples; // interleaved
};

// Parses a RIFF/WAVE image: 16-bit PCM, one or two channels. False, with a
// reason, for anything else or a file cut short.
bool ParseWav(const uint8_t* bytes, size_t size, WavData* out, std::string* error);
bool ReadWav(const std::string& path, WavData* out, std::string* error);
std::vector<uint8_t> WriteWavImage(const WavData& wav);

// One channel: the average of a stereo file's two.
std::vector<int16_t> MonoSamples(const WavData& wav);
