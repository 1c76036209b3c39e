#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "TestPaths.h"
#include "app/KartProgram.h"
#include "platform/gx/GXFrameBuffer.h"
#include "platform/gx/GXState.h"

namespace {

// FNV-1a over 64-bit words (the last one padded with zeros), carried from
// one piece to the next: a frame's copies hash in a few milliseconds.
struct Hash {
    uint64_t value = 0xcbf29ce484222325ull;

    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t at = 0; at < size; at += 8) {
            uint64_t word = 0;
            std::memcpy(&word, bytes + at, size - at < 8 ? size - at : 8);
            value = (value ^ word) * 0x100000001b3ull;
        }
    }
    template <typename T>
    void AddValue(const T& v)
    {
        Add(&v, sizeof v);
    }
};

struct CopyHashes {
    Hash display;
    Hash texture;
    uint32_t displayCopies = 0;
    uint32_t textureCopies = 0;
};
CopyHashes s_copies;

// A display copy: its shape and the frame-buffer pixels it takes.
void SeeDisplayCopy(const host_gx::CopyRecord& copy)
{
    Hash& h = s_copies.display;
    h.AddValue(copy.source);
    h.AddValue(copy.destWidth);
    h.AddValue(copy.lines);
    h.AddValue(copy.clear);
    std::vector<host_gx::Pixel> row(copy.source.width);
    for (uint32_t y = 0; y < copy.source.height; ++y) {
        host_gx::efb::ReadRow(copy.source.left, copy.source.top + y, copy.source.width, row.data());
        h.Add(row.data(), row.size() * sizeof row[0]);
    }
    ++s_copies.displayCopies;
}

// A texture copy: its shape and the bytes it wrote.
void SeeTextureCopy(const host_gx::TexCopyRecord& copy)
{
    Hash& h = s_copies.texture;
    h.AddValue(copy.source);
    h.AddValue(copy.format);
    h.AddValue(copy.bytes);
    h.AddValue(copy.clear);
    h.Add(copy.dest, copy.bytes);
    ++s_copies.textureCopies;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// The main job of the README, with the mix written as in its audio run, on
// a fresh internal storage, run in this process. What it produces (the mix
// file, every display copy with the pixels it takes, every texture copy's
// bytes, the output lines but for the wall time and the heaps' peaks) hashes
// to the values recorded from the frame path before it was made to cost
// only what it does: a change to any of them is a change in what the game
// produces.
// Record new values only for a change that is meant to alter the results;
// the failure prints them. The texture copies were recorded again when the
// kart shadow maps and the environment map, which only the chip reads, were
// no longer drawn and copied in a run with no back end (811 copies before);
// the mix when the intro's and the title's movies came to sound in it; all
// of them when the start-up came to read the spectators' and the missions'
// sound descriptions, five steps longer, so that the 600 frames draw 3
// fewer of the race's (437 display and 541 texture copies before).
TEST(KartRun, TheMainJobProducesWhatItDidBeforeItsFramePathWasMadeCheap)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string nand = work / "nand";
    const std::string wav = work / "mix.wav";
    std::vector<std::string> arguments = {"kart",    "--disc", KART_SAMPLE_DISC, "--nand", nand,   "--frames",
                                          "600",     "--audio-out", wav,         "-tty",   "system", "-tty",
                                          "game"};
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    s_copies = {};
    host_gx::SetCopyObserver({SeeDisplayCopy, SeeTextureCopy});
    ::testing::internal::CaptureStderr();
    const int status = RunKartProgram(static_cast<int>(argv.size() - 1), argv.data());
    const std::string output = ::testing::internal::GetCapturedStderr();
    host_gx::SetCopyObserver({});
    ASSERT_EQ(status, 0) << output;

    // The wall time varies, and the heaps' peaks here count this test
    // program's own blocks too.
    const std::string lines = std::regex_replace(
        std::regex_replace(output, std::regex("in [0-9.]+ s \\([0-9.]+ times real time\\)"), "in W s"),
        std::regex("MEM([12]) [0-9.]+ of"), "MEM$1 P of");
    const std::string mix = ReadFile(wav);
    Hash outputHash;
    outputHash.Add(lines.data(), lines.size());
    Hash mixHash;
    mixHash.Add(mix.data(), mix.size());

    EXPECT_EQ(mix.size(), 44u + 4u * 320256u) << "the mix's length: 10.01 s";
    EXPECT_EQ(Hex(mixHash.value), "59e5cb6e2d8e9d10") << "the mix";
    EXPECT_EQ(s_copies.displayCopies, 434u);
    EXPECT_EQ(Hex(s_copies.display.value), "15fb44544cbe6bb7") << "the display copies";
    EXPECT_EQ(s_copies.textureCopies, 529u);
    EXPECT_EQ(Hex(s_copies.texture.value), "0cae3807c64e692c") << "the texture copies";
    EXPECT_EQ(Hex(outputHash.value), "011a00d6e7c40aed") << "the output lines:\n" << lines;
}

// Runs in one process (the benchmarks make many) start alike: a console that
// one run switched off or handed back to the system menu is running again
// in the next, which plays to its own frame limit.
TEST(KartRun, ARunAfterOneThatSwitchedOffPlaysToItsOwnLimit)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string nand = work / "nand";
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"kart", "--disc", KART_SAMPLE_DISC, "--nand", nand, "-tty", "system"});
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunKartProgram(static_cast<int>(argv.size() - 1), argv.data()), 0);
        return ::testing::internal::GetCapturedStderr();
    };
    const std::string input = work / "power.input";
    std::ofstream(input) << "30 console power\n";
    const std::string off = run({"--input", input, "--frames", "600"});
    ASSERT_NE(off.find("Console: power off"), std::string::npos) << off;
    const std::string next = run({"--frames", "60"});
    EXPECT_EQ(next.find("Console: "), std::string::npos) << next;
    std::smatch stopped;
    ASSERT_TRUE(std::regex_search(next, stopped, std::regex("Stopped: (\\d+) frames rendered"))) << next;
    EXPECT_GE(std::stoi(stopped[1]), 29) << next; // a run of its own renders 29 in 60 frames
}

} // namespace
