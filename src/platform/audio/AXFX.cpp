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

// A ring of samples: Put stores the newest, Get(d) reads the one stored d
// samples before it (0 .. length - 1).
struct Delay {
    float* data;
    uint32_t length;
    uint32_t pos;

    void Put(float value)
    {
        pos = pos + 1 == length ? 0 : pos + 1;
        data[pos] = value;
    }
    float Get(uint32_t delay) const
    {
        const uint32_t back = pos - delay;
        return data[pos >= delay ? back : back + length];
    }
    // Get(length - 1): the sample the next Put overwrites.
    float Oldest() const { return data[pos + 1 == length ? 0 : pos + 1]; }
};

struct Channel {
    Delay pre;
    Delay early;
    Delay comb[kCombs];
    float combFilter[kCombs];
    Delay allPass[kAllPasses];
    uint32_t taps[kTaps];
};

void* DefaultAlloc(uint32_t size) { return ::operator new(size, std::nothrow); }
void DefaultFree(void* block) { ::operator delete(block); }

AXFXAllocFunc s_alloc = DefaultAlloc;
AXFXFreeFunc s_free = DefaultFree;

} // namespace

struct AXFXReverbState {
    void* block; // as the hook gave it
    Channel channels[kEffectChannels];
    // Samples in a row in which every value stored was 0; once it reaches
    // the longest delay, every delay holds only zeros, and with a silent
    // input the output is silence: such frames are not worked through. The
    // delays' memory is cleared before the first frame that is (a reverb
    // that never hears a sound never touches it).
    uint32_t quiet;
    uint32_t longest;
    float* delays;
    uint32_t samples;
    bool cleared;
    uint32_t preDelay;
    float combGain[kEffectChannels][kCombs];
    float damping;
    float allPassGain;
};

namespace {

uint32_t Samples(float seconds) { return static_cast<uint32_t>(seconds * kRate + 0.5f); }

// The lengths of every delay for these parameters; with `memory`, also
// hands each its samples from it. The samples a reverb needs in all.
uint32_t LayOut(const AXFX_REVERBHI_EXP_DPL2& p, AXFXReverbState* state, float* memory)
{
    const uint32_t preLength = Samples(Clamp(p.preDelayTimeMax, 0.0f, AXFX_REVERBHI_MAX_PRE_DELAY)) + 1;
    const float earlyScale = EarlyScale(p.earlyMode < AXFX_REVERBHI_EARLY_MODES ? p.earlyMode
                                                                               : AXFX_REVERBHI_EARLY_MODES - 1);
    const float room = kRoomScale[p.fusedMode < AXFX_REVERBHI_FUSED_MODES ? p.fusedMode
                                                                          : AXFX_REVERBHI_FUSED_MODES - 1];
    uint32_t total = 0;
    uint32_t longestDelay = 0;
    const auto place = [&total, &longestDelay, memory](Delay& delay, uint32_t length) {
        if (memory != nullptr)
            delay = {memory + total, length, 0};
        total += length;
        longestDelay = length > longestDelay ? length : longestDelay;
    };
    for (uint32_t c = 0; c < kEffectChannels; ++c) {
        Channel scratch{};
        Channel& ch = state != nullptr ? state->channels[c] : scratch;
        place(ch.pre, preLength);
        uint32_t longest = 0;
        for (uint32_t t = 0; t < kTaps; ++t) {
            ch.taps[t] = Samples(kTapMs[t] * earlyScale / 1000.0f) + kTapSpread[c];
            longest = ch.taps[t] > longest ? ch.taps[t] : longest;
        }
        place(ch.early, longest + 1);
        for (uint32_t k = 0; k < kCombs; ++k)
            place(ch.comb[k], static_cast<uint32_t>(static_cast<float>(kCombLengths[k]) * room) + kChannelSpread[c]);
        for (uint32_t k = 0; k < kAllPasses; ++k)
            place(ch.allPass[k], kAllPassLengths[k] + kAllPassSpread[c]);
    }
    if (state != nullptr)
        state->longest = longestDelay;
    return total;
}

int32_t ToSample(float value)
{
    return value == value ? static_cast<int32_t>(Clamp(value, -kOutputLimit, kOutputLimit)) : 0;
}

int32_t* BusChannel(const AXFX_BUS& bus, uint32_t c)
{
    int32_t* const channels[kEffectChannels] = {bus.left, bus.right, bus.surroundLeft, bus.surroundRight};
    return channels[c];
}

// Below this a decaying state is silence; the bit mask keeps the choice free
// of branches, which the decaying states would make hard to predict.
float Flush(float value)
{
    const uint32_t keep = std::fabs(value) < kTiny ? 0u : ~0u;
    return std::bit_cast<float>(std::bit_cast<uint32_t>(value) & keep);
}

// One channel's early reflections and tail for a frame of input; marks in
// `stored` each sample at which it stored anything but 0. Every state the
// samples carry from one to the next is held in locals for the frame: the
// stores into the delays' memory could otherwise alias them and force a
// reload in each sample's chain.
void RunChannel(const AXFXReverbState& s, Channel& channel, uint32_t c, const int32_t* input, const int32_t* send,
                float* early, float* tail, bool* stored)
{
    Delay pre = channel.pre;
    Delay reflections = channel.early;
    Delay comb[kCombs];
    float combFilter[kCombs];
    float combGain[kCombs];
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kCombs; ++k) {
        comb[k] = channel.comb[k];
        combFilter[k] = channel.combFilter[k];
        combGain[k] = s.combGain[c][k];
    }
    Delay allPass[kAllPasses];
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kAllPasses; ++k)
        allPass[k] = channel.allPass[k];
    uint32_t taps[kTaps];
#pragma GCC unroll 8
    for (uint32_t t = 0; t < kTaps; ++t)
        taps[t] = channel.taps[t];
    const uint32_t preDelay = s.preDelay;
    const float damping = s.damping;
    const float keep = 1.0f - damping;
    const float allPassGain = s.allPassGain;

    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        float in = static_cast<float>(input[i]);
        if (send != nullptr)
            in += static_cast<float>(send[i]);
        pre.Put(in);
        const float delayed = pre.Get(preDelay);
        reflections.Put(delayed);
        bool any = delayed != 0.0f || in != 0.0f;
        float reflected = 0.0f;
#pragma GCC unroll 8
        for (uint32_t t = 0; t < kTaps; ++t)
            reflected += kTapGains[t] * reflections.Get(taps[t]);

        float sum = 0.0f;
#pragma GCC unroll 4
        for (uint32_t k = 0; k < kCombs; ++k) {
            const float out = comb[k].Oldest();
            combFilter[k] = Flush(out * keep + combFilter[k] * damping);
            const float fed = Flush(delayed + combFilter[k] * combGain[k]);
            comb[k].Put(fed);
            any = any || combFilter[k] != 0.0f || fed != 0.0f;
            sum += out;
        }
        float x = sum * (1.0f / kCombs);
#pragma GCC unroll 4
        for (uint32_t k = 0; k < kAllPasses; ++k) {
            const float kept = allPass[k].Oldest();
            const float y = kept - allPassGain * x;
            const float fed = Flush(x + allPassGain * y);
            allPass[k].Put(fed);
            any = any || fed != 0.0f;
            x = y;
        }
        early[i] = reflected;
        tail[i] = x;
        stored[i] = stored[i] || any;
    }

    channel.pre = pre;
    channel.early = reflections;
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kCombs; ++k) {
        channel.comb[k] = comb[k];
        channel.combFilter[k] = combFilter[k];
    }
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kAllPasses; ++k)
        channel.allPass[k] = allPass[k];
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
    // The hooks promise 4-byte alignment; the state holds pointers.
    const size_t bytes = alignof(std::max_align_t) + sizeof(AXFXReverbState) + size_t{samples} * sizeof(float);
    if (bytes > UINT32_MAX)
        return false;
    void* block = s_alloc(static_cast<uint32_t>(bytes));
    if (block == nullptr)
        return false;
    const auto at = (reinterpret_cast<uintptr_t>(block) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    auto* state = new (reinterpret_cast<void*>(at)) AXFXReverbState{};
    state->block = block;
    state->delays = reinterpret_cast<float*>(state + 1);
    state->samples = samples;
    LayOut(*reverb, state, state->delays);
    state->quiet = state->longest; // delays of zeros, cleared when first used

    const uint32_t preDelay = Samples(Clamp(reverb->preDelayTime, 0.0f, AXFX_REVERBHI_MAX_PRE_DELAY));
    const uint32_t preMax = state->channels[0].pre.length - 1;
    state->preDelay = preDelay < preMax ? preDelay : preMax;
    for (uint32_t c = 0; c < kEffectChannels; ++c) {
        for (uint32_t k = 0; k < kCombs; ++k) {
            // Each pass round a delay of n samples loses 60 dB x n / (time x rate).
            const float length = static_cast<float>(state->channels[c].comb[k].length);
            state->combGain[c][k] =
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
        std::memset(state->delays, 0, size_t{state->samples} * sizeof(float));
        state->cleared = true;
    }
    const float crosstalk = Clamp(reverb->crosstalk, 0.0f, 1.0f);
    // The channels run apart and meet only in the crosstalk below, so each
    // is worked through the whole frame in turn.
    float early[kEffectChannels][AX_SAMPLES_PER_FRAME];
    float tail[kEffectChannels][AX_SAMPLES_PER_FRAME];
    bool stored[AX_SAMPLES_PER_FRAME] = {};
    for (uint32_t c = 0; c < kEffectChannels; ++c) {
        const int32_t* send = reverb->busIn != nullptr ? BusChannel(*reverb->busIn, c) : nullptr;
        RunChannel(*state, state->channels[c], c, BusChannel(*bus, c), send, early[c], tail[c], stored);
    }
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i)
        state->quiet = stored[i] ? 0 : (state->quiet < state->longest ? state->quiet + 1 : state->quiet);
    for (uint32_t c = 0; c < kEffectChannels; ++c) {
        int32_t* out = BusChannel(*bus, c);
        int32_t* sent = reverb->busOut != nullptr ? BusChannel(*reverb->busOut, c) : nullptr;
        for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
            const float blended = (1.0f - crosstalk) * tail[c][i] + crosstalk * tail[c ^ 1][i];
            const float value = reverb->outGain * (reverb->earlyGain * early[c][i] + reverb->fusedGain * blended);
            out[i] = ToSample(value);
            if (sent != nullptr)
                sent[i] += ToSample(reverb->sendGain * value);
        }
    }
}
