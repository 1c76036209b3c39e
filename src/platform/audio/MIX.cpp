#include "platform/audio/MIX.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr int32_t kMaxLevel = 60; // +6 dB: the largest gain a voice holds
constexpr double kUnity = 0x8000;
constexpr double kQuarterTurn = 1.5707963267948966;

struct Channel {
    AXVPB* voice; // null: free
    uint32_t mode;
    int32_t input;
    int32_t aux[2];
    int32_t pan;
    int32_t span;
    int32_t fader;
    bool changed;
};

// One channel per voice record at most, so the table never fills.
Channel s_channels[host_ax::kVoiceRecords];

// A voice's sends per bus: left, right and the two surround gains, with the
// mixer-control bits that open them (0: always open).
struct Bus {
    uint16_t AXPBMIX::*gain[4];
    uint32_t bit[4];
};
constexpr Bus kBuses[3] = {
    {{&AXPBMIX::vL, &AXPBMIX::vR, &AXPBMIX::vS, &AXPBMIX::vAuxCL}, {0, 0, AX_MIXCTRL_S, AX_MIXCTRL_C_SURROUND}},
    {{&AXPBMIX::vAuxAL, &AXPBMIX::vAuxAR, &AXPBMIX::vAuxAS, &AXPBMIX::vAuxCR},
     {AX_MIXCTRL_A, AX_MIXCTRL_A, AX_MIXCTRL_A_S, AX_MIXCTRL_A_C_SURROUND}},
    {{&AXPBMIX::vAuxBL, &AXPBMIX::vAuxBR, &AXPBMIX::vAuxBS, &AXPBMIX::vAuxCS},
     {AX_MIXCTRL_B, AX_MIXCTRL_B, AX_MIXCTRL_B_S, AX_MIXCTRL_B_C_SURROUND}},
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The share of a pan or span position towards its high end, so that 0, the
// centre 64 and 127 land exactly on 0, one half and 1.
double Position(int32_t value)
{
    const int32_t v = Clamp(value, 0, 127);
    return v <= 64 ? v / 128.0 : 0.5 + (v - 64) / 126.0;
}

// The sum of levels (tenths of a decibel) as a linear factor; silence when
// any of them is silent.
double Level(std::initializer_list<int32_t> levels)
{
    int32_t sum = 0;
    for (const int32_t level : levels) {
        if (level <= kMIXSilence)
            return 0.0;
        sum += level;
    }
    return std::pow(10.0, Clamp(sum, kMIXSilence, kMaxLevel) / 200.0);
}

uint16_t Gain(double factor)
{
    const double gain = std::floor(factor * kUnity + 0.5);
    return static_cast<uint16_t>(gain > 0xFFFF ? 0xFFFF : gain);
}

Channel* Find(const AXVPB* voice)
{
    for (Channel& channel : s_channels)
        if (voice != nullptr && channel.voice == voice)
            return &channel;
    return nullptr;
}

// Constant-power pan and span, each bus at its own level.
void Apply(Channel& channel)
{
    const double pan = Position(channel.pan) * kQuarterTurn;
    const bool surround = AXGetMode() == AX_MODE_DPL2;
    const double front = surround ? std::sin(Position(channel.span) * kQuarterTurn) : 1.0;
    const double back = surround ? std::cos(Position(channel.span) * kQuarterTurn) : 0.0;
    const double shares[4] = {std::cos(pan) * front, std::sin(pan) * front, std::cos(pan) * back,
                              std::sin(pan) * back};
    const bool postFader[2] = {(channel.mode & kMIXAuxAPreFader) == 0, (channel.mode & kMIXAuxBPreFader) == 0};
    const double levels[3] = {
        Level({channel.input, channel.fader}),
        Level({channel.input, channel.aux[0], postFader[0] ? channel.fader : 0}),
        Level({channel.input, channel.aux[1], postFader[1] ? channel.fader : 0}),
    };
    AXPBMIX mix{};
    for (uint32_t b = 0; b < 3; ++b) {
        for (uint32_t c = 0; c < 4; ++c) {
            const uint16_t gain = Gain(levels[b] * shares[c]);
            mix.*kBuses[b].gain[c] = gain;
            if (gain != 0)
                mix.mixerCtrl |= kBuses[b].bit[c];
        }
    }
    AXSetVoiceMix(channel.voice, &mix);
    channel.changed = false;
}

void Forget()
{
    for (Channel& channel : s_channels)
        channel = Channel{};
}

} // namespace

void MIXInit()
{
    host_ax::MixerLock lock;
    Forget();
}

void MIXQuit()
{
    host_ax::MixerLock lock;
    Forget();
}

void MIXInitChannel(AXVPB* voice, uint32_t mode, int32_t input, int32_t auxA, int32_t auxB, int32_t pan, int32_t span,
                    int32_t fader)
{
    if (voice == nullptr)
        return;
    host_ax::MixerLock lock;
    Channel* channel = Find(voice);
    for (uint32_t i = 0; channel == nullptr && i < host_ax::kVoiceRecords; ++i)
        if (s_channels[i].voice == nullptr)
            channel = &s_channels[i];
    if (channel == nullptr)
        return;
    *channel = Channel{voice, mode, input, {auxA, auxB}, pan, span, fader, true};
    Apply(*channel);
}

void MIXReleaseChannel(AXVPB* voice)
{
    host_ax::MixerLock lock;
    if (Channel* channel = Find(voice))
        *channel = Channel{};
}

void MIXSetPan(AXVPB* voice, int32_t pan)
{
    host_ax::MixerLock lock;
    if (Channel* channel = Find(voice)) {
        channel->pan = pan;
        channel->changed = true;
    }
}

void MIXSetFader(AXVPB* voice, int32_t fader)
{
    host_ax::MixerLock lock;
    if (Channel* channel = Find(voice)) {
        channel->fader = fader;
        channel->changed = true;
    }
}

void MIXUpdateSettings()
{
    host_ax::MixerLock lock;
    for (Channel& channel : s_channels)
        if (channel.voice != nullptr && channel.changed)
            Apply(channel);
}
