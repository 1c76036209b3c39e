#include "platform/audio/AI.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "TempDir.h"
#include "platform/host/HostStop.h"

namespace {

uint32_t Load32LE(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The samples go out in blocks; the header, written when the file is let
// go, counts every frame.
TEST(AI, TheWavFileGetsItsHeaderWhenItIsLetGo)
{
    TempDir tmp;
    const std::string path = tmp / "mix.wav";
    ASSERT_TRUE(host_ai::SetOutputFile(path.c_str()));
    EXPECT_STREQ(host_ai::OutputError(), "");
    // More than one block's worth, and a part of one.
    const int16_t frames[6] = {1, -1, 300, -300, 32767, -32768};
    constexpr uint32_t kWrites = 10000;
    for (uint32_t writes = 0; writes < kWrites; ++writes)
        host_ai::Output(frames, 3);
    EXPECT_EQ(host_ai::FramesOutput(), 3u * kWrites);
    EXPECT_TRUE(host_ai::SetOutputFile(nullptr));

    const std::vector<uint8_t> file = ReadAll(path);
    ASSERT_EQ(file.size(), 44u + 12u * kWrites);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Load32LE(file, 24), kAISampleRate);
    EXPECT_EQ(Load32LE(file, 40), 12u * kWrites) << "data size";
    EXPECT_EQ(Load32LE(file, 4), 36u + 12u * kWrites) << "RIFF size";
    const size_t last = file.size() - 12;
    EXPECT_EQ(file[last + 8], 0xFF); // 32767, little-endian
    EXPECT_EQ(file[last + 9], 0x7F);
    EXPECT_EQ(file[last + 10], 0x00); // -32768
    EXPECT_EQ(file[last + 11], 0x80);

    host_ai::Output(frames, 3);
    EXPECT_EQ(ReadAll(path).size(), file.size()) << "discarded once the file is let go";
    EXPECT_FALSE(host_ai::SetOutputFile((tmp / "missing/folder/mix.wav").c_str()));
    EXPECT_STREQ(host_ai::OutputError(), "No such file or directory");
}

// A device that takes nothing: the failure is said once, on standard
// error, naming the file and why, and the run stops with its status.
TEST(AI, AWriteThatFailsIsSaidOnceAndFailsTheRun)
{
    host_stop::ClearFailure();
    ASSERT_TRUE(host_ai::SetOutputFile("/dev/full"));
    ::testing::internal::CaptureStderr();
    const int16_t silence[96 * 2] = {};
    for (int frame = 0; frame < 1000; ++frame)
        host_ai::Output(silence, 96);
    host_ai::SetOutputFile(nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "kart: --audio-out /dev/full: No space left on device\n");
    EXPECT_EQ(host_stop::ExitStatus(), host_ai::kOutputFailedStatus);
    EXPECT_TRUE(host_stop::Requested());
    EXPECT_FALSE(host_ai::IsHeard()) << "nothing more is written";
    host_stop::ClearFailure();
}

} // namespace
