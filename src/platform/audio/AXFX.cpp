#include "platform/audio/AXFX.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

constexpr float kRate = static_cast<float>(AX_SAMPLE_RATE);
constexpr uint32_t kEffectChannels = 4;
constexpr uint32_t kCombs = 3;
constexpr uint32_t kAllPasses = 2;
constexpr uint32_t kTaps = 6;
constexpr float kTiny = 1e-20f;           // below this a decaying state is silence
constexpr float kOutputLimit = 8388607.0f; // what a bus sample may carry back

// The tail's room: feedback delays (samples) scaled per fused mode; each
// channel's delays are a little longer than the one before, so the four
// tails do not sound alike.
constexpr uint32_t kCombLengths[kCombs] = {1031, 1171, 1303};
constexpr float kRoomScale[AXFX_REVERBHI_FUSED_MODES] = {0.45f, 0.6f, 0.75f, 0.9f, 1.1f, 1.3f};
constexpr uint32_t kChannelSpread[kEffectChannels] = {0, 19, 37, 53};
constexpr uint32_t kAllPassLengths[kAllPasses] = {142, 359};
constexpr uint32_t kAllPassSpread[kEffectChannels] = {0, 7, 13, 17};

// Early reflections: tap times (ms) scaled per early mode, and their gains.
constexpr float kTapMs[kTaps] = {4.3f, 7.9f, 11.3f, 16.1f, 21.7f, 29.3f};
constexpr float kTapGains[kTaps] = {0.8f, 0.66f, 0.55f, 0.45f, 0.36f, 0.28f};
constexpr uint32_t kTapSpread[kEffectChannels] = {0, 11, 23, 31};

float EarlyScale(uint32_t mode) { return 0.5f + 0.25f * static_cast<float>(mode); }

// Not-a-number goes to `low`.
float Clamp(float value, float low, float high) { return value >= low ? (value <= high ? value : high) : low; }

// The four channels run side by side, one in each lane of a vector: every
// operation acts on all four at once, in the same order as on one.
using Lanes = float __attribute__((vector_size(16)));
using LaneBits = uint32_t __attribute__((vector_size(16)));
using LaneSamples = int32_t __attribute__((vector_size(16)));

// A ring of the four channels' samples, one slot per sample. Where a
// channel's delay is `skew` samples longer than the shortest channel's, the
// channel stores its samples `skew` slots ahead of the others, so reading
// one slot gives every channel the sample its own delay asks for.
struct Ring {
    Lanes* data;
    uint32_t length;
    uint32_t pos; // the slot of the newest sample

    void Advance() { pos = pos + 1 == length ? 0 : pos + 1; }
    void Put(Lanes value) { data[pos] = value; }
    void PutSkewed(Lanes value, const uint32_t (&skew)[kEffectChannels])
    {
#pragma GCC unroll 4
        for (uint32_t c = 0; c < kEffectChannels; ++c) {
            const uint32_t at = pos + skew[c];
            reinterpret_cast<float*>(data + (at >= length ? at - length : at))[c] = value[c];
        }
    }
    // The slot stored `delay` samples before the newest (0 .. length - 1).
    Lanes Get(uint32_t delay) const { return data[pos >= delay ? pos - delay : pos + length - delay]; }
};

void* DefaultAlloc(uint32_t size) { return ::operator new(size, std::nothrow); }
void DefaultFree(void* block) { ::operator delete(block); }

AXFXAllocFunc s_alloc = DefaultAlloc;
AXFXFreeFunc s_free = DefaultFree;

} // namespace

struct alignas(16) AXFXReverbState {
    void* block; // as the hook gave it
    Ring pre;
    Ring early;
    Ring comb[kCombs];
    Ring allPass[kAllPasses];
    Lanes combFilter[kCombs];
    Lanes combGain[kCombs];
    uint32_t taps[kTaps]; // the shortest channel's
    // Samples in a row in which every value stored was 0; once it reaches
    // the longest delay, every delay holds only zeros, and with a silent
    // input the output is silence: such frames are not worked through. The
    // delays' memory is cleared before the first frame that is (a reverb
    // that never hears a sound never touches it).
    uint32_t quiet;
    uint32_t longest;
    Lanes* delays;
    uint32_t samples; // lanes of four
    bool cleared;
    uint32_t preDelay;
    float damping;
    float allPassGain;
};

namespace {

uint32_t Samples(float seconds) { return static_cast<uint32_t>(seconds * kRate + 0.5f); }

constexpr uint32_t Largest(const uint32_t (&values)[kEffectChannels])
{
    uint32_t largest = 0;
    for (uint32_t v : values)
        largest = v > largest ? v : largest;
    return largest;
}

// The slots of every ring for these parameters; with `memory`, also hands
// each its slots from it. The slots a reverb needs in all. A skewed ring
// holds its longest channel's delay plus one.
uint32_t LayOut(const AXFX_REVERBHI_EXP_DPL2& p, AXFXReverbState* state, Lanes* memory)
{
    const uint32_t preLength = Samples(Clamp(p.preDelayTimeMax, 0.0f, AXFX_REVERBHI_MAX_PRE_DELAY)) + 1;
    const float earlyScale = EarlyScale(p.earlyMode < AXFX_REVERBHI_EARLY_MODES ? p.earlyMode
                                                                               : AXFX_REVERBHI_EARLY_MODES - 1);
    const float room = kRoomScale[p.fusedMode < AXFX_REVERBHI_FUSED_MODES ? p.fusedMode
                                                                          : AXFX_REVERBHI_FUSED_MODES - 1];
    uint32_t total = 0;
    uint32_t longestDelay = 0;
    Ring scratch{};
    const auto place = [&total, memory](Ring& ring, uint32_t length) {
        if (memory != nullptr)
            ring = {memory + total, length, 0};
        total += length;
    };
    const auto delay = [&longestDelay](uint32_t length) {
        longestDelay = length > longestDelay ? length : longestDelay;
    };
    place(state != nullptr ? state->pre : scratch, preLength);
    delay(preLength);
    uint32_t longestTap = 0;
    for (uint32_t t = 0; t < kTaps; ++t) {
        const uint32_t tap = Samples(kTapMs[t] * earlyScale / 1000.0f);
        if (state != nullptr)
            state->taps[t] = tap;
        longestTap = tap > longestTap ? tap : longestTap;
    }
    place(state != nullptr ? state->early : scratch, longestTap + Largest(kTapSpread) + 1);
    delay(longestTap + Largest(kTapSpread) + 1);
    for (uint32_t k = 0; k < kCombs; ++k) {
        const uint32_t base = static_cast<uint32_t>(static_cast<float>(kCombLengths[k]) * room);
        place(state != nullptr ? state->comb[k] : scratch, base + Largest(kChannelSpread) + 1);
        delay(base + Largest(kChannelSpread));
    }
    for (uint32_t k = 0; k < kAllPasses; ++k) {
        place(state != nullptr ? state->allPass[k] : scratch, kAllPassLengths[k] + Largest(kAllPassSpread) + 1);
        delay(kAllPassLengths[k] + Largest(kAllPassSpread));
    }
    if (state != nullptr)
        state->longest = longestDelay;
    return total;
}

// Each lane as a bus sample: clamped to what a bus may carry, truncated;
// not-a-number gives 0.
LaneSamples ToSamples(Lanes value)
{
    const Lanes limit = {kOutputLimit, kOutputLimit, kOutputLimit, kOutputLimit};
    const Lanes clamped = value < -limit ? -limit : (value > limit ? limit : value);
    return __builtin_convertvector(value == value ? clamped : Lanes{}, LaneSamples);
}

int32_t* BusChannel(const AXFX_BUS& bus, uint32_t c)
{
    int32_t* const channels[kEffectChannels] = {bus.left, bus.right, bus.surroundLeft, bus.surroundRight};
    return channels[c];
}

// Below this a decaying state is silence; the bit mask keeps the choice free
// of branches, which the decaying states would make hard to predict.
Lanes Flush(Lanes value)
{
    const Lanes magnitude = std::bit_cast<Lanes>(std::bit_cast<LaneBits>(value) & 0x7FFFFFFFu);
    const auto keep = std::bit_cast<LaneBits>(magnitude < kTiny) ^ 0xFFFFFFFFu;
    return std::bit_cast<Lanes>(std::bit_cast<LaneBits>(value) & keep);
}

LaneBits NonZero(Lanes value) { return std::bit_cast<LaneBits>(value != 0.0f); }

// Early reflections and tail of the four channels for a frame of input;
// marks in `stored` each sample at which anything but 0 was stored. Every
// state carried from sample to sample is held in locals for the frame: the
// stores into the rings could otherwise alias them and force reloads.
void RunFrame(AXFXReverbState& s, const AXFX_BUS& bus, const AXFX_BUS* send, Lanes* early, Lanes* tail,
              bool* stored)
{
    Ring pre = s.pre;
    Ring reflections = s.early;
    Ring comb[kCombs];
    Lanes combFilter[kCombs];
    Lanes combGain[kCombs];
    uint32_t combDelay[kCombs];
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kCombs; ++k) {
        comb[k] = s.comb[k];
        combFilter[k] = s.combFilter[k];
        combGain[k] = s.combGain[k];
        combDelay[k] = comb[k].length - 1 - Largest(kChannelSpread);
    }
    Ring allPass[kAllPasses];
    uint32_t allPassDelay[kAllPasses];
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kAllPasses; ++k) {
        allPass[k] = s.allPass[k];
        allPassDelay[k] = allPass[k].length - 1 - Largest(kAllPassSpread);
    }
    uint32_t taps[kTaps];
#pragma GCC unroll 8
    for (uint32_t t = 0; t < kTaps; ++t)
        taps[t] = s.taps[t];
    const int32_t* input[kEffectChannels];
    const int32_t* sent[kEffectChannels];
    for (uint32_t c = 0; c < kEffectChannels; ++c) {
        input[c] = BusChannel(bus, c);
        sent[c] = send != nullptr ? BusChannel(*send, c) : nullptr;
    }
    const uint32_t preDelay = s.preDelay;
    const float damping = s.damping;
    const float keep = 1.0f - damping;
    const float allPassGain = s.allPassGain;

    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        Lanes in;
#pragma GCC unroll 4
        for (uint32_t c = 0; c < kEffectChannels; ++c)
            in[c] = static_cast<float>(input[c][i]);
        if (send != nullptr) {
#pragma GCC unroll 4
            for (uint32_t c = 0; c < kEffectChannels; ++c)
                in[c] += static_cast<float>(sent[c][i]);
        }
        pre.Advance();
        pre.Put(in);
        const Lanes delayed = pre.Get(preDelay);
        reflections.Advance();
        reflections.PutSkewed(delayed, kTapSpread);
        LaneBits any = NonZero(delayed) | NonZero(in);
        Lanes reflected = {};
#pragma GCC unroll 8
        for (uint32_t t = 0; t < kTaps; ++t)
            reflected += kTapGains[t] * reflections.Get(taps[t]);

        Lanes sum = {};
#pragma GCC unroll 4
        for (uint32_t k = 0; k < kCombs; ++k) {
            comb[k].Advance();
            const Lanes out = comb[k].Get(combDelay[k]);
            combFilter[k] = Flush(out * keep + combFilter[k] * damping);
            const Lanes fed = Flush(delayed + combFilter[k] * combGain[k]);
            comb[k].PutSkewed(fed, kChannelSpread);
            any |= NonZero(combFilter[k]) | NonZero(fed);
            sum += out;
        }
        Lanes x = sum * (1.0f / kCombs);
#pragma GCC unroll 4
        for (uint32_t k = 0; k < kAllPasses; ++k) {
            allPass[k].Advance();
            const Lanes kept = allPass[k].Get(allPassDelay[k]);
            const Lanes y = kept - allPassGain * x;
            const Lanes fed = Flush(x + allPassGain * y);
            allPass[k].PutSkewed(fed, kAllPassSpread);
            any |= NonZero(fed);
            x = y;
        }
        early[i] = reflected;
        tail[i] = x;
        stored[i] = (any[0] | any[1] | any[2] | any[3]) != 0;
    }

    s.pre = pre;
    s.early = reflections;
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kCombs; ++k) {
        s.comb[k] = comb[k];
        s.combFilter[k] = combFilter[k];
    }
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kAllPasses; ++k)
        s.allPass[k] = allPass[k];
}

// Whether every sample of the bus's four channels is 0.
bool Silent(const AXFX_BUS& bus)
{
    int32_t any = 0;
    for (uint32_t c = 0; c < kEffectChannels; ++c) {
        const int32_t* samples = BusChannel(bus, c);
        for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i)
            any |= samples[i];
    }
    return any == 0;
}

} // namespace

void AXFXSetHooks(AXFXAllocFunc alloc, AXFXFreeFunc free)
{
    s_alloc = alloc != nullptr ? alloc : DefaultAlloc;
    s_free = free != nullptr ? free : DefaultFree;
}

bool AXFXReverbHiExpInitDpl2(AXFX_REVERBHI_EXP_DPL2* reverb)
{
    if (reverb == nullptr)
        return false;
    AXFXReverbHiExpShutdownDpl2(reverb);
    const uint32_t samples = LayOut(*reverb, nullptr, nullptr);
    // The hooks promise 4-byte alignment; the rings hold vectors.
    const size_t bytes = alignof(AXFXReverbState) + sizeof(AXFXReverbState) + size_t{samples} * sizeof(Lanes);
    if (bytes > UINT32_MAX)
        return false;
    void* block = s_alloc(static_cast<uint32_t>(bytes));
    if (block == nullptr)
        return false;
    const auto at = (reinterpret_cast<uintptr_t>(block) + alignof(AXFXReverbState) - 1) & ~(alignof(AXFXReverbState) - 1);
    auto* state = new (reinterpret_cast<void*>(at)) AXFXReverbState{};
    state->block = block;
    state->delays = reinterpret_cast<Lanes*>(state + 1);
    state->samples = samples;
    LayOut(*reverb, state, state->delays);
    state->quiet = state->longest; // delays of zeros, cleared when first used

    const uint32_t preDelay = Samples(Clamp(reverb->preDelayTime, 0.0f, AXFX_REVERBHI_MAX_PRE_DELAY));
    const uint32_t preMax = state->pre.length - 1;
    state->preDelay = preDelay < preMax ? preDelay : preMax;
    for (uint32_t k = 0; k < kCombs; ++k) {
        for (uint32_t c = 0; c < kEffectChannels; ++c) {
            // Each pass round a delay of n samples loses 60 dB x n / (time x rate).
            const uint32_t delay = state->comb[k].length - 1 - Largest(kChannelSpread) + kChannelSpread[c];
            const float length = static_cast<float>(delay);
            state->combGain[k][c] =
                reverb->fusedTime > 0.0f ? std::pow(10.0f, -3.0f * length / (reverb->fusedTime * kRate)) : 0.0f;
        }
    }
    state->damping = 0.85f * Clamp(reverb->damping, 0.0f, 1.0f);
    state->allPassGain = 0.35f + 0.35f * Clamp(reverb->coloration, 0.0f, 1.0f);
    reverb->state = state;
    return true;
}

void AXFXReverbHiExpShutdownDpl2(AXFX_REVERBHI_EXP_DPL2* reverb)
{
    if (reverb == nullptr || reverb->state == nullptr)
        return;
    s_free(reverb->state->block);
    reverb->state = nullptr;
}

void AXFXReverbHiExpCallbackDpl2(void* data, void* context)
{
    auto* bus = static_cast<AXAuxBuffers*>(data);
    auto* reverb = static_cast<AXFX_REVERBHI_EXP_DPL2*>(context);
    if (bus == nullptr)
        return;
    AXFXReverbState* state = reverb != nullptr ? reverb->state : nullptr;
    if (state == nullptr) {
        for (uint32_t c = 0; c < kEffectChannels; ++c)
            std::memset(BusChannel(*bus, c), 0, AX_SAMPLES_PER_FRAME * sizeof(int32_t));
        return;
    }
    // Zeros through zeros: the bus stays silent and the send adds nothing.
    if (state->quiet >= state->longest && Silent(*bus) && (reverb->busIn == nullptr || Silent(*reverb->busIn)))
        return;
    if (!state->cleared) {
        std::memset(static_cast<void*>(state->delays), 0, size_t{state->samples} * sizeof(Lanes));
        state->cleared = true;
    }
    const float crosstalk = Clamp(reverb->crosstalk, 0.0f, 1.0f);
    Lanes early[AX_SAMPLES_PER_FRAME];
    Lanes tail[AX_SAMPLES_PER_FRAME];
    bool stored[AX_SAMPLES_PER_FRAME];
    RunFrame(*state, *bus, reverb->busIn, early, tail, stored);
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i)
        state->quiet = stored[i] ? 0 : (state->quiet < state->longest ? state->quiet + 1 : state->quiet);
    // Each channel's tail blends with its pair's (left with right, surround
    // left with surround right), the four lanes at once.
    int32_t* out[kEffectChannels];
    int32_t* sent[kEffectChannels];
    for (uint32_t c = 0; c < kEffectChannels; ++c) {
        out[c] = BusChannel(*bus, c);
        sent[c] = reverb->busOut != nullptr ? BusChannel(*reverb->busOut, c) : nullptr;
    }
    const float outGain = reverb->outGain;
    const float earlyGain = reverb->earlyGain;
    const float fusedGain = reverb->fusedGain;
    const float sendGain = reverb->sendGain;
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        const Lanes paired = __builtin_shufflevector(tail[i], tail[i], 1, 0, 3, 2);
        const Lanes blended = (1.0f - crosstalk) * tail[i] + crosstalk * paired;
        const Lanes value = outGain * (earlyGain * early[i] + fusedGain * blended);
        const LaneSamples samples = ToSamples(value);
#pragma GCC unroll 4
        for (uint32_t c = 0; c < kEffectChannels; ++c)
            out[c][i] = samples[c];
        if (sent[0] == nullptr)
            continue;
        const LaneSamples sends = ToSamples(sendGain * value);
#pragma GCC unroll 4
        for (uint32_t c = 0; c < kEffectChannels; ++c)
            sent[c][i] += sends[c];
    }
}
