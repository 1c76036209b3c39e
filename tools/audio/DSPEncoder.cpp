#include "DSPEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/audio/DSPADPCM.h"

namespace {

constexpr int kPairs = 8;
constexpr int kMaxScale = 12;
constexpr int kFitRounds = 8;
// Frames after a loop's first over which a history it leaves different is
// weighed.
constexpr size_t kLoopLookahead = 16;
constexpr double kCoefOne = 2048.0; // coefficients are 4.11 fixed point
constexpr double kCoefLimit = 15.99; // what a signed 16-bit 4.11 value holds

struct Pair {
    double c1;
    double c2;
};

// The sums of the two-tap least-squares fit of x[n] from x[n-1], x[n-2].
struct Moments {
    double r11 = 0, r12 = 0, r22 = 0, r01 = 0, r02 = 0;

    void Add(double x0, double x1, double x2)
    {
        r11 += x1 * x1;
        r12 += x1 * x2;
        r22 += x2 * x2;
        r01 += x0 * x1;
        r02 += x0 * x2;
    }
    void Add(const Moments& m)
    {
        r11 += m.r11;
        r12 += m.r12;
        r22 += m.r22;
        r01 += m.r01;
        r02 += m.r02;
    }
    // The best pair, or a one-tap / no prediction when the system is singular.
    Pair Solve() const
    {
        const double det = r11 * r22 - r12 * r12;
        Pair p{0.0, 0.0};
        if (std::fabs(det) > 1e-9 * (r11 * r22 + 1.0)) {
            p = {(r01 * r22 - r02 * r12) / det, (r02 * r11 - r01 * r12) / det};
        } else if (r11 > 0.0) {
            p = {r01 / r11, 0.0};
        }
        p.c1 = std::fmax(-kCoefLimit, std::fmin(kCoefLimit, p.c1));
        p.c2 = std::fmax(-kCoefLimit, std::fmin(kCoefLimit, p.c2));
        return p;
    }
};

double Sample(const std::vector<int16_t>& pcm, long index) { return index >= 0 ? pcm[static_cast<size_t>(index)] : 0.0; }

// Squared error of predicting frame `f` with `pair` from the input itself.
// Each sample is read once, the two before it carried along.
double PredictionError(const std::vector<int16_t>& pcm, size_t f, const Pair& pair)
{
    double error = 0.0;
    const size_t start = f * kDSPSamplesPerFrame;
    double x1 = Sample(pcm, static_cast<long>(start) - 1);
    double x2 = Sample(pcm, static_cast<long>(start) - 2);
    for (size_t i = start; i < start + kDSPSamplesPerFrame && i < pcm.size(); ++i) {
        const double x0 = pcm[i];
        const double e = x0 - pair.c1 * x1 - pair.c2 * x2;
        error += e * e;
        x2 = x1;
        x1 = x0;
    }
    return error;
}

// Eight pairs fitted to the sound: frames go to the pair that predicts them
// best, each pair is refitted to its frames, a few rounds.
std::array<std::array<int16_t, 2>, kPairs> FitPairs(const std::vector<int16_t>& pcm)
{
    const size_t frames = (pcm.size() + kDSPSamplesPerFrame - 1) / kDSPSamplesPerFrame;
    std::vector<Moments> moments(frames);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const auto n = static_cast<long>(i);
        moments[i / kDSPSamplesPerFrame].Add(pcm[i], Sample(pcm, n - 1), Sample(pcm, n - 2));
    }
    // Starting pairs that cover silence, smooth and rough sounds.
    std::array<Pair, kPairs> pairs = {{{0.0, 0.0},
                                       {1.0, 0.0},
                                       {2.0, -1.0},
                                       {1.5, -0.6},
                                       {1.8, -0.9},
                                       {0.5, 0.0},
                                       {-0.5, 0.0},
                                       {1.95, -0.98}}};
    std::vector<int> owner(frames, 0);
    // Each frame's error under each pair, worked out again only for the
    // pairs the last round moved: the same numbers, compared in the same
    // order. Once no pair moves, every later round would repeat this one.
    std::vector<std::array<double, kPairs>> errors(frames);
    std::array<bool, kPairs> moved;
    moved.fill(true);
    for (int round = 0; round < kFitRounds; ++round) {
        for (size_t f = 0; f < frames; ++f) {
            double best = std::numeric_limits<double>::max();
            for (int p = 0; p < kPairs; ++p) {
                const auto pair = static_cast<size_t>(p);
                if (moved[pair])
                    errors[f][pair] = PredictionError(pcm, f, pairs[pair]);
                if (errors[f][pair] < best) {
                    best = errors[f][pair];
                    owner[f] = p;
                }
            }
        }
        std::array<Moments, kPairs> sums{};
        std::array<bool, kPairs> used{};
        for (size_t f = 0; f < frames; ++f) {
            sums[static_cast<size_t>(owner[f])].Add(moments[f]);
            used[static_cast<size_t>(owner[f])] = true;
        }
        moved.fill(false);
        for (size_t p = 1; p < kPairs; ++p) { // pair 0 stays "no prediction" for silence and attacks
            if (!used[p])
                continue;
            const Pair fitted = sums[p].Solve();
            moved[p] = std::memcmp(&fitted, &pairs[p], sizeof(Pair)) != 0;
            pairs[p] = fitted;
        }
        if (std::find(moved.begin(), moved.end(), true) == moved.end())
            break;
    }
    std::array<std::array<int16_t, 2>, kPairs> fixed{};
    for (size_t p = 0; p < kPairs; ++p) {
        fixed[p][0] = static_cast<int16_t>(std::lround(pairs[p].c1 * kCoefOne));
        fixed[p][1] = static_cast<int16_t>(std::lround(pairs[p].c2 * kCoefOne));
    }
    return fixed;
}

// std::lround for the encoder's steps (finite, far below 2^52), without a
// library call per sample: what truncation leaves is exact, so halves go
// away from zero as lround takes them.
long RoundHalfAway(double v)
{
    auto n = static_cast<long>(v);
    const double fraction = v - static_cast<double>(n);
    if (fraction >= 0.5)
        ++n;
    else if (fraction <= -0.5)
        --n;
    return n;
}

struct FrameCode {
    uint8_t predScale = 0;
    uint8_t nibbles[kDSPSamplesPerFrame] = {};
    int16_t yn1 = 0;
    int16_t yn2 = 0;
    double error = 0.0;
};

// Encodes one frame with one pair and scale from the decoder's history,
// through the decoder, so what is measured is what will be heard. It stops
// once its error reaches `limit` (the best so far), or passes it when
// `winsTies` (it comes before the best in the search's order): it cannot win
// then.
FrameCode TryFrame(const int16_t* input, size_t count, const int16_t coef[16], uint8_t predScale, int16_t yn1,
                   int16_t yn2, double limit = std::numeric_limits<double>::max(), bool winsTies = false)
{
    FrameCode code;
    code.predScale = predScale;
    // The pair's coefficients and the step read once: the loop is the
    // encoder's time, and the sanitizers check every read.
    const int scale = predScale & 0xF;
    const int16_t c1 = coef[2 * (predScale >> 4)];
    const int16_t c2 = coef[2 * (predScale >> 4) + 1];
    // Scaling by a power of two is exact: the same quotient as dividing by
    // the step, without a division in the chain from sample to sample.
    const double perStep = std::ldexp(1.0, -scale);
    double error = 0.0;
    for (size_t i = 0; i < kDSPSamplesPerFrame; ++i) {
        const double target = i < count ? input[i] : 0.0;
        const double predicted = (static_cast<double>(c1) * yn1 + static_cast<double>(c2) * yn2) / kCoefOne;
        long n = RoundHalfAway((target - predicted) * perStep);
        n = n < -8 ? -8 : (n > 7 ? 7 : n);
        const auto nibble = static_cast<uint8_t>(n & 0xF);
        code.nibbles[i] = nibble;
        const int16_t decoded = DSPDecodeSample(nibble, scale, c1, c2, yn1, yn2);
        if (i < count)
            error += (target - decoded) * (target - decoded);
        if (error > limit || (error == limit && !winsTies)) {
            code.error = error;
            return code;
        }
    }
    code.error = error;
    code.yn1 = yn1;
    code.yn2 = yn2;
    return code;
}

// The squared error of decoding `code` from the history (yn1, yn2), which
// it moves on.
double DecodeError(const FrameCode& code, const int16_t* input, size_t count, const int16_t coef[16], int16_t& yn1,
                   int16_t& yn2)
{
    double error = 0.0;
    for (size_t i = 0; i < kDSPSamplesPerFrame; ++i) {
        const int16_t decoded = DSPDecodeSample(code.nibbles[i], code.predScale, coef, yn1, yn2);
        if (i < count)
            error += (input[i] - decoded) * (input[i] - decoded);
    }
    return error;
}

// The frame's best code from one history: every pair and scale tried, the
// least error winning and, among equals, the first in (pair, scale) order.
// `hint` (the frame before's pair and scale, which mostly fits this one
// nearly as well) is tried first: its error bounds the others' from the
// start, and most of them stop within a few samples.
FrameCode BestFrame(const int16_t* input, size_t count, const int16_t coef[16], int16_t yn1, int16_t yn2,
                    uint8_t hint = 0)
{
    FrameCode best = TryFrame(input, count, coef, hint, yn1, yn2);
    for (int pair = 0; pair < kPairs; ++pair) {
        for (int scale = 0; scale < kMaxScale; ++scale) {
            const auto predScale = static_cast<uint8_t>(pair << 4 | scale);
            if (predScale == hint)
                continue;
            const bool before = predScale < best.predScale;
            const FrameCode code = TryFrame(input, count, coef, predScale, yn1, yn2, best.error, before);
            if (code.error < best.error || (before && code.error == best.error))
                best = code;
        }
    }
    return best;
}

// A loop's first frame is heard twice: from no history at the start, and
// from the history of the sound's end after each loop (the voice keeps it
// across the jump). Every pair and scale is tried, its samples fitted to
// either history; a code is weighed by its error heard both ways, and by
// the error of the next frames (coded from the start's history) heard both
// ways: a history it leaves different goes on through the predictors of
// every later frame, so the error after the loop is counted as if it lasted
// the whole sound (`frames` of them). The least wins. A sound that ends in
// silence keeps a predicting first frame; for one that ends loud, that is
// usually the first pair, which predicts nothing.
template <typename NextFrame>
FrameCode BestLoopStart(const int16_t* input, size_t count, const int16_t coef[16], int16_t endYn1, int16_t endYn2,
                        size_t frames, size_t lookahead, NextFrame nextFrame)
{
    const double lasting = lookahead != 0 ? static_cast<double>(frames - 1) / static_cast<double>(lookahead) : 0.0;
    FrameCode best;
    best.error = std::numeric_limits<double>::max();
    const int16_t histories[2][2] = {{0, 0}, {endYn1, endYn2}};
    for (int pair = 0; pair < kPairs; ++pair) {
        for (int scale = 0; scale < kMaxScale; ++scale) {
            const auto predScale = static_cast<uint8_t>(pair << 4 | scale);
            for (const auto& fitted : histories) {
                FrameCode code = TryFrame(input, count, coef, predScale, fitted[0], fitted[1]);
                int16_t start[2] = {histories[0][0], histories[0][1]};
                int16_t loop[2] = {histories[1][0], histories[1][1]};
                code.error = DecodeError(code, input, count, coef, start[0], start[1]) +
                             DecodeError(code, input, count, coef, loop[0], loop[1]);
                uint8_t hint = predScale;
                for (size_t f = 1; f <= lookahead && code.error < best.error; ++f) {
                    size_t inFrame = 0;
                    const int16_t* next = nextFrame(f, inFrame);
                    const FrameCode following = BestFrame(next, inFrame, coef, start[0], start[1], hint);
                    hint = following.predScale;
                    code.error +=
                        following.error + lasting * DecodeError(following, next, inFrame, coef, loop[0], loop[1]);
                    start[0] = following.yn1;
                    start[1] = following.yn2;
                }
                if (code.error < best.error)
                    best = code;
            }
        }
    }
    // What follows is coded from the start's history.
    best.yn1 = best.yn2 = 0;
    DecodeError(best, input, count, coef, best.yn1, best.yn2);
    return best;
}

void StoreFrame(const FrameCode& code, uint8_t* out)
{
    out[0] = code.predScale;
    for (size_t i = 0; i < kDSPSamplesPerFrame; i += 2)
        out[1 + i / 2] = static_cast<uint8_t>(code.nibbles[i] << 4 | code.nibbles[i + 1]);
}

} // namespace

std::vector<uint8_t> EncodeDSPADPCM(const std::vector<int16_t>& pcm, uint32_t sampleRate, bool loop)
{
    const auto fitted = FitPairs(pcm);
    int16_t coef[16];
    for (size_t p = 0; p < kPairs; ++p) {
        coef[2 * p] = fitted[p][0];
        coef[2 * p + 1] = fitted[p][1];
    }
    const size_t count = pcm.empty() ? 1 : pcm.size();
    const size_t frames = (count + kDSPSamplesPerFrame - 1) / kDSPSamplesPerFrame;
    const size_t dataBytes = frames * kDSPFrameBytes;
    const size_t total = (kDSPHeaderSize + dataBytes + 31) / 32 * 32;
    std::vector<uint8_t> image(total, 0);

    const auto frameInput = [&pcm](size_t f, size_t& inFrame) -> const int16_t* {
        const size_t start = f * kDSPSamplesPerFrame;
        inFrame = start < pcm.size() ? std::min<size_t>(kDSPSamplesPerFrame, pcm.size() - start) : 0;
        return pcm.empty() ? nullptr : pcm.data() + start;
    };
    // Frames from `first` on, each from the history the one before leaves;
    // (yn1, yn2) ends as the history at the sound's last sample, where a
    // loop jumps back (the last frame's padding is never played).
    const auto encodeFrom = [&](size_t first, int16_t& yn1, int16_t& yn2) {
        uint8_t hint = first > 0 ? image[kDSPHeaderSize + (first - 1) * kDSPFrameBytes] : 0;
        for (size_t f = first; f < frames; ++f) {
            size_t inFrame = 0;
            const int16_t* input = frameInput(f, inFrame);
            const FrameCode best = BestFrame(input, inFrame, coef, yn1, yn2, hint);
            hint = best.predScale;
            StoreFrame(best, image.data() + kDSPHeaderSize + f * kDSPFrameBytes);
            if (f + 1 == frames && inFrame < kDSPSamplesPerFrame) {
                for (size_t i = 0; i < inFrame; ++i)
                    DSPDecodeSample(best.nibbles[i], best.predScale, coef, yn1, yn2);
                return;
            }
            yn1 = best.yn1;
            yn2 = best.yn2;
        }
    };
    int16_t yn1 = 0;
    int16_t yn2 = 0;
    encodeFrom(0, yn1, yn2);
    if (loop) {
        // The end's history depends on the start's code and the start's code
        // on it: two rounds settle it.
        for (int round = 0; round < 2; ++round) {
            size_t inFrame = 0;
            const int16_t* input = frameInput(0, inFrame);
            const FrameCode start = BestLoopStart(input, inFrame, coef, yn1, yn2, frames,
                                                  std::min(frames - 1, kLoopLookahead), frameInput);
            StoreFrame(start, image.data() + kDSPHeaderSize);
            yn1 = start.yn1;
            yn2 = start.yn2;
            encodeFrom(1, yn1, yn2);
        }
    }
    const uint8_t firstPredScale = image[kDSPHeaderSize];

    DSPADPCMHeader header{};
    header.num_samples = static_cast<uint32_t>(count);
    header.ea = DSPSampleNibble(static_cast<uint32_t>(count - 1));
    header.num_adpcm_nibbles = header.ea + 1;
    header.sample_rate = sampleRate;
    header.loop_flag = loop ? 1 : 0;
    header.format = kDSPFormatADPCM;
    header.ca = DSPSampleNibble(0);
    std::memcpy(header.coef, coef, sizeof(coef));
    header.ps = firstPredScale;
    if (loop) {
        // The loop starts at the first sample with the end's history, which a
        // voice that restores the loop's context is given too.
        header.sa = DSPSampleNibble(0);
        header.lps = firstPredScale;
        header.lyn1 = yn1;
        header.lyn2 = yn2;
    }
    DSPStoreHeader(header, image.data());
    return image;
}

std::vector<int16_t> DecodeDSPADPCM(const std::vector<uint8_t>& image, int rounds)
{
    std::vector<int16_t> out;
    if (image.size() < kDSPHeaderSize)
        return out;
    const DSPADPCMHeader header = DSPLoadHeader(image.data());
    const size_t dataBytes = image.size() - kDSPHeaderSize;
    int16_t yn1 = header.yn1;
    int16_t yn2 = header.yn2;
    uint8_t predScale = 0;
    for (int round = 0; round < rounds; ++round) {
        for (uint32_t i = 0; i < header.num_samples; ++i) {
            const uint32_t nibble = DSPSampleNibble(i);
            if (nibble / 2 >= dataBytes)
                return out;
            if (i % kDSPSamplesPerFrame == 0)
                predScale = image[kDSPHeaderSize + nibble / 2 - 1];
            const uint8_t byte = image[kDSPHeaderSize + nibble / 2];
            out.push_back(
                DSPDecodeSample(nibble % 2 == 0 ? byte >> 4 : byte & 0xF, predScale, header.coef, yn1, yn2));
        }
    }
    return out;
}
