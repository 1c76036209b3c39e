/*
 * Encodes synthetic sounds to DSP ADPCM, decodes them or plays them through the AX mixer, and
 * measures how far they drift from the input. The coding is lossy, so Snr sets the bar for sound
 * quality, while exact comparisons are kept for header fields, loop history and repeated encodes.
 * For the mixer, Capture gathers the left channel in s_left; it is installed before the alarms are
 * fired and taken out afterwards. The last test covers the WAV reader and writer, from a round
 * trip to damaged images.
 */
#include "DSPEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Synth.h"
#include "WavFile.h"
#include "foundation/random/MTRandom.h"
#include "platform/audio/AI.h"
#include "platform/audio/AX.h"
#include "platform/audio/DSPADPCM.h"
#include "platform/os/HostArena.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSClock.h"
#include "TestPaths.h"

namespace {

// Signal to error, in decibels.
double Snr(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded, size_t from = 0)
{
    double signal = 0.0;
    double noise = 0.0;
    // Compares the common length, so a decode that stops short does not lower the result; the
    // round-trip test asserts equal sizes first.
    for (size_t i = from; i < original.size() && i < decoded.size(); ++i) {
        const double o = original[i];
        signal += o * o;
        noise += (o - decoded[i]) * (o - decoded[i]);
    }
    // The added 1.0 keeps the ratio finite when the decode is exact. For the single sample 1234
    // the signal is 1522756, so its 20 dB bar allows an error of up to 123: 15129 + 1 is still
    // below a hundredth of the signal.
    return 10.0 * std::log10(signal / (noise + 1.0));
}

std::vector<int16_t> Tone(size_t count)
{
    std::vector<int16_t> pcm(count);
    for (size_t i = 0; i < count; ++i)
        pcm[i] = static_cast<int16_t>(10000.0 * std::sin(static_cast<double>(i) * 0.07) +
                                      3000.0 * std::sin(static_cast<double>(i) * 0.31));
    return pcm;
}

TEST(DSPEncoder, RoundTripsStayCloseToTheirInput)
{
    MTRandom random;
    random.initRandMT(7);
    std::vector<int16_t> noise(8000);
    for (int16_t& s : noise)
        s = static_cast<int16_t>(static_cast<int32_t>(random.getRandMT_uint32_t() % 16001) - 8000);
    struct Case {
        const char* name;
        std::vector<int16_t> pcm;
        double minimumSnr;
    };
    const Case cases[] = {{"tone", Tone(10000), 30.0}, {"noise", noise, 9.0}, {"one sample", {1234}, 20.0}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = EncodeDSPADPCM(c.pcm, 22050, false);
        EXPECT_EQ(image.size() % 32, 0u) << c.name;
        const DSPADPCMHeader header = DSPLoadHeader(image.data());
        EXPECT_EQ(header.num_samples, c.pcm.size()) << c.name;
        EXPECT_EQ(header.sample_rate, 22050u);
        // The end address names the last sample itself, not the one after it. A 16-nibble frame
        // opens with two nibbles of predictor and scale, so sample 0 sits at nibble 2 and sample
        // 14 at nibble 18.
        EXPECT_EQ(header.ea, DSPSampleNibble(static_cast<uint32_t>(c.pcm.size() - 1)));
        EXPECT_EQ(header.ps, image[kDSPHeaderSize]);
        EXPECT_LE(kDSPHeaderSize + (header.num_adpcm_nibbles + 1) / 2, image.size());
        const std::vector<int16_t> decoded = DecodeDSPADPCM(image);
        ASSERT_EQ(decoded.size(), c.pcm.size()) << c.name;
        EXPECT_GT(Snr(c.pcm, decoded), c.minimumSnr) << c.name;
    }
    EXPECT_EQ(EncodeDSPADPCM(Tone(5000), 32000, false), EncodeDSPADPCM(Tone(5000), 32000, false));
}

std::vector<int16_t> s_left;
void Capture(const int16_t* samples, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i)
        s_left.push_back(samples[2 * i]);
}

TEST(DSPEncoder, ALoopingSamplePlaysOnAcrossItsLoopThroughTheMixer)
{
    // Whole periods, so the loop joins the sound to itself.
    std::vector<int16_t> pcm(3200);
    // 160 samples make a period, so 3200 hold 20 of them and sample 3200 would equal sample 0.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979 * static_cast<double>(i) / 160.0));
    const std::vector<uint8_t> encoded = EncodeDSPADPCM(pcm, 32000, true);
    std::vector<uint8_t> image = encoded; // in game memory, where the mixer reads
    const DSPADPCMHeader header = DSPLoadHeader(image.data());
    ASSERT_EQ(header.loop_flag, 1);
    EXPECT_EQ(header.sa, 2u);
    EXPECT_EQ(header.lps, image[kDSPHeaderSize]);

    host_clock::SetMode(host_clock::Mode::Virtual);
    s_left.clear();
    host_ai::SetObserver(Capture);
    AXInit();
    const OSTime start = OSGetTime();
    AXVPB* voice = AXAcquireVoice(10, nullptr, nullptr);
    // AX counts ADPCM addresses in nibbles, hence the doubling of the byte address. The header's
    // sa, ea and ca count from the first nibble after the header and are added to this base.
    const uint32_t base = (ToArenaAddress(image.data()) + kDSPHeaderSize) * 2;
    const AXPBADDR addr = {1, kDSPFormatADPCM, base + header.sa, base + header.ea, base + header.ca};
    AXPBADPCM adpcm{};
    std::memcpy(adpcm.a, header.coef, sizeof(adpcm.a));
    adpcm.pred_scale = header.ps;
    const AXPBADPCMLOOP loop = {header.lps, header.lyn1, header.lyn2};
    AXSetVoiceType(voice, AX_PB_TYPE_STREAM);
    AXSetVoiceAddr(voice, &addr);
    AXSetVoiceAdpcm(voice, &adpcm);
    AXSetVoiceAdpcmLoop(voice, &loop);
    AXPBMIX mix{};
    // 0x8000 is 1.0 in AX's fixed point; the captured samples are compared with the input
    // unscaled, so another volume would count as noise.
    mix.vL = 0x8000;
    AXSetVoiceMix(voice, &mix);
    AXSetVoiceState(voice, AX_PB_STATE_RUN);
    // 300 ms at 32000 frames a second are 9600 frames, three passes of 3200, which is just what
    // the size check below asks for.
    host_alarm::FireDue(start + OSMillisecondsToTicks(300)); // three times round
    host_ai::SetObserver(nullptr);
    EXPECT_EQ(voice->pb.state, AX_PB_STATE_RUN);
    ASSERT_GE(s_left.size(), 3u * pcm.size());
    std::vector<int16_t> third(s_left.begin() + 2 * 3200, s_left.begin() + 3 * 3200);
    EXPECT_GT(Snr(pcm, third), 25.0) << "the third time round still sounds like the input";
    AXFreeVoice(voice);
}

// The first frame of a looping sample is heard from no history and from the
// end's. A tone that starts loud and is let go to silence at its end is
// coded for both as well as a sample that does not loop: a first frame that
// predicts nothing would cost it the most at its loudest.
TEST(DSPEncoder, ALoopingSampleSoundsAsGoodAsOneThatDoesNotLoop)
{
    std::vector<int16_t> pcm(3200);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = static_cast<double>(i);
        // Full level up to sample 2879, half at 3039 and zero at 3199.
        const double release = std::fmin(1.0, (3199.0 - t) / 320.0);
        pcm[i] = static_cast<int16_t>(12000.0 * release * std::sin(2.0 * 3.14159265358979 * t / 160.0 + 1.0));
    }
    const double once = Snr(pcm, DecodeDSPADPCM(EncodeDSPADPCM(pcm, 32000, false)));
    const std::vector<uint8_t> looped = EncodeDSPADPCM(pcm, 32000, true);
    const std::vector<int16_t> played = DecodeDSPADPCM(looped, 2);
    const std::vector<int16_t> first(played.begin(), played.begin() + 3200);
    const std::vector<int16_t> second(played.begin() + 3200, played.end());
    // A drop of 3 dB means about twice the error energy, the price allowed for one first frame
    // serving both histories.
    EXPECT_GT(Snr(pcm, first), once - 3.0) << "the first time round (" << once << " dB without the loop)";
    EXPECT_GT(Snr(pcm, second), once - 3.0) << "after the loop (" << once << " dB without the loop)";
    const DSPADPCMHeader header = DSPLoadHeader(looped.data());
    EXPECT_EQ(header.lyn1, played[3199]) << "the loop's history is the end's";
    EXPECT_EQ(header.lyn2, played[3198]);
}

// The largest step between neighbouring samples of `pcm` (from `from` on).
int LargestStep(const std::vector<int16_t>& pcm, size_t from, size_t to)
{
    int largest = 0;
    // Steps are taken in int, so even -32768 to 32767 gives 65535 without overflow; a range of
    // fewer than two samples gives 0.
    for (size_t i = from + 1; i < to; ++i)
        largest = std::max(largest, std::abs(pcm[i] - pcm[i - 1]));
    return largest;
}

// The sample disc's music loops: the step from its last sample to its first
// is no larger than the steps inside it, as written and as the voice plays it.
TEST(DSPEncoder, TheSampleMusicLoopsWithoutASeam)
{
    std::ifstream file(std::string(KART_CONTENT_DIR) + "/Audio/music/vexa.recipe");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    SynthRecipe recipe;
    std::string error;
    ASSERT_TRUE(ParseRecipe(text.str(), &recipe, &error)) << error;
    ASSERT_TRUE(recipe.loop);
    const std::vector<int16_t> pcm = Synthesize(recipe);
    const size_t n = pcm.size();
    EXPECT_LE(std::abs(pcm[0] - pcm[n - 1]), LargestStep(pcm, 0, n)) << "as written";

    const std::vector<int16_t> played = DecodeDSPADPCM(EncodeDSPADPCM(pcm, recipe.rate, true), 2);
    // The inner steps are measured in the second pass, n to 2n, the one that follows the loop;
    // played[n] is its first sample.
    EXPECT_LE(std::abs(played[n] - played[n - 1]), LargestStep(played, n, 2 * n)) << "as played";
}

TEST(WavFile, ReadsWhatItWritesAndRefusesWhatItCannotRead)
{
    WavData wav;
    wav.sampleRate = 44100;
    wav.channels = 2;
    wav.samples = {1, -1, 1000, -1000, 32767, -32768};
    const std::vector<uint8_t> image = WriteWavImage(wav);
    WavData read;
    std::string error;
    ASSERT_TRUE(ParseWav(image.data(), image.size(), &read, &error)) << error;
    EXPECT_EQ(read.samples, wav.samples);
    // Each pair is averaged and rounded toward zero: 32767 and -32768 sum to -1, and half of that
    // gives 0, where a right shift would give -1.
    EXPECT_EQ(MonoSamples(read), (std::vector<int16_t>{0, 0, 0}));

    struct Case {
        const char* name;
        size_t size;
        size_t patchAt;
        uint8_t patch;
    };
    // Patching byte 0 with 'R' changes nothing, so the cut images fail by their length alone. The
    // others alter one byte each: the RIFF mark at 0, the format tag at 20, the bits per sample at
    // 34 and the channels at 22.
    const Case cases[] = {
        {"cut in the header", 30, 0, 'R'},
        {"cut in the data", image.size() - 1, 0, 'R'},
        {"not RIFF", image.size(), 0, 'X'},
        {"compressed", image.size(), 20, 2},
        {"8-bit", image.size(), 34, 8},
        {"five channels", image.size(), 22, 5},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad(image.begin(), image.begin() + static_cast<long>(c.size));
        bad[c.patchAt] = c.patch;
        EXPECT_FALSE(ParseWav(bad.data(), bad.size(), &read, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }

    // The file ends on an odd-length chunk without its padding byte; a data
    // chunk lies just past the end, where the reader must not look.
    std::vector<uint8_t> padded(image.begin(), image.begin() + 36);
    const uint8_t oddChunk[] = {'j', 'u', 'n', 'k', 1, 0, 0, 0, 0};
    padded.insert(padded.end(), std::begin(oddChunk), std::end(oddChunk));
    const size_t end = padded.size();
    // The junk chunk ends at byte 45, which is `end`; skipping its padding leads to 46, where this
    // data chunk with one sample starts. A reader that skips without checking against `end` would
    // accept it.
    const uint8_t beyond[] = {0, 'd', 'a', 't', 'a', 2, 0, 0, 0, 7, 0};
    padded.insert(padded.end(), std::begin(beyond), std::end(beyond));
    EXPECT_FALSE(ParseWav(padded.data(), end, &read, &error));
}

} // namespace
