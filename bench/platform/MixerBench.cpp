// The voice mixer's audio frames as a race plays them: sixteen looping
// DSP-ADPCM voices with prediction, each at its own pitch and keeping its
// running history across the loop, the way the game's channels set them up.
// BM_MixerUnheard runs them with nobody listening (the headless main job:
// the voices only move along); BM_MixerHeard with the mix handed to an
// observer. Both report audio frames mixed per wall second, and how many
// voices still run at the end (all of them: none may have stopped early).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/audio/AI.h"
#include "platform/audio/AX.h"
#include "platform/audio/DSPADPCM.h"
#include "platform/os/HostArena.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSClock.h"

namespace {

constexpr uint32_t kVoices = 16;
constexpr uint32_t kFramesPerSound = 1200; // about half a second at 32 kHz
constexpr OSTime kFrameTicks = OSMicrosecondsToTicks(3000);

// Sound `s`: frames of varied nibbles under varied coefficient pairs and
// scales, so the decoded samples move as real ones do.
std::vector<uint8_t> Sound(uint32_t s)
{
    std::vector<uint8_t> data(kFramesPerSound * kDSPFrameBytes);
    uint32_t state = 0x9E3779B9u * (s + 1);
    for (uint32_t f = 0; f < kFramesPerSound; ++f) {
        data[f * kDSPFrameBytes] = static_cast<uint8_t>((f % 4) << 4 | (6 + f % 5));
        for (uint32_t b = 1; b < kDSPFrameBytes; ++b) {
            state = state * 1664525u + 1013904223u;
            data[f * kDSPFrameBytes + b] = static_cast<uint8_t>(state >> 24);
        }
    }
    return data;
}

void Observe(const int16_t* /*samples*/, uint32_t /*frames*/) {}

void RunMixer(benchmark::State& state, bool heard)
{
    host_clock::SetMode(host_clock::Mode::Virtual);
    host_ai::SetObserver(heard ? Observe : nullptr);
    AXInit();
    std::vector<std::vector<uint8_t>> sounds;
    std::vector<AXVPB*> voices;
    for (uint32_t v = 0; v < kVoices; ++v) {
        sounds.push_back(Sound(v % 6)); // racers share sounds
        const std::vector<uint8_t>& data = sounds.back();
        AXVPB* voice = AXAcquireVoice(10, nullptr, nullptr);
        voices.push_back(voice);
        const uint32_t base = ToArenaAddress(data.data()) * 2;
        const uint32_t last = base + DSPSampleNibble(kFramesPerSound * kDSPSamplesPerFrame - 1);
        const AXPBADDR addr = {1, kDSPFormatADPCM, base + 2, last, base + 2 + 16 * (v * 37 % kFramesPerSound)};
        AXPBADPCM adpcm{};
        const int16_t pairs[4][2] = {{0, 0}, {1920, 0}, {3680, -1696}, {3136, -1536}};
        for (uint32_t p = 0; p < 4; ++p) {
            adpcm.a[p][0] = pairs[p][0];
            adpcm.a[p][1] = pairs[p][1];
        }
        adpcm.pred_scale = data[0];
        AXSetVoiceType(voice, AX_PB_TYPE_STREAM);
        AXSetVoiceAddr(voice, &addr);
        AXSetVoiceAdpcm(voice, &adpcm);
        const AXPBADPCMLOOP loop = {data[0], 0, 0};
        AXSetVoiceAdpcmLoop(voice, &loop);
        AXSetVoiceSrcRatio(voice, 0.8f + 0.05f * static_cast<float>(v));
        AXPBMIX mix{};
        mix.vL = mix.vR = 0x4000;
        AXSetVoiceMix(voice, &mix);
        AXSetVoiceState(voice, AX_PB_STATE_RUN);
    }
    constexpr uint32_t kFrames = 1000; // three seconds of audio a run
    for (auto _ : state) {
        const OSTime start = OSGetTime();
        host_clock::Advance(kFrames * kFrameTicks);
        host_alarm::FireDue(start + kFrames * kFrameTicks);
    }
    state.counters["FramesPerSecond"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kFrames), benchmark::Counter::kIsRate);
    uint32_t running = 0;
    for (const AXVPB* voice : voices)
        running += voice->pb.state == AX_PB_STATE_RUN;
    state.counters["Running"] = running;
    AXInit();
    host_ai::SetObserver(nullptr);
}

void BM_MixerUnheard(benchmark::State& state) { RunMixer(state, false); }
void BM_MixerHeard(benchmark::State& state) { RunMixer(state, true); }

} // namespace

BENCHMARK(BM_MixerUnheard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerHeard)->Unit(benchmark::kMillisecond);
