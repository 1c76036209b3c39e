/*
 * Encodes each sample as a 4-bit difference from a running prediction, with a step that widens
 * after large differences and narrows after small ones. The predictor and step index in WENCInfo
 * are updated from the nibble just produced, as a decoder would do, so blocks of one stream must
 * be encoded in order with the same record.
 */
#include "platform/controllers/WENC.h"

#include <cstring>

namespace {

constexpr int16_t kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int8_t kIndexMoves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// One sample: the nibble that best brings the prediction to `sample`.
uint8_t EncodeOne(WENCInfo& state, int32_t sample)
{
    const int32_t step = kSteps[state.stepIndex];
    int32_t diff = sample - state.predictor;
    uint8_t nibble = 0;
    if (diff < 0) {
        nibble = 8;
        diff = -diff;
    }
    int32_t delta = step >> 3;
    // From a cleared state the step is 7. A sample of 10 takes bit 4 (3 left), then bit 2 (0
    // left), giving nibble 6, delta 10 and a step index of 6.
    for (int32_t bit = 4, s = step; bit != 0; bit >>= 1, s >>= 1) {
        if (diff >= s) {
            nibble |= static_cast<uint8_t>(bit);
            diff -= s;
            delta += s;
        }
    }
    state.predictor += (nibble & 8) != 0 ? -delta : delta;
    state.predictor = state.predictor < -32768 ? -32768 : (state.predictor > 32767 ? 32767 : state.predictor);
    state.stepIndex += kIndexMoves[nibble & 7];
    state.stepIndex = state.stepIndex < 0 ? 0 : (state.stepIndex > 88 ? 88 : state.stepIndex);
    return nibble;
}

} // namespace

int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* pcm, int32_t samples, uint8_t* out)
{
    if (flag == WENC_FLAG_FIRST)
        std::memset(info, 0, sizeof(*info));
    for (int32_t i = 0; i < samples; ++i) {
        const uint8_t nibble = EncodeOne(*info, pcm[i]);
        // The even sample writes the whole byte, so `out` needs no clearing and an odd count
        // leaves the last low nibble zero.
        if (i % 2 == 0)
            out[i / 2] = static_cast<uint8_t>(nibble << 4);
        else
            out[i / 2] = static_cast<uint8_t>(out[i / 2] | nibble);
    }
    return samples > 0 ? samples : 0;
}
