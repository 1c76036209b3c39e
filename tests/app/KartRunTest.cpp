#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../platform/TempDir.h"
#include "RunKartHere.h"
#include "SaveMessageBox.h"
#include "TestPaths.h"
#include "app/KartProgram.h"
#include "app/errors/WiiReset.h"
#include "app/input/WiiPadAssignment.h"
#include "platform/gl/HostVideo.h"
#include "platform/gx/GXFrameBuffer.h"
#include "platform/gx/GXState.h"
#include "platform/nand/NAND.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"
#include "foundation/VornHash.h"
#include "ui/scenes/SceneManager.h"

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
// fewer of the race's (437 display and 541 texture copies before); the
// output lines when a body came to keep its step's move (the racer's size,
// which a line prints, grew by 32 bytes) and again when it came to keep its
// group's time at rest (16 bytes more), and when the ring dropper's set-up
// joined the disc's (91 set-ups registered).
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
    EXPECT_EQ(Hex(outputHash.value), "147186882e717af3") << "the output lines:\n" << lines;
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

// Nor does a run take the game's options of the one before: after an
// automatic race, a run without a mode starts at the title.
TEST(KartRun, ARunTakesNoGameOptionOfTheOneBefore)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const auto [raced, race] = RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--frames", "6000",
                                        "-mode", "race", "-autotest", "1", "-num_laps", "1", "-tty", "script"});
    ASSERT_EQ(raced, 0) << race;
    ASSERT_NE(race.find("race: done\n"), std::string::npos) << race;
    const auto [status, next] =
        RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--frames", "500", "-tty", "script"});
    ASSERT_EQ(status, 0) << next;
    EXPECT_NE(next.find("menu: title\n"), std::string::npos) << next;
    EXPECT_EQ(next.find("race: hud scenes ready\n"), std::string::npos) << next;
}

// Where each of `lines` is found in `output`, one after the other; npos
// for the first that is not.
size_t FindInOrder(const std::string& output, const std::vector<std::string>& lines, std::string* missing)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        at = output.find(line, at);
        if (at == std::string::npos) {
            *missing = line;
            return at;
        }
        at += line.size();
    }
    return at;
}

// RESET mid-race (content/input/reset.input) starts the game again in this
// process: the first start's race never ends, the console comes up again,
// loads the save the first start made, shows the title, and the menus play
// a second race to its results and its save.
TEST(KartRun, ResetMidRaceStartsTheGameAgainInTheSameProcessWithItsSave)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    // The race's HUD is up before RESET (frame 2000), and gone with its race
    // when the game starts again; so are the race's player in play and the
    // shutdown's block on rumble.
    struct Seen {
        bool hud, playerInPlay, rumbleBlocked;
    };
    static Seen s_before{};
    static Seen s_after{};
    host_vi::SetRetraceObserver([](uint32_t count) {
        if (count == 1990 || count == 2010)
            (count == 1990 ? s_before : s_after) = {g_scene_manager.IsSceneCreated(::Hash("HUD")),
                                                      g_yInteresting_Main != 0, g_yRumbleBlocker != 0};
    });
    const auto [status, output] =
        RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--frames", "7100", "--input",
                 std::string(KART_CONTENT_DIR) + "/input/reset.input", "-tty", "system", "-tty", "script"});
    host_vi::SetRetraceObserver(nullptr);
    EXPECT_TRUE(s_before.hud);
    EXPECT_TRUE(s_before.playerInPlay);
    EXPECT_FALSE(s_before.rumbleBlocked);
    EXPECT_FALSE(s_after.hud);
    EXPECT_FALSE(s_after.playerInPlay);
    EXPECT_FALSE(s_after.rumbleBlocked);
    ASSERT_EQ(status, 0) << output;
    const std::string started = "Console: started again in the same process (" + std::to_string(getpid()) +
                                ") at frame 2005, the heaps holding ";
    std::string missing;
    EXPECT_NE(FindInOrder(output,
                          {"mc_autoload: created\n", "menu: title\n", "menu: start race on harbour_easy with blaze",
                           "Console: restart\n", started, "mc_autoload: loaded\n", "menu: title\n",
                           "menu: start race on harbour_easy with blaze", "race: result 8 racer 0 blaze human",
                           "mc_autosave: saved\n", "race: done\n", "menu: back to main\n", "Stopped: "},
                          &missing),
              std::string::npos)
        << missing << " in:\n" << output;
    EXPECT_LT(output.find("race: done\n"), output.size());
    EXPECT_GT(output.find("race: done\n"), output.find("Console: restart\n")) << "the first race never ended";
    EXPECT_EQ(output.find("race: done\n"), output.rfind("race: done\n"));
}

// A start leaves nothing behind in the heaps for the next: after the first
// restart (which keeps what the console takes once, its frame buffers,
// FIFO and pools), each restart from the middle of a race finds them
// holding the same.
TEST(KartRun, RestartsFromTheMiddleOfARaceLeaveTheHeapsAsTheyWere)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    std::ifstream menus(std::string(KART_CONTENT_DIR) + "/input/menu.input");
    std::string script;
    std::vector<std::pair<uint32_t, std::string>> lines;
    for (std::string line; std::getline(menus, line);) {
        if (!line.empty() && line[0] != '#')
            lines.emplace_back(std::stoul(line), line.substr(line.find(' ')));
    }
    constexpr uint32_t kReset = 2000; // the race is under way
    constexpr uint32_t kStart = 2005; // the frame a start after a reset begins at
    for (uint32_t start = 0; start < 4; ++start) {
        for (const auto& [frame, rest] : lines)
            if (frame < kReset)
                script += std::to_string(start * kStart + frame) + rest + "\n";
        script += std::to_string(start * kStart + kReset) + " console reset\n";
    }
    std::ofstream(work / "resets.input") << script;
    const auto [status, output] = RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--frames",
                                           std::to_string(4 * kStart + 100), "--input", work / "resets.input", "-tty",
                                           "system"});
    ASSERT_EQ(status, 0) << output;
    const std::regex held("the heaps holding (\\d+) bytes of MEM1 and (\\d+) of MEM2");
    std::vector<std::pair<long, long>> heaps;
    for (std::sregex_iterator it(output.begin(), output.end(), held), end; it != end; ++it)
        heaps.emplace_back(std::stol((*it)[1]), std::stol((*it)[2]));
    ASSERT_EQ(heaps.size(), 4u) << output;
    // A block or two come and go from one start to the next (64 bytes seen);
    // a start that left a script's object or a tournament behind added 600
    // bytes or more.
    for (size_t i = 2; i < heaps.size(); ++i) {
        EXPECT_LE(std::abs(heaps[i].first - heaps[1].first), 256) << "MEM1 after restart " << i + 1;
        EXPECT_LE(std::abs(heaps[i].second - heaps[1].second), 256) << "MEM2 after restart " << i + 1;
    }
}

// A host disk with no room for the first save (every write fails as a full
// disk's does): a person's run shows the storage-full box, which waits for a
// press, and the words say why; nothing is stored, and the next start on a
// disk with room makes the save.
TEST(KartRun, AFirstSaveWithNoRoomOnTheHostShowsTheStorageFullBox)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::filesystem::path pictures = work / "frames";
    host_nand::SetWriteFault([] { return ENOSPC; });
    const auto [status, output] =
        RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--frames", "401", "--video", "gl",
                 "--frame-out", pictures.string() + ":400", "-tty", "script"},
                {host_video::StartGl, host_video::Stop});
    host_nand::SetWriteFault(nullptr);
    EXPECT_EQ(status, 0) << output;
    for (const char* line : {"kart: save: not made: not enough free space on the storage\n",
                             "mc_message: Storage full: There is no room for the save: the console's storage is full. "
                             "Free some room in the console's data management to save. The game goes on without "
                             "saving.\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << " in:\n" << output;
    EXPECT_EQ(output.find("mc_autoload: "), std::string::npos) << "nothing chosen yet:\n" << output;
    ExpectSaveMessageBox(pictures / "frame_000400.png", 0);

    const auto [next, again] =
        RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--frames", "600", "-tty", "script"});
    EXPECT_EQ(next, 0);
    EXPECT_NE(again.find("mc_autoload: created\n"), std::string::npos) << again;
}

// POWER (here a signal's, as ^C) while a save is being written on a slow
// storage: the game frames on while the save holds the power off, for the
// lock's patience of wall time from the press, and then switches off; the
// storage keeps a whole save or none, never a half-written one.
TEST(KartRun, PowerDuringASlowSaveSwitchesOffWithinTheLocksPatience)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    using Clock = std::chrono::steady_clock;
    static Clock::time_point s_pressed;
    static int s_pieces = 0;
    s_pieces = 0;
    // 80 ms a block written: the first save (a created file of 1.2 MB)
    // takes about 6 s.
    host_nand::SetPieceObserver([](bool writing) {
        if (!writing)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        if (++s_pieces == 3) {
            s_pressed = Clock::now();
            host_os::PressPowerFromSignal();
        }
    });
    const auto [status, output] = RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--clock",
                                           "realtime:4", "--frames", "20000", "-tty", "system", "-tty", "script"});
    const Clock::duration took = Clock::now() - s_pressed;
    host_nand::SetPieceObserver(nullptr);
    EXPECT_EQ(status, 0) << output;
    ASSERT_GE(s_pieces, 3) << output;
    EXPECT_NE(output.find("Console: power off\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("mc_autoload: created"), std::string::npos) << "the save was still being written";
    // The save held the power off for the whole patience; POWER's five
    // seconds are measured as 5.5 for the clock's grain.
    EXPECT_GE(took, std::chrono::nanoseconds(kPowerLockPatienceNs));
    EXPECT_LT(took, std::chrono::milliseconds(5500));

    // The next start finds no half-written save: it makes one afresh.
    const auto [next, again] =
        RunHere({"--disc", KART_SAMPLE_DISC, "--nand", work / "nand", "--frames", "600", "-tty", "script"});
    EXPECT_EQ(next, 0);
    EXPECT_NE(again.find("mc_autoload: created\n"), std::string::npos) << again;
    EXPECT_EQ(again.find("corrupt"), std::string::npos) << again;
}


// The save file a run left on the storage `nand`; empty when none.
std::string SaveFileIn(const std::string& nand)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(nand))
        if (entry.path().filename() == "savedata.bin")
            return ReadFile(entry.path());
    return "";
}

// POWER (a signal's) while the game writes over a save on a storage that
// takes 300 ms a block: the game switches off within 5 s of the press,
// measured here as 5.5 s for the clock's grain, and the old save stays
// whole, byte for byte.
TEST(KartRun, PowerDuringASaveOnASlowStorageEndsTheRunInTimeAndKeepsTheOldSave)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string nand = work / "nand";
    const auto [made, first] = RunHere({"--disc", KART_SAMPLE_DISC, "--nand", nand, "--frames", "600", "-tty", "script"});
    ASSERT_EQ(made, 0) << first;
    const std::string old = SaveFileIn(nand);
    ASSERT_FALSE(old.empty()) << first;

    using Clock = std::chrono::steady_clock;
    static Clock::time_point s_pressed;
    static int s_pieces = 0;
    s_pieces = 0;
    host_nand::SetPieceObserver([](bool writing) {
        if (!writing)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (++s_pieces == 3) {
            s_pressed = Clock::now();
            host_os::PressPowerFromSignal();
        }
    });
    // The race's auto-save writes over the save the first run made.
    const auto [status, output] = RunHere({"--disc", KART_SAMPLE_DISC, "--nand", nand, "--frames", "20000", "-mode",
                                           "race", "-autotest", "1", "-num_laps", "1", "-tty", "system", "-tty",
                                           "script"});
    const Clock::duration took = Clock::now() - s_pressed;
    host_nand::SetPieceObserver(nullptr);
    EXPECT_EQ(status, 0) << output;
    ASSERT_GE(s_pieces, 3) << output;
    EXPECT_NE(output.find("Console: power off\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("mc_autosave: saved"), std::string::npos) << "the save was still being written";
    EXPECT_LT(took, std::chrono::milliseconds(5500))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n" << output;
    EXPECT_TRUE(SaveFileIn(nand) == old) << "the old save was not kept whole";
}
} // namespace
