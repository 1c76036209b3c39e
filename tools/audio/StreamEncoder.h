#pragma once

#include <cstdint>
#include <vector>

// Stream files: one or two channels of 16-bit PCM, each encoded as
// DSP-ADPCM (DSPEncoder.h), behind the stream header and the channels'
// 96-byte sample headers, their data in interleaved 32,768-byte blocks
// (block 0 of each channel, then block 1 ...), the last one padded out.
// The stored block count leaves out a final partial block, which readers
// count on top. A looping stream loops over its whole sound.

inline constexpr uint32_t kStreamBlockBytes = 32768;
inline constexpr uint32_t kStreamHeaderBytes = 32;

// Channels of equal length (at least one sample) at `sampleRate`.
std::vector<uint8_t> EncodeStream(const std::vector<std::vector<int16_t>>& channels, uint32_t sampleRate,
                                  bool loop);
// The stream of channels already encoded (DSP-ADPCM file images of equal size).
std::vector<uint8_t> WriteStreamImage(const std::vector<std::vector<uint8_t>>& images);
