/*
 * Tests the disc calls on a directory tree that serves as the disc and is built afresh for each
 * test. The fixture chooses the tree with host_dvd::SetRoot and then runs DVDInit; after that,
 * paths become entry numbers, entry numbers become open files, and reads are queued on those.
 * Queued commands finish on a poll, which the tests drive through VIWaitForRetrace, so they can
 * look at a command before and after it completes. The drive status and the logs the callbacks
 * write to outlive a single test, so they are reset around their use.
 */
#include "platform/dvd/DVD.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "platform/host/HostStop.h"
#include "platform/vi/VI.h"

namespace {

const std::string kSetupText = "setup objects, thirty-three bytes"; // 33 bytes: one unit and one byte

// A disc with mixed-case names, an identity file, links pointing in, out and
// back up, and a secret file next to (not inside) the disc.
class DVDTest : public ::testing::Test {
protected:
    // The tree has to be complete before SetRoot, which checks the identity file, and before
    // DVDInit, which makes the table that lookups use.
    void SetUp() override
    {
        m_tmp.Write("outside/secret.txt", "not on the disc");
        m_tmp.Write("disc/disc.id", "Q7KE52\n");
        m_tmp.Write("disc/Resource/Scripts/SetupObjects.sbn", kSetupText);
        m_tmp.Write("disc/Resource/Data/tune.dat", "tuning");
        m_tmp.Write("disc/opening.bnr", std::string(40, 'b'));
        std::filesystem::create_directories(m_tmp / "disc/Empty");
        // A relative link target is resolved from the link's own directory, so two steps up from
        // disc/Resource reach the temporary root, and the link ends at outside/secret.txt.
        ASSERT_EQ(symlink("../../outside/secret.txt", (m_tmp / "disc/Resource/escape").c_str()), 0);
        ASSERT_EQ(symlink((m_tmp / "outside").c_str(), (m_tmp / "disc/outdir").c_str()), 0);
        ASSERT_EQ(symlink("Scripts/SetupObjects.sbn", (m_tmp / "disc/Resource/inside").c_str()), 0);
        ASSERT_EQ(symlink("..", (m_tmp / "disc/Resource/loop").c_str()), 0);
        ASSERT_EQ(host_dvd::SetRoot((m_tmp / "disc").c_str()), host_dvd::RootStatus::Ok);
        DVDInit();
        VIInit();
    }
    // The drive status outlives the fixture. Resetting it here also covers a test that an ASSERT
    // ended while a problem was set, which would otherwise hold the next test's reads.
    void TearDown() override { host_dvd::SetDriveStatus(kDVDStateReady); }

    int32_t Entry(const std::string& path) { return DVDConvertPathToEntrynum(path.c_str()); }

    TempDir m_tmp;
};

TEST_F(DVDTest, LookUpIgnoresCaseAcceptsEitherSlashAndStaysOnTheDisc)
{
    const int32_t setup = Entry("Resource/Scripts/SetupObjects.sbn");
    // Being above 0 rules out both a failed lookup, -1, and the root directory, 0.
    ASSERT_GT(setup, 0);
    struct Case {
        std::string path;
        bool found;
    };
    const Case cases[] = {
        {"/RESOURCE/SCRIPTS/SETUPOBJECTS.SBN", true},
        {"\\resource\\scripts\\setupobjects.sbn", true},
        {"./RESOURCE/SCRIPTS/SETUPOBJECTS.SBN", true}, // the loader's "." root
        {"Resource//Data/../Scripts/./SetupObjects.sbn", true},
        {"Resource/inside", true}, // a link to a file on the disc
        {"Resource/Scripts/Missing.sbn", false},
        {"Resource/Scripts/SetupObjects.sbn/more", false},
        {"../outside/secret.txt", false},
        {"/../outside/secret.txt", false},
        {"Resource/../../outside/secret.txt", false},
        {m_tmp / "outside/secret.txt", false}, // a host path is not a disc path
        {m_tmp / "disc/opening.bnr", false},
        {"Resource/escape", false},     // a link pointing out
        {"outdir/secret.txt", false},   // a directory link pointing out
        {"Resource/loop/opening.bnr", false}, // a link back up would loop
        {"disc.id", false},             // the identity is not a disc file
    };
    for (const Case& c : cases) {
        const int32_t entry = Entry(c.path);
        if (!c.found) {
            EXPECT_EQ(entry, -1) << c.path;
            continue;
        }
        EXPECT_NE(entry, -1) << c.path;
        DVDFileInfo info;
        ASSERT_TRUE(DVDFastOpen(entry, &info)) << c.path;
        EXPECT_EQ(info.length, kSetupText.size());
        DVDClose(&info);
    }
    EXPECT_EQ(Entry("/RESOURCE/SCRIPTS/SETUPOBJECTS.SBN"), setup);
    EXPECT_EQ(Entry("/"), 0);

    DVDFileInfo info;
    EXPECT_FALSE(DVDFastOpen(-1, &info));
    EXPECT_FALSE(DVDFastOpen(Entry("Resource"), &info)); // a directory
    EXPECT_FALSE(DVDOpen("Resource/escape", &info));
}

// A file turned into a link pointing out after the disc's table was made
// is refused when it is opened; turned into a link to another file on the
// disc, it opens that file.
TEST_F(DVDTest, AnOpenChecksWhereTheFileItOpenedLies)
{
    // The number is taken while tune.dat is still a plain file, and DVDInit is not run again, so
    // the opens below work from a table older than the directory.
    const int32_t tune = Entry("Resource/Data/tune.dat");
    ASSERT_GT(tune, 0);
    ASSERT_EQ(std::remove((m_tmp / "disc/Resource/Data/tune.dat").c_str()), 0);
    ASSERT_EQ(symlink((m_tmp / "outside/secret.txt").c_str(), (m_tmp / "disc/Resource/Data/tune.dat").c_str()), 0);
    DVDFileInfo info;
    EXPECT_FALSE(DVDFastOpen(tune, &info));
    EXPECT_EQ(info.fd, -1);

    ASSERT_EQ(std::remove((m_tmp / "disc/Resource/Data/tune.dat").c_str()), 0);
    ASSERT_EQ(symlink("../Scripts/SetupObjects.sbn", (m_tmp / "disc/Resource/Data/tune.dat").c_str()), 0);
    ASSERT_TRUE(DVDFastOpen(tune, &info));
    // The length is 33, from the file now opened; the one present when the table was made held the
    // 6 bytes of "tuning".
    EXPECT_EQ(info.length, kSetupText.size());
    DVDClose(&info);
}

TEST_F(DVDTest, EntryNumbersRepeatAcrossBuilds)
{
    std::vector<int32_t> first;
    for (const char* path : {"opening.bnr", "Resource/Data/tune.dat", "Resource/Scripts/SetupObjects.sbn", "Empty"})
        first.push_back(Entry(path));
    DVDInit();
    std::vector<int32_t> second;
    for (const char* path : {"opening.bnr", "Resource/Data/tune.dat", "Resource/Scripts/SetupObjects.sbn", "Empty"})
        second.push_back(Entry(path));
    EXPECT_EQ(first, second);
}

struct ReadLog {
    int calls = 0;
    int32_t result = 0;
};
ReadLog s_log;

void LogRead(int32_t result, DVDFileInfo*)
{
    ++s_log.calls;
    s_log.result = result;
}

TEST_F(DVDTest, AsyncReadsCompleteOnlyOnThePollWithTheTailZeroed)
{
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("/RESOURCE/SCRIPTS/SETUPOBJECTS.SBN", &info));
    // Twice the length of the first read, so bytes 64 to 127 keep the fill and would show a write
    // past the end.
    alignas(64) uint8_t buffer[128];
    std::memset(buffer, 0xCC, sizeof(buffer));
    s_log = {};
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 64, 0, LogRead, 2));
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer, 64, 0, LogRead, 2)); // one command per file at a time
    EXPECT_EQ(s_log.calls, 0);
    EXPECT_EQ(buffer[0], 0xCC); // nothing is transferred before completion

    // The retrace wait polls the drive. Of the 64 bytes asked for, 33 come from the file and bytes
    // 33 to 63 are zeroed; the result counts both, because the file's second 32-byte unit ends at
    // 64.
    VIWaitForRetrace();
    EXPECT_EQ(s_log.calls, 1);
    EXPECT_EQ(s_log.result, 64);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), kSetupText.size()), kSetupText);
    for (size_t i = kSetupText.size(); i < 64; ++i)
        ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[64], 0xCC); // nothing past the length

    // A read past the last 32-byte unit is cut short there; one past it gives nothing.
    std::memset(buffer, 0xCC, sizeof(buffer));
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 96, 0, LogRead, 2));
    EXPECT_EQ(DVDGetDriveStatus(), kDVDStateReady); // the status call polls too
    EXPECT_EQ(s_log.result, 64);
    EXPECT_EQ(buffer[64], 0xCC);
    // Offset 64 is just where the last unit ends, so the read is accepted and its callback still
    // runs, with a result of 0.
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 32, 64, LogRead, 2));
    VIWaitForRetrace();
    EXPECT_EQ(s_log.result, 0);
    EXPECT_EQ(s_log.calls, 3);
    DVDClose(&info);
}

// These are at file scope because ReadAgain is a plain function that is handed the result and the
// file info but also needs the buffer and the earlier results.
DVDFileInfo s_chainInfo;
uint8_t s_chainBuffer[64];
std::vector<int32_t> s_chainResults;

// Queues the next read from inside the completion of the last, until three results are in. The
// finished command must have released the file before the callback runs, since a file takes one
// command at a time.
void ReadAgain(int32_t result, DVDFileInfo* info)
{
    s_chainResults.push_back(result);
    if (s_chainResults.size() < 3)
        DVDReadAsyncPrio(info, s_chainBuffer, 32, 0, ReadAgain, 2);
}

TEST_F(DVDTest, ACompletionThatQueuesTheNextReadSeesItOnTheNextPoll)
{
    ASSERT_TRUE(DVDOpen("Resource/Data/tune.dat", &s_chainInfo));
    s_chainResults.clear();
    ASSERT_TRUE(DVDReadAsyncPrio(&s_chainInfo, s_chainBuffer, 32, 0, ReadAgain, 2));
    // One poll must deliver one result. If a poll also completed reads queued during it, the first
    // one could bring the count to 3 at once.
    for (size_t polls = 1; polls <= 3; ++polls) {
        VIWaitForRetrace();
        EXPECT_EQ(s_chainResults.size(), polls);
    }
    EXPECT_EQ(s_chainResults, (std::vector<int32_t>{32, 32, 32}));
    DVDClose(&s_chainInfo);
}

TEST_F(DVDTest, ReadsWaitOutADriveProblemAndThenComplete)
{
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("opening.bnr", &info));
    alignas(32) uint8_t buffer[64];
    s_log = {};
    for (int32_t problem : {kDVDStateNoDisc, kDVDStateWrongDisc, kDVDStateRetry, kDVDStateFatal}) {
        host_dvd::SetDriveStatus(problem);
        ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 64, 0, LogRead, 2));
        EXPECT_EQ(DVDGetDriveStatus(), problem);
        VIWaitForRetrace();
        EXPECT_FALSE(DVDIsDiskIdentified());
        EXPECT_EQ(s_log.calls, 0) << problem;

        // The read is not issued again: with the drive ready, the next poll completes the one that
        // was held. Clearing the log first ties the count of 1 to that poll.
        host_dvd::SetDriveStatus(kDVDStateReady);
        s_log = {};
        VIWaitForRetrace();
        EXPECT_EQ(s_log.calls, 1);
        EXPECT_EQ(s_log.result, 64);
        s_log = {};
    }
    DVDClose(&info);
}

TEST_F(DVDTest, ACommandBlockReportsQueuedHeldAndFinishedToAPoller)
{
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("opening.bnr", &info));
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.block), 0); // nothing issued yet
    alignas(32) uint8_t buffer[64];
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 64, 0, nullptr, 2));
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.block), kDVDStateBusy);
    host_dvd::SetDriveStatus(kDVDStateNoDisc);
    VIWaitForRetrace();
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.block), kDVDStateNoDisc);
    host_dvd::SetDriveStatus(kDVDStateReady);
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.block), kDVDStateBusy); // asking delivers nothing
    VIWaitForRetrace();
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.block), 0);
    EXPECT_EQ(DVDGetTransferredSize(&info), 64); // 40 bytes and the rest of their last unit

    // A seek uses the file's command block and finishes on a poll as a read does, and it replaces
    // the 64 left by the read with 0.
    ASSERT_TRUE(DVDSeekAsyncPrio(&info, 32, nullptr, 2));
    VIWaitForRetrace();
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.block), 0);
    EXPECT_EQ(DVDGetTransferredSize(&info), 0); // a seek moves no bytes
    DVDClose(&info);
}

TEST_F(DVDTest, ClosingAFileDropsItsQueuedRead)
{
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("opening.bnr", &info));
    alignas(32) uint8_t buffer[64];
    s_log = {};
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 64, 0, LogRead, 2));
    EXPECT_TRUE(DVDClose(&info));
    EXPECT_FALSE(DVDClose(&info));
    // After a close the caller may give up the buffer and the info, so a later poll must not run
    // the callback for them.
    VIWaitForRetrace();
    EXPECT_EQ(s_log.calls, 0);
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer, 64, 0, LogRead, 2));
}

TEST_F(DVDTest, SynchronousReadsTakeExactLengthsFromAnyThread)
{
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("Resource/Scripts/SetupObjects.sbn", &info));
    char buffer[64] = {};
    int32_t result = 0;
    // The main thread sits in join and does not poll, so the read has to finish without it. Seven
    // bytes from offset 6 are the word "objects"; neither number is a multiple of 32.
    std::thread reader([&] { result = DVDReadPrio(&info, buffer, 7, 6, 2); });
    reader.join();
    EXPECT_EQ(result, 7);
    EXPECT_EQ(std::string(buffer), kSetupText.substr(6, 7));
    EXPECT_EQ(DVDSeekPrio(&info, 16, 2), 0);
    DVDClose(&info);
    EXPECT_EQ(DVDReadPrio(&info, buffer, 7, 0, 2), kDVDResultFatal);
}

// A drive problem can last for ever: a synchronous read waiting it out ends
// with kDVDResultFatal once the program is asked to stop.
TEST_F(DVDTest, ASynchronousReadHeldByADriveProblemEndsOnAStopRequest)
{
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("Resource/Scripts/SetupObjects.sbn", &info));
    host_dvd::SetDriveStatus(kDVDStateNoDisc);
    char buffer[64] = {};
    // The reader stores the result before it sets the flag, so once done reads true the result is
    // final.
    std::atomic<int32_t> result{1};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        result = DVDReadPrio(&info, buffer, 7, 0, 2);
        done = true;
    });
    // One above the present count makes the next retrace the one that reaches the limit and raises
    // the stop request.
    host_stop::SetFrameLimit(host_vi::GetRetraceCount() + 1);
    VIWaitForRetrace();
    // Up to 5000 sleeps of a millisecond bound the wait, so a stuck reader fails the test instead
    // of hanging it.
    for (int ms = 0; ms < 5000 && !done; ++ms)
        usleep(1000);
    EXPECT_TRUE(done.load());
    host_stop::SetFrameLimit(0);
    host_dvd::SetDriveStatus(kDVDStateReady); // lets a reader that did not stop finish
    reader.join();
    EXPECT_EQ(result.load(), kDVDResultFatal);
    DVDClose(&info);
}

// Reads a directory to its end as pairs of a name and whether it is a directory. A path that does
// not open as one gives a single marker entry, which keeps it apart from an empty directory's
// empty list.
std::vector<std::pair<std::string, bool>> List(const char* path)
{
    std::vector<std::pair<std::string, bool>> entries;
    DVDDir dir;
    if (!DVDOpenDir(path, &dir))
        return {{"<not a directory>", false}};
    DVDDirEntry entry;
    while (DVDReadDir(&dir, &entry))
        entries.emplace_back(entry.name, entry.isDir);
    EXPECT_FALSE(DVDReadDir(&dir, &entry)); // stays at the end
    DVDCloseDir(&dir);
    return entries;
}

TEST_F(DVDTest, DirectoriesListTheirOwnChildrenInNameOrder)
{
    using Listing = std::vector<std::pair<std::string, bool>>;
    // The order ignores case: by byte value, Resource would come before opening.bnr. The identity
    // file and the outward link outdir are left out, as are escape and loop in the next listing.
    EXPECT_EQ(List("/"), (Listing{{"Empty", true}, {"opening.bnr", false}, {"Resource", true}}));
    EXPECT_EQ(List("resource"),
              (Listing{{"Data", true}, {"inside", false}, {"Scripts", true}}));
    EXPECT_EQ(List("\\RESOURCE\\SCRIPTS"), (Listing{{"SetupObjects.sbn", false}}));
    EXPECT_EQ(List("Empty"), Listing{});
    EXPECT_EQ(List("opening.bnr"), (Listing{{"<not a directory>", false}}));
    EXPECT_EQ(List("../outside"), (Listing{{"<not a directory>", false}}));
}

// At file scope because the lambda passed as a plain callback cannot capture. The -1 shows that
// the callback has not run yet.
int32_t s_checkResult = -1;

TEST_F(DVDTest, TheDiscCarriesItsIdentity)
{
    const DVDDiskID* id = DVDGetCurrentDiskID();
    EXPECT_EQ(std::string(id->gameName, 4), "Q7KE");
    EXPECT_EQ(std::string(id->company, 2), "52");
    EXPECT_TRUE(DVDIsDiskIdentified());

    DVDCommandBlock block;
    ASSERT_TRUE(DVDCheckDiskAsync(&block, [](int32_t result, DVDCommandBlock*) { s_checkResult = result; }));
    EXPECT_EQ(s_checkResult, -1);
    VIWaitForRetrace();
    EXPECT_EQ(s_checkResult, 1);
}

TEST_F(DVDTest, AFaultyDiscDirectoryIsRefusedAndTheOldDiscStays)
{
    m_tmp.Write("noid/file", "x");
    struct Case {
        const char* identity; // null: no identity file
        host_dvd::RootStatus status;
    };
    // An identity is six characters with at most one line ending: five or seven characters, lower
    // case and a second newline are refused, while CR LF passes. The accepted case comes last, so
    // no later one replaces the disc it chose.
    const Case cases[] = {
        {nullptr, host_dvd::RootStatus::NoIdentity},
        {"Q7KE5", host_dvd::RootStatus::BadIdentity},
        {"Q7KE52X", host_dvd::RootStatus::BadIdentity},
        {"q7ke52", host_dvd::RootStatus::BadIdentity},
        {"Q7KE52\n\n", host_dvd::RootStatus::BadIdentity},
        {"Q7KP01\r\n", host_dvd::RootStatus::Ok},
    };
    for (const Case& c : cases) {
        // Takes away the previous turn's file, so the null case has none. The fixture writes
        // disc.id and this test DISC.ID, and both spellings are found.
        std::filesystem::remove(m_tmp / "noid/DISC.ID");
        if (c.identity != nullptr)
            m_tmp.Write("noid/DISC.ID", c.identity);
        EXPECT_EQ(host_dvd::SetRoot((m_tmp / "noid").c_str()), c.status) << (c.identity ? c.identity : "none");
        EXPECT_NE(std::string(host_dvd::DescribeRootStatus(c.status)), "");
    }
    EXPECT_EQ(host_dvd::SetRoot((m_tmp / "missing").c_str()), host_dvd::RootStatus::NotADirectory);
    EXPECT_EQ(host_dvd::SetRoot((m_tmp / "disc/opening.bnr").c_str()), host_dvd::RootStatus::NotADirectory);

    // The last good choice was "noid" with Q7KP01.
    DVDInit();
    EXPECT_EQ(std::string(DVDGetCurrentDiskID()->gameName, 4), "Q7KP");
    // This name exists in noid but not in the fixture's disc, so finding it shows that the table
    // was built from the new root.
    EXPECT_NE(Entry("file"), -1);
}

} // namespace
