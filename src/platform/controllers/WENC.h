#pragma once

#include <cstdint>

// The remote speaker's encoder: 16-bit samples to 4-bit ADPCM (a step-size
// adaptive coder, two samples a byte, high nibble first). Its state carries
// from one block to the next.

struct WENCInfo {
    int32_t predictor;
    int32_t stepIndex;
    uint8_t reserved[24];
};
static_assert(sizeof(WENCInfo) == 32);

inline constexpr uint32_t WENC_FLAG_FIRST = 0; // the first block: the state starts afresh
inline constexpr uint32_t WENC_FLAG_CONT = 1;

// Encodes `samples` samples into `out` ((samples + 1) / 2 bytes); returns the
// number of nibbles written.
int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* pcm, int32_t samples, uint8_t* out);
