#pragma once

#include <cstdint>

// DSP-ADPCM, the console's 4-bit sample format, and the 96-byte header that
// leads its data (big-endian, as stored):
//
//   0 num_samples        4    samples
//   4 num_adpcm_nibbles  4    length of the data in nibbles, frame headers included
//   8 sample_rate        4    Hz
//  12 loop_flag          2    1: loops
//  14 format             2    0: ADPCM
//  16 sa, ea, ca         4x3  loop start, end, start: nibble addresses into the data
//  28 coef               2x16 eight pairs of signed predictor coefficients (4.11 fixed point)
//  60 gain               2
//  62 ps, yn1, yn2       2x3  first frame's predictor/scale and history
//  68 lps, lyn1, lyn2    2x3  the same at the loop start
//  74 pad                22   zero
//
// The data is frames of 8 bytes: a header byte (coefficient pair in bits
// 4-6, scale in bits 0-3) and 14 samples of 4 bits, high nibble first. A
// sample's nibble address counts from the data's start, so frame f's
// samples lie at 16f + 2 .. 16f + 15.

inline constexpr uint32_t kDSPHeaderSize = 96;
inline constexpr uint32_t kDSPFrameBytes = 8;
inline constexpr uint32_t kDSPSamplesPerFrame = 14;
inline constexpr uint32_t kDSPNibblesPerFrame = 16;
inline constexpr uint16_t kDSPFormatADPCM = 0;

struct DSPADPCMHeader {
    uint32_t num_samples;
    uint32_t num_adpcm_nibbles;
    uint32_t sample_rate;
    uint16_t loop_flag;
    uint16_t format;
    uint32_t sa;
    uint32_t ea;
    uint32_t ca;
    int16_t coef[16];
    uint16_t gain;
    uint16_t ps;
    int16_t yn1;
    int16_t yn2;
    uint16_t lps;
    int16_t lyn1;
    int16_t lyn2;
};

// Reads and writes the stored header at `p` (96 bytes).
DSPADPCMHeader DSPLoadHeader(const uint8_t* p);
void DSPStoreHeader(const DSPADPCMHeader& header, uint8_t* p);

// The nibble address of sample `index`.
inline constexpr uint32_t DSPSampleNibble(uint32_t index)
{
    return index / kDSPSamplesPerFrame * kDSPNibblesPerFrame + 2 + index % kDSPSamplesPerFrame;
}

// Decodes one signed 4-bit sample with the frame's predictor/scale and
// moves the history on:
//   sample = clamp16((n * 2^scale * 2048 + c1 * yn1 + c2 * yn2 + 1024) >> 11)
// Inline: the mixer decodes every input sample of every voice through it.
// The pair's two coefficients given: an encoder tries many codes with one.
inline int16_t DSPDecodeSample(int32_t nibble, int32_t scale, int16_t c1, int16_t c2, int16_t& yn1, int16_t& yn2)
{
    const int32_t n = nibble >= 8 ? nibble - 16 : nibble;
    const int64_t sum = (int64_t{n} << scale) * 2048 + int64_t{c1} * yn1 + int64_t{c2} * yn2 + 1024;
    int64_t sample = sum >> 11;
    sample = sample < -32768 ? -32768 : (sample > 32767 ? 32767 : sample);
    yn2 = yn1;
    yn1 = static_cast<int16_t>(sample);
    return yn1;
}
inline int16_t DSPDecodeSample(int32_t nibble, uint8_t predScale, const int16_t coef[16], int16_t& yn1, int16_t& yn2)
{
    const uint32_t pair = (predScale >> 4) & 7;
    return DSPDecodeSample(nibble, predScale & 0xF, coef[2 * pair], coef[2 * pair + 1], yn1, yn2);
}
