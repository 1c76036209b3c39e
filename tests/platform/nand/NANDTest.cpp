#include "platform/nand/NAND.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostPoll.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"

namespace {

int32_t s_result = 0;
int s_completions = 0;

void Record(int32_t result, NANDCommandBlock*)
{
    s_result = result;
    ++s_completions;
}

class NANDTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tmp.Write("disc/disc.id", "Q7KE52");
        ASSERT_EQ(host_dvd::SetRoot((m_tmp / "disc").c_str()), host_dvd::RootStatus::Ok);
        DVDInit();
        std::filesystem::create_directories(m_tmp / "nand");
        ASSERT_TRUE(host_nand::SetRoot((m_tmp / "nand").c_str()));
        host_nand::SetQuota(host_nand::kNoQuota);
        ASSERT_EQ(NANDInit(), kNANDResultOk);
        VIInit();
    }
    void TearDown() override { host_nand::SetQuota(host_nand::kNoQuota); }

    // Issues one command and checks that it completes in the next poll and not before.
    template <typename Issue>
    int32_t Async(Issue issue)
    {
        s_completions = 0;
        NANDCommandBlock block{};
        const int32_t accepted = issue(&block);
        if (accepted != kNANDResultOk)
            return accepted;
        EXPECT_EQ(s_completions, 0);
        VIWaitForRetrace();
        EXPECT_EQ(s_completions, 1);
        return s_result;
    }

    int32_t Create(const char* path)
    {
        return Async([&](NANDCommandBlock* b) { return NANDCreateAsync(path, 0x3f, 0, Record, b); });
    }

    // The whole write chain of the save system: open, write, close.
    int32_t WriteFile(const char* path, const std::string& content)
    {
        NANDFileInfo info;
        int32_t r = Async([&](NANDCommandBlock* b) { return NANDOpenAsync(path, &info, kNANDAccessWrite, Record, b); });
        if (r != kNANDResultOk)
            return r;
        r = Async([&](NANDCommandBlock* b) {
            return NANDWriteAsync(&info, content.data(), static_cast<uint32_t>(content.size()), Record, b);
        });
        const int32_t closed = Async([&](NANDCommandBlock* b) { return NANDCloseAsync(&info, Record, b); });
        return r < 0 ? r : closed;
    }

    std::string ReadFile(const char* path)
    {
        NANDFileInfo info;
        if (NANDOpen(path, &info, kNANDAccessRead) != kNANDResultOk)
            return "<missing>";
        uint32_t length = 0;
        NANDGetLength(&info, &length);
        std::string content(length, '\0');
        const int32_t got = Async([&](NANDCommandBlock* b) { return NANDReadAsync(&info, content.data(), length, Record, b); });
        EXPECT_EQ(got, static_cast<int32_t>(length));
        NANDClose(&info);
        return content;
    }

    std::string HomeHostPath(const std::string& name) { return m_tmp / ("nand/title/00010000/51374b45/data/" + name); }

    TempDir m_tmp;
};

TEST_F(NANDTest, TheHomeDirectoryIsNamedAfterTheGameCode)
{
    char home[kNANDMaxPath];
    ASSERT_EQ(NANDGetHomeDir(home), kNANDResultOk);
    EXPECT_STREQ(home, "/title/00010000/51374b45/data"); // "Q7KE"
    EXPECT_TRUE(std::filesystem::is_directory(m_tmp / "nand/title/00010000/51374b45/data"));
}

TEST_F(NANDTest, CreateWriteAndReadBackThroughQueuedCommands)
{
    EXPECT_EQ(Create("savedata.bin"), kNANDResultOk);
    EXPECT_EQ(Create("savedata.bin"), kNANDResultExists);
    EXPECT_EQ(WriteFile("savedata.bin", "first save"), kNANDResultOk);
    EXPECT_EQ(ReadFile("/title/00010000/51374b45/data/savedata.bin"), "first save");
    EXPECT_EQ(m_tmp.Read("nand/title/00010000/51374b45/data/savedata.bin"), "first save");
    // Owner-only: the save holds the console's online private key.
    struct stat st {};
    ASSERT_EQ(stat(HomeHostPath("savedata.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(stat(HomeHostPath("").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    // Writing overwrites from the start and keeps what lies beyond.
    EXPECT_EQ(WriteFile("savedata.bin", "FIRST"), kNANDResultOk);
    EXPECT_EQ(ReadFile("savedata.bin"), "FIRST save");

    EXPECT_EQ(Async([](NANDCommandBlock* b) { return NANDDeleteAsync("savedata.bin", Record, b); }), kNANDResultOk);
    EXPECT_EQ(Async([](NANDCommandBlock* b) { return NANDDeleteAsync("savedata.bin", Record, b); }), kNANDResultNoExists);
    NANDFileInfo info;
    EXPECT_EQ(NANDOpen("savedata.bin", &info, kNANDAccessRead), kNANDResultNoExists);
    EXPECT_EQ(WriteFile("savedata.bin", "x"), kNANDResultNoExists); // opening for writing does not create
}

TEST_F(NANDTest, AWriteCutOffBeforeTheRenameLeavesTheOldFileWhole)
{
    ASSERT_EQ(Create("savedata.bin"), kNANDResultOk);
    ASSERT_EQ(WriteFile("savedata.bin", "old save"), kNANDResultOk);

    NANDFileInfo info;
    ASSERT_EQ(NANDOpen("savedata.bin", &info, kNANDAccessWrite), kNANDResultOk);
    const std::string next = "a newer, longer save";
    ASSERT_EQ(Async([&](NANDCommandBlock* b) { return NANDWriteAsync(&info, next.data(), 20, Record, b); }), 20);
    NANDFileInfo second;
    EXPECT_EQ(NANDOpen("savedata.bin", &second, kNANDAccessWrite), kNANDResultBusy); // one writer at a time

    // The program dies here: its descriptors go, the close never happens.
    close(info.fd);
    close(info.dirFd);
    EXPECT_EQ(m_tmp.Read("nand/title/00010000/51374b45/data/savedata.bin"), "old save");

    // The next start clears the unfinished copy; the old save is intact and writable.
    ASSERT_EQ(NANDInit(), kNANDResultOk);
    EXPECT_FALSE(std::filesystem::exists(HomeHostPath("savedata.bin#new")));
    EXPECT_EQ(ReadFile("savedata.bin"), "old save");
    EXPECT_EQ(WriteFile("savedata.bin", "recovered"), kNANDResultOk);
    EXPECT_EQ(ReadFile("savedata.bin"), "recovered");
}

// A save that writes what the file already holds leaves the file as it is:
// no new copy takes its place (the inode stays) and nothing waits for the
// disk. One byte that differs makes it a real save again.
TEST_F(NANDTest, SavingWhatTheFileHoldsLeavesTheFileInPlace)
{
    ASSERT_EQ(Create("savedata.bin"), kNANDResultOk);
    ASSERT_EQ(WriteFile("savedata.bin", "first save"), kNANDResultOk);
    const auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(stat(HomeHostPath("savedata.bin").c_str(), &st), 0);
        return st.st_ino;
    };
    const ino_t saved = inode();
    for (const char* same : {"first save", "first", ""}) {
        EXPECT_EQ(WriteFile("savedata.bin", same), kNANDResultOk) << same;
        EXPECT_EQ(inode(), saved) << same;
        EXPECT_FALSE(std::filesystem::exists(HomeHostPath("savedata.bin#new"))) << same;
        EXPECT_EQ(ReadFile("savedata.bin"), "first save") << same;
    }
    EXPECT_EQ(WriteFile("savedata.bin", "first savE"), kNANDResultOk);
    EXPECT_NE(inode(), saved);
    EXPECT_EQ(ReadFile("savedata.bin"), "first savE");
    EXPECT_FALSE(std::filesystem::exists(HomeHostPath("savedata.bin#new")));

    // A created file appears at its first close even with nothing written.
    ASSERT_EQ(Create("empty.bin"), kNANDResultOk);
    EXPECT_EQ(WriteFile("empty.bin", ""), kNANDResultOk);
    EXPECT_TRUE(std::filesystem::exists(HomeHostPath("empty.bin")));
}

// A crash during the very first save: the created file is its copy alone
// until the writer closes it, so the next start finds no file (the save is
// made afresh) rather than an empty one (which reads as a corrupt save).
TEST_F(NANDTest, ACrashBeforeTheFirstCloseLeavesNoFile)
{
    ASSERT_EQ(Create("savedata.bin"), kNANDResultOk);
    EXPECT_EQ(Create("savedata.bin"), kNANDResultExists);
    EXPECT_EQ(ReadFile("savedata.bin"), ""); // created: there, and empty
    EXPECT_FALSE(std::filesystem::exists(HomeHostPath("savedata.bin")));

    NANDFileInfo info;
    ASSERT_EQ(NANDOpen("savedata.bin", &info, kNANDAccessWrite), kNANDResultOk);
    NANDFileInfo second;
    EXPECT_EQ(NANDOpen("savedata.bin", &second, kNANDAccessWrite), kNANDResultBusy);
    ASSERT_EQ(Async([&](NANDCommandBlock* b) { return NANDWriteAsync(&info, "half", 4, Record, b); }), 4);
    close(info.fd); // the program dies before the close
    close(info.dirFd);
    EXPECT_FALSE(std::filesystem::exists(HomeHostPath("savedata.bin")));

    ASSERT_EQ(NANDInit(), kNANDResultOk);
    EXPECT_FALSE(std::filesystem::exists(HomeHostPath("savedata.bin#new")));
    EXPECT_EQ(ReadFile("savedata.bin"), "<missing>");
    // Made again, it appears whole at the first close; a created file not
    // yet written can be deleted.
    ASSERT_EQ(Create("savedata.bin"), kNANDResultOk);
    EXPECT_EQ(WriteFile("savedata.bin", "first save"), kNANDResultOk);
    EXPECT_EQ(ReadFile("savedata.bin"), "first save");
    ASSERT_EQ(Create("banner.bin"), kNANDResultOk);
    EXPECT_EQ(Async([](NANDCommandBlock* b) { return NANDDeleteAsync("banner.bin", Record, b); }), kNANDResultOk);
    EXPECT_FALSE(std::filesystem::exists(HomeHostPath("banner.bin#new")));
}

// Start-up removes only the storage's own leftover copies: files of the
// same suffix that the storage could never have made stay where they are.
TEST_F(NANDTest, StartUpRemovesOnlyTheStoragesOwnLeftoverCopies)
{
    struct Case {
        std::string path; // under the storage's host directory
        bool removed;
    };
    const Case cases[] = {
        {"title/00010000/51374b45/data/savedata.bin#new", true},
        {"title/00010000/other/x#new", true},
        {"notes#new", false},                                      // outside the title tree
        {"backup/title/savedata.bin#new", false},                  // a user folder
        {"title/00010000/51374b45/data/much_too_long_name#new", false}, // no valid name
        {"title/00010000/51374b45/data/a#b#new", false},
        {"title/my files/x#new", false},                           // a folder the storage cannot name
    };
    for (const Case& c : cases)
        m_tmp.Write("nand/" + c.path, "kept?");
    ASSERT_EQ(NANDInit(), kNANDResultOk);
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(m_tmp / ("nand/" + c.path)), !c.removed) << c.path;
}

// A write the host cuts short part-way (here at a file-size limit) must not
// replace the old file: the close discards the copy and reports the write's
// failure.
TEST_F(NANDTest, AWriteThatFailsPartWayLeavesTheOldFileAndTheCloseSaysSo)
{
    ASSERT_EQ(Create("savedata.bin"), kNANDResultOk);
    ASSERT_EQ(WriteFile("savedata.bin", "old save"), kNANDResultOk);

    NANDFileInfo info;
    ASSERT_EQ(Async([&](NANDCommandBlock* b) { return NANDOpenAsync("savedata.bin", &info, kNANDAccessWrite, Record, b); }),
              kNANDResultOk);
    const std::string next(1000, 'n');
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int32_t written =
        Async([&](NANDCommandBlock* b) { return NANDWriteAsync(&info, next.data(), 1000, Record, b); });
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(written, kNANDResultFatal);

    EXPECT_EQ(Async([&](NANDCommandBlock* b) { return NANDCloseAsync(&info, Record, b); }), kNANDResultFatal);
    EXPECT_EQ(ReadFile("savedata.bin"), "old save");
    EXPECT_FALSE(std::filesystem::exists(HomeHostPath("savedata.bin#new")));
    EXPECT_EQ(WriteFile("savedata.bin", "next save"), kNANDResultOk); // the next writer is not held up
    EXPECT_EQ(ReadFile("savedata.bin"), "next save");
}

// No room on the host (its disk full, or the user's quota spent) is the
// storage full, which a person can mend: whether the writer's copy or the
// write itself meets it, the old file stays whole.
TEST_F(NANDTest, AHostWriteWithNoRoomAnswersFullAndLeavesTheOldFile)
{
    ASSERT_EQ(Create("savedata.bin"), kNANDResultOk);
    ASSERT_EQ(WriteFile("savedata.bin", "old save"), kNANDResultOk);
    static int s_writesLeft = 0;
    static int s_error = 0;
    host_nand::SetWriteFault([] { return s_writesLeft-- > 0 ? 0 : s_error; });
    for (const int error : {ENOSPC, EDQUOT}) {
        // None left: the copy of the old file, made as the writer opens, meets
        // it; one left: the copy goes in, and the write meets it.
        for (const int left : {0, 1}) {
            SCOPED_TRACE(std::to_string(error) + " after " + std::to_string(left) + " writes");
            s_error = error;
            s_writesLeft = left;
            EXPECT_EQ(WriteFile("savedata.bin", std::string(3 * kNANDBlockSize, 'n')), kNANDResultMaxBlocks);
            EXPECT_EQ(ReadFile("savedata.bin"), "old save");
            EXPECT_FALSE(std::filesystem::exists(HomeHostPath("savedata.bin#new")));
        }
    }
    host_nand::SetWriteFault(nullptr);
    EXPECT_EQ(WriteFile("savedata.bin", "next save"), kNANDResultOk);
    EXPECT_EQ(ReadFile("savedata.bin"), "next save");
}

TEST_F(NANDTest, PathsCannotLeaveTheStorage)
{
    m_tmp.Write("secret.txt", "outside the storage");
    ASSERT_EQ(symlink((m_tmp / "secret.txt").c_str(), HomeHostPath("link.bin").c_str()), 0);
    ASSERT_EQ(symlink(m_tmp.Path().c_str(), HomeHostPath("linkdir").c_str()), 0);
    ASSERT_EQ(Create("banner.bin"), kNANDResultOk);

    struct Case {
        std::string path;
        int32_t result;
    };
    const Case cases[] = {
        {"banner.bin", kNANDResultOk},
        {"../../../../secret.txt", kNANDResultInvalid},
        {"/title/../secret.txt", kNANDResultInvalid},
        {"./banner.bin", kNANDResultInvalid},
        {m_tmp / "secret.txt", kNANDResultInvalid},  // names longer than 12
        {"/etc/passwd", kNANDResultNoExists},         // a storage path, not the host's
        {"link.bin", kNANDResultAccess},              // a link pointing out
        {"linkdir/secret.txt", kNANDResultAccess},
        {"a\\b", kNANDResultInvalid},
        {"banner.bin#new", kNANDResultInvalid},       // reserved for copies being written
        {"thirteenchars", kNANDResultInvalid},
        {"banner.bin/", kNANDResultInvalid},
        {"", kNANDResultInvalid},
        {"/", kNANDResultInvalid},
        {"/" + std::string(20, 'a') + "/" + std::string(20, 'b') + "/" + std::string(22, 'c'), kNANDResultInvalid},
    };
    for (const Case& c : cases) {
        NANDFileInfo info;
        const int32_t result = NANDOpen(c.path.c_str(), &info, kNANDAccessRead);
        EXPECT_EQ(result, c.result) << c.path;
        if (result == kNANDResultOk)
            NANDClose(&info);
        EXPECT_NE(Create(c.path.c_str()), kNANDResultOk) << c.path;
    }
    EXPECT_EQ(Async([](NANDCommandBlock* b) { return NANDDeleteAsync("link.bin/x", Record, b); }), kNANDResultAccess);
    EXPECT_EQ(m_tmp.Read("secret.txt"), "outside the storage");
}

TEST_F(NANDTest, AccessModesAreEnforced)
{
    ASSERT_EQ(Create("banner.bin"), kNANDResultOk);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen("banner.bin", &info, kNANDAccessRead), kNANDResultOk);
    EXPECT_EQ(Async([&](NANDCommandBlock* b) { return NANDWriteAsync(&info, "x", 1, Record, b); }), kNANDResultAccess);
    EXPECT_EQ(NANDClose(&info), kNANDResultOk);
    EXPECT_EQ(NANDClose(&info), kNANDResultInvalid);
    EXPECT_EQ(NANDOpen("banner.bin", &info, 0), kNANDResultInvalid);
}

TEST_F(NANDTest, TheQuotaLimitsChecksCreatesAndWrites)
{
    ASSERT_EQ(Create("savedata.bin"), kNANDResultOk);
    ASSERT_EQ(WriteFile("savedata.bin", std::string(kNANDBlockSize + 1, 's')), kNANDResultOk); // 2 blocks
    host_nand::SetQuota({4, 2});

    struct Case {
        uint32_t blocks;
        uint32_t files;
        uint32_t answer;
    };
    for (const Case& c : {Case{2, 1, 0}, Case{3, 1, kNANDCheckUserBlocks}, Case{2, 2, kNANDCheckUserFiles},
                          Case{3, 2, kNANDCheckUserBlocks | kNANDCheckUserFiles}}) {
        uint32_t answer = 99;
        ASSERT_EQ(NANDCheck(c.blocks, c.files, &answer), kNANDResultOk);
        EXPECT_EQ(answer, c.answer) << c.blocks << " blocks, " << c.files << " files";
    }

    ASSERT_EQ(Create("banner.bin"), kNANDResultOk);
    EXPECT_EQ(Create("third.bin"), kNANDResultMaxFiles);
    // Growing the save to 5 blocks passes the limit; the refused write changes nothing.
    EXPECT_EQ(WriteFile("savedata.bin", std::string(4 * kNANDBlockSize + 1, 'n')), kNANDResultMaxBlocks);
    EXPECT_EQ(ReadFile("savedata.bin"), std::string(kNANDBlockSize + 1, 's'));
    // Rewriting it within the limit is fine: its old blocks do not count twice.
    EXPECT_EQ(WriteFile("savedata.bin", std::string(4 * kNANDBlockSize, 'n')), kNANDResultOk);
}

} // namespace

namespace {

int s_pieces = 0;
void CountPiece(bool) { ++s_pieces; }
void SlowPiece(bool)
{
    ++s_pieces;
    usleep(2000);
}

} // namespace

// On the real-time clock a slow storage never holds a frame for long: each
// poll works on a write for its budget, a piece at a time, and the write's
// callback comes with the poll that ends it, the file whole.
TEST_F(NANDTest, ARealTimeWriteGoesAPieceAtATimeWithinEachPollsBudget)
{
    ASSERT_EQ(Create("savedata.bin"), kNANDResultOk);
    EXPECT_EQ(WriteFile("savedata.bin", "old"), kNANDResultOk);
    std::string content(40 * kNANDBlockSize, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    NANDFileInfo info;
    ASSERT_EQ(Async([&](NANDCommandBlock* b) { return NANDOpenAsync("savedata.bin", &info, kNANDAccessWrite, Record, b); }),
              kNANDResultOk);

    host_clock::SetMode(host_clock::Mode::RealTime);
    host_nand::SetPieceObserver(SlowPiece);
    s_completions = 0;
    NANDCommandBlock block{};
    ASSERT_EQ(NANDWriteAsync(&info, content.data(), static_cast<uint32_t>(content.size()), Record, &block),
              kNANDResultOk);
    int polls = 0;
    int mostPieces = 0;
    for (; s_completions == 0 && polls < 1000; ++polls) {
        s_pieces = 0;
        host_poll::RunAll();
        mostPieces = std::max(mostPieces, s_pieces);
    }
    host_nand::SetPieceObserver(nullptr);
    host_clock::SetMode(host_clock::Mode::Virtual);
    EXPECT_EQ(s_result, static_cast<int32_t>(content.size()));
    // 2 ms a piece, 4 ms a poll: no more than three pieces in one.
    EXPECT_GE(polls, 14);
    EXPECT_LE(mostPieces, 3);
    EXPECT_EQ(m_tmp.Read("nand/title/00010000/51374b45/data/savedata.bin"), "old") << "the copy replaces it at the close";
    EXPECT_EQ(Async([&](NANDCommandBlock* b) { return NANDCloseAsync(&info, Record, b); }), kNANDResultOk);
    EXPECT_EQ(m_tmp.Read("nand/title/00010000/51374b45/data/savedata.bin"), content);
}

// On the virtual clock a run repeats exactly: the storage does all its work
// in the poll after the command, until POWER is pressed; from then on it
// goes a piece at a time too, so the game frames on while a save holds the
// power off.
TEST_F(NANDTest, AVirtualClocksPollDoesItAllUntilPowerIsPressed)
{
    ASSERT_EQ(Create("savedata.bin"), kNANDResultOk);
    for (const bool power : {false, true}) {
        const std::string content(20 * kNANDBlockSize, power ? 'p' : 'x');
        if (power)
            host_os::PressPowerFromSignal();
        NANDFileInfo info;
        ASSERT_EQ(Async([&](NANDCommandBlock* b) { return NANDOpenAsync("savedata.bin", &info, kNANDAccessWrite, Record, b); }),
                  kNANDResultOk);
        host_nand::SetPieceObserver(power ? SlowPiece : CountPiece);
        s_completions = 0;
        s_pieces = 0;
        NANDCommandBlock block{};
        ASSERT_EQ(NANDWriteAsync(&info, content.data(), static_cast<uint32_t>(content.size()), Record, &block),
                  kNANDResultOk);
        VIWaitForRetrace();
        host_nand::SetPieceObserver(nullptr);
        EXPECT_EQ(s_completions, power ? 0 : 1) << power;
        if (power) {
            EXPECT_LE(s_pieces, 3); // 2 ms a piece, 4 ms a poll
        } else {
            EXPECT_EQ(s_pieces, 20); // a created file is written whole
        }
        while (s_completions == 0)
            VIWaitForRetrace();
        EXPECT_EQ(s_result, static_cast<int32_t>(content.size()));
        EXPECT_EQ(Async([&](NANDCommandBlock* b) { return NANDCloseAsync(&info, Record, b); }), kNANDResultOk);
    }
    host_os::Reset();
}

// POWER pressed while a poll works (here by the storage's own wait, as a
// signal may come at any moment) ends that poll after the piece in flight;
// the console going down then drops the write, does no more work, and the
// old file stays whole until the next start.
void PressPowerAtTheSecondPiece(bool)
{
    if (++s_pieces == 2)
        host_os::PressPowerFromSignal();
    usleep(2000);
}

TEST_F(NANDTest, PowerInTheMiddleOfAPollEndsItAndGoingDownKeepsTheOldFile)
{
    ASSERT_EQ(Create("savedata.bin"), kNANDResultOk);
    EXPECT_EQ(WriteFile("savedata.bin", "old"), kNANDResultOk);
    NANDFileInfo info;
    ASSERT_EQ(Async([&](NANDCommandBlock* b) { return NANDOpenAsync("savedata.bin", &info, kNANDAccessWrite, Record, b); }),
              kNANDResultOk);
    const std::string content(20 * kNANDBlockSize, 'n');
    host_nand::SetPieceObserver(PressPowerAtTheSecondPiece);
    s_pieces = 0;
    s_completions = 0;
    NANDCommandBlock block{};
    ASSERT_EQ(NANDWriteAsync(&info, content.data(), static_cast<uint32_t>(content.size()), Record, &block),
              kNANDResultOk);
    VIWaitForRetrace();
    EXPECT_LE(s_pieces, 4); // the press, then 2 ms a piece and 4 ms a poll
    EXPECT_EQ(s_completions, 0);
    host_nand::GoDown();
    const int pieces = s_pieces;
    for (int i = 0; i < 3; ++i)
        VIWaitForRetrace();
    host_nand::SetPieceObserver(nullptr);
    host_os::Reset();
    EXPECT_EQ(s_pieces, pieces) << "no work once the console goes down";
    EXPECT_EQ(s_completions, 0);
    EXPECT_EQ(block.command, 0);
    EXPECT_EQ(info.fd, -1);
    EXPECT_EQ(m_tmp.Read("nand/title/00010000/51374b45/data/savedata.bin"), "old");
    // The next start works again.
    ASSERT_EQ(NANDInit(), kNANDResultOk);
    EXPECT_EQ(WriteFile("savedata.bin", "new"), kNANDResultOk);
    EXPECT_EQ(m_tmp.Read("nand/title/00010000/51374b45/data/savedata.bin"), "new");
}

// A console that starts again drops what the storage had not finished: a
// writer's copy never replaces its file, and the next start removes it.
TEST_F(NANDTest, StartingAgainDropsAWriteUnderWayAndKeepsTheOldFile)
{
    ASSERT_EQ(Create("savedata.bin"), kNANDResultOk);
    EXPECT_EQ(WriteFile("savedata.bin", "old"), kNANDResultOk);
    host_os::PressPowerFromSignal(); // a piece at a time
    host_nand::SetPieceObserver(SlowPiece);
    NANDFileInfo info;
    NANDCommandBlock open{};
    NANDCommandBlock write{};
    NANDCommandBlock closing{};
    const std::string content(20 * kNANDBlockSize, 'n');
    ASSERT_EQ(NANDOpenAsync("savedata.bin", &info, kNANDAccessWrite, Record, &open), kNANDResultOk);
    VIWaitForRetrace();
    ASSERT_EQ(NANDWriteAsync(&info, content.data(), static_cast<uint32_t>(content.size()), Record, &write),
              kNANDResultOk);
    VIWaitForRetrace();
    ASSERT_EQ(NANDCloseAsync(&info, Record, &closing), kNANDResultOk);
    host_nand::SetPieceObserver(nullptr);
    host_os::Reset();
    ASSERT_EQ(NANDInit(), kNANDResultOk);
    EXPECT_EQ(write.command, 0);
    EXPECT_EQ(closing.command, 0);
    EXPECT_EQ(info.fd, -1);
    s_completions = 0;
    for (int i = 0; i < 3; ++i)
        VIWaitForRetrace();
    EXPECT_EQ(s_completions, 0);
    EXPECT_EQ(m_tmp.Read("nand/title/00010000/51374b45/data/savedata.bin"), "old");
    EXPECT_FALSE(std::filesystem::exists(HomeHostPath("savedata.bin#new")));
}
