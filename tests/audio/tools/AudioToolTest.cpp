/*
 * Checks the audio tools from end to end: a WAV image is written to a temporary directory, encoded
 * to a sample or stream file, played through the game's mixer into another WAV and parsed again.
 * The mixer output is judged by level, length and timing, since the encoding is lossy, while two
 * runs on the same input must agree byte for byte. The stream layout is checked separately,
 * against each channel encoded alone.
 */
#include "AudioTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../platform/TempDir.h"
#include "DSPEncoder.h"
#include "StreamEncoder.h"
#include "WavFile.h"
#include "foundation/ByteOrder.h"
#include "platform/audio/DSPADPCM.h"

namespace {

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a tool opens it.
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
    // 16000 samples at 32000 a second last half a second, and 0.0785 radians a sample is a tone of
    // about 400 Hz.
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
    // One second was asked for: 32000 frames of two samples each. The mono sound comes out in
    // stereo.
    ASSERT_GE(output.samples.size(), 2u * 32000);
    int peak = 0;
    // Looks at the first 15000 frames, short of the sound's end at 16000. Samples are interleaved,
    // so i is the left one and i + 1 the right.
    for (size_t i = 0; i < 2u * 15000; i += 2) {
        EXPECT_EQ(output.samples[i], output.samples[i + 1]) << "centred";
        peak = std::max(peak, std::abs(int{output.samples[i]}));
    }
    // A centred sound reaches each side at 0.7071 of its level, so 10000 becomes about 7071. The
    // margin leaves room for coding loss.
    EXPECT_NEAR(peak, 10000 * 0.7071, 300);
    EXPECT_EQ(output.samples[2 * 20000], 0) << "the half-second sample has ended";

    // Looping, it plays on.
    ASSERT_EQ(EncodeWavFile(tmp / "in.wav", tmp / "loop.dsp", true), 0);
    ASSERT_EQ(PlayDSPFile(tmp / "loop.dsp", tmp / "loop.wav", 1.0, true), 0);
    const std::vector<uint8_t> looped = ReadAll(tmp / "loop.wav");
    ASSERT_TRUE(ParseWav(looped.data(), looped.size(), &output, &error));
    int late = 0;
    // Frames 24000 to 26000 lie well past the 16000 of the sample, so anything heard here has come
    // from the loop.
    for (size_t i = 2 * 24000; i < 2 * 26000; i += 2)
        late = std::max(late, std::abs(int{output.samples[i]}));
    EXPECT_GT(late, 6000);

    EXPECT_EQ(EncodeWavFile(tmp / "missing.wav", tmp / "x.dsp", false), 1);
    EXPECT_EQ(PlayDSPFile(tmp / "in.wav", tmp / "x.wav", 1.0, false), 1) << "not DSP-ADPCM data";

    // A header no voice can play is refused before anything plays.
    const std::vector<uint8_t> encoded = ReadAll(tmp / "in.dsp");
    // Only the format field is changed, on a copy of a file that played above, so the refusal can
    // come from nothing else.
    DSPADPCMHeader header = DSPLoadHeader(encoded.data());
    header.format = 0x10;
    std::vector<uint8_t> wide = encoded;
    DSPStoreHeader(header, wide.data());
    Write(tmp / "wide.dsp", wide);
    EXPECT_EQ(PlayDSPFile(tmp / "wide.dsp", tmp / "x.wav", 1.0, false), 1) << "16-bit samples";
}

} // namespace

namespace {

TEST(StreamEncoder, ChannelsInterleaveInWholeBlocksBehindTheirHeaders)
{
    // The codec packs 14 samples into 8 bytes, so 60000 samples need about 34288 bytes a channel.
    // The checks below hold only while that is more than one block and no more than two.
    const uint32_t samples = 60000; // one whole block and a part
    std::vector<int16_t> left(samples);
    std::vector<int16_t> right(samples);
    for (uint32_t i = 0; i < samples; ++i) {
        left[i] = static_cast<int16_t>(8000.0 * std::sin(i * 0.05));
        right[i] = static_cast<int16_t>(8000.0 * std::sin(i * 0.11));
    }
    // Each channel encoded alone serves as the expected image. The two tones differ, so swapped
    // channels would not match.
    const std::vector<uint8_t> a = EncodeDSPADPCM(left, 32000, true);
    const std::vector<uint8_t> b = EncodeDSPADPCM(right, 32000, true);
    const std::vector<uint8_t> file = EncodeStream({left, right}, 32000, true);
    const auto length = static_cast<uint32_t>(a.size() - kDSPHeaderSize);
    // The stream header, one DSP header for each channel, then two channels of two blocks. The
    // second block takes its full size though it is only partly filled.
    ASSERT_EQ(file.size(), kStreamHeaderBytes + 2 * kDSPHeaderSize + 2 * 2 * kStreamBlockBytes);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "XoWS");
    // Five big-endian words follow the four-byte tag, at offsets 4, 8, 12, 16 and 20. The last is
    // the data length of one channel without the padding.
    const uint32_t fields[] = {24, 2, 1, kStreamBlockBytes, length};
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(LoadBE32(file.data() + 4 + 4 * i), fields[i]) << i;
    const uint8_t* headers = file.data() + kStreamHeaderBytes;
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + kDSPHeaderSize, headers));
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + kDSPHeaderSize, headers + kDSPHeaderSize));
    const uint8_t* blocks = headers + 2 * kDSPHeaderSize;
    // Finds block n of a channel encoded alone, counting from behind its header.
    const auto block = [&](const std::vector<uint8_t>& image, uint32_t n) {
        return image.data() + kDSPHeaderSize + n * kStreamBlockBytes;
    };
    EXPECT_EQ(std::memcmp(blocks, block(a, 0), kStreamBlockBytes), 0);
    EXPECT_EQ(std::memcmp(blocks + kStreamBlockBytes, block(b, 0), kStreamBlockBytes), 0);
    // The bytes left for the second block. The subtraction is unsigned, so the length must not be
    // below one block.
    const uint32_t rest = length - kStreamBlockBytes;
    EXPECT_EQ(std::memcmp(blocks + 2 * kStreamBlockBytes, block(a, 1), rest), 0);
    EXPECT_EQ(std::memcmp(blocks + 3 * kStreamBlockBytes, block(b, 1), rest), 0);
    // The blocks run left 0, right 0, left 1, right 1, so index 3 is the right channel's last, and
    // beyond its data it must hold zeros.
    EXPECT_TRUE(std::all_of(blocks + 3 * kStreamBlockBytes + rest, blocks + 4 * kStreamBlockBytes,
                            [](uint8_t byte) { return byte == 0; }))
        << "the last block padded out";
}

// A looping stereo stream from a WAV file through the game's streamer: sound
// throughout, across every loop, and the same bytes every time.
TEST(AudioTool, ALoopingStreamPlaysOnWithoutAGapTheSameEveryTime)
{
    TempDir tmp;
    WavData input;
    input.sampleRate = 32000;
    input.channels = 2;
    // Three seconds hold 1320 cycles of 440 Hz and 1980 of 660 Hz, both whole numbers, so the
    // tones join up at the loop. The phase of 1 radian makes the first sample about 7573 rather
    // than 0.
    const uint32_t frames = 3 * 32000;
    for (uint32_t i = 0; i < frames; ++i) {
        input.samples.push_back(static_cast<int16_t>(9000.0 * std::sin(2.0 * M_PI * 440.0 * i / 32000.0 + 1.0)));
        input.samples.push_back(static_cast<int16_t>(9000.0 * std::sin(2.0 * M_PI * 660.0 * i / 32000.0 + 1.0)));
    }
    Write(tmp / "in.wav", WriteWavImage(input));
    ASSERT_EQ(EncodeWavFile(tmp / "in.wav", tmp / "in.was", true), 0);
    // Eight seconds of a three-second stream cross the loop point twice. The last argument is
    // false, so the looping comes from the file, which was encoded with it on.
    ASSERT_EQ(PlayStreamFile(tmp / "in.was", tmp / "a.wav", 8.0, false), 0) << "it loops as it says";
    ASSERT_EQ(PlayStreamFile(tmp / "in.was", tmp / "b.wav", 8.0, false), 0);
    const std::vector<uint8_t> a = ReadAll(tmp / "a.wav");
    EXPECT_EQ(a, ReadAll(tmp / "b.wav"));

    WavData output;
    std::string error;
    ASSERT_TRUE(ParseWav(a.data(), a.size(), &output, &error)) << error;
    ASSERT_GE(output.samples.size(), 2u * 8 * 32000);
    size_t first = 0;
    // Counts in frames, looking at the left sample of each, to step over the silence before the
    // stream is heard.
    while (output.samples[2 * first] == 0)
        ++first;
    EXPECT_LT(first, 32000u / 2) << "it starts within half a second";
    // Every 10 ms from the start to the end has sound on both sides.
    for (size_t at = first; at + 320 <= output.samples.size() / 2; at += 320) {
        // A window of 320 frames holds more than four cycles of either tone, so its peak should
        // come close to the full 9000.
        int left = 0;
        int right = 0;
        for (size_t i = at; i < at + 320; ++i) {
            left = std::max(left, std::abs(int{output.samples[2 * i]}));
            right = std::max(right, std::abs(int{output.samples[2 * i + 1]}));
        }
        // A centred 9000 would give only about 6364 a side, so passing 7000 also shows that each
        // channel keeps to its own side at more than the centred level.
        ASSERT_GT(left, 7000) << "at " << at;
        ASSERT_GT(right, 7000) << "at " << at;
    }
    EXPECT_EQ(PlayStreamFile(tmp / "in.wav", tmp / "x.wav", 1.0, false), 1) << "not a stream";
}

} // namespace
