#include "platform/audio/AI.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "TempDir.h"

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

TEST(AI, TheWavFileIsWholeAfterEveryWrite)
{
    TempDir tmp;
    const std::string path = tmp / "mix.wav";
    ASSERT_TRUE(host_ai::SetOutputFile(path.c_str()));
    std::vector<uint8_t> file = ReadAll(path);
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(Load32LE(file, 24), kAISampleRate);
    EXPECT_EQ(Load32LE(file, 40), 0u);

    const int16_t frames[6] = {1, -1, 300, -300, 32767, -32768};
    for (uint32_t writes = 1; writes <= 3; ++writes) {
        host_ai::Output(frames, 3);
        file = ReadAll(path);
        ASSERT_EQ(file.size(), 44u + writes * 12);
        EXPECT_EQ(Load32LE(file, 40), writes * 12) << "data size";
        EXPECT_EQ(Load32LE(file, 4), 36 + writes * 12) << "RIFF size";
    }
    EXPECT_EQ(file[44 + 8], 0xFF); // 32767, little-endian
    EXPECT_EQ(file[44 + 9], 0x7F);
    EXPECT_EQ(host_ai::FramesOutput(), 9u);

    EXPECT_TRUE(host_ai::SetOutputFile(nullptr));
    host_ai::Output(frames, 3);
    EXPECT_EQ(ReadAll(path).size(), 44u + 36u) << "discarded once the file is let go";
    EXPECT_FALSE(host_ai::SetOutputFile((tmp / "missing/folder/mix.wav").c_str()));
}

} // namespace
