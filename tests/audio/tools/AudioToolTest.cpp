#include "AudioTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../platform/TempDir.h"
#include "WavFile.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// A WAV file through the encoder and back out of the game's mixer: audible,
// centred, as long as asked, and the same bytes every time.
TEST(AudioTool, AWavFileComesBackOutOfTheMixerTheSameEveryTime)
{
    TempDir tmp;
    WavData input;
    input.sampleRate = 32000;
    input.channels = 1;
    for (int i = 0; i < 16000; ++i)
        input.samples.push_back(static_cast<int16_t>(10000.0 * std::sin(i * 0.0785)));
    Write(tmp / "in.wav", WriteWavImage(input));

    ASSERT_EQ(EncodeWavFile(tmp / "in.wav", tmp / "in.dsp", false), 0);
    ASSERT_EQ(PlayDSPFile(tmp / "in.dsp", tmp / "a.wav", 1.0, false), 0);
    ASSERT_EQ(PlayDSPFile(tmp / "in.dsp", tmp / "b.wav", 1.0, false), 0);
    const std::vector<uint8_t> a = ReadAll(tmp / "a.wav");
    EXPECT_EQ(a, ReadAll(tmp / "b.wav"));

    WavData output;
    std::string error;
    ASSERT_TRUE(ParseWav(a.data(), a.size(), &output, &error)) << error;
    EXPECT_EQ(output.sampleRate, 32000u);
    EXPECT_EQ(output.channels, 2);
    ASSERT_GE(output.samples.size(), 2u * 32000);
    int peak = 0;
    for (size_t i = 0; i < 2u * 15000; i += 2) {
        EXPECT_EQ(output.samples[i], output.samples[i + 1]) << "centred";
        peak = std::max(peak, std::abs(int{output.samples[i]}));
    }
    EXPECT_NEAR(peak, 10000 * 0.7071, 300);
    EXPECT_EQ(output.samples[2 * 20000], 0) << "the half-second sample has ended";

    // Looping, it plays on.
    ASSERT_EQ(EncodeWavFile(tmp / "in.wav", tmp / "loop.dsp", true), 0);
    ASSERT_EQ(PlayDSPFile(tmp / "loop.dsp", tmp / "loop.wav", 1.0, true), 0);
    const std::vector<uint8_t> looped = ReadAll(tmp / "loop.wav");
    ASSERT_TRUE(ParseWav(looped.data(), looped.size(), &output, &error));
    int late = 0;
    for (size_t i = 2 * 24000; i < 2 * 26000; i += 2)
        late = std::max(late, std::abs(int{output.samples[i]}));
    EXPECT_GT(late, 6000);

    EXPECT_EQ(EncodeWavFile(tmp / "missing.wav", tmp / "x.dsp", false), 1);
    EXPECT_EQ(PlayDSPFile(tmp / "in.wav", tmp / "x.wav", 1.0, false), 1) << "not DSP-ADPCM data";
}

} // namespace
