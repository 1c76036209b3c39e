/*
 * Runs the real kartd program, named by KARTD_PROGRAM, and checks what it keeps between two runs
 * and what makes it refuse to start. The first test signs in two consoles, makes them friends and
 * puts a score, then stops the server and starts another on the same directory to read it all
 * back. The refusal tests rest on KartdProcess, which leaves its port at 0 and records the exit
 * status when the program ends before it listens.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sqlite3.h>
#include <sys/stat.h>

#include "KartdProcess.h"
#include "TempDir.h"
#include "TestConsole.h"

namespace {

// The keys written here must match those the consoles and DWC_RnkInitialize are given. The mode is
// set by chmod after writing, so the umask has no say in it.
std::string WriteKeyFile(const TempDir& dir, mode_t mode)
{
    dir.Write("keys", "game_key=restart-game-key\nranking_key=restart-ranking-key\n");
    const std::string path = dir / "keys";
    chmod(path.c_str(), mode);
    return path;
}

// A's score on table 3 as the top list shows it; 0 when absent.
int32_t TopScore(TestConsole& console)
{
    console.Use();
    DWC_RnkInitialize("restart-ranking-key", &console.userData);
    DWCRnkGetParam param{};
    param.size = sizeof param;
    param.sort = DWC_RNK_ORDER_ASC;
    param.limit = 30;
    int32_t score = 0;
    // The request is only started here. The pump runs until DWC_RnkProcess returns something other
    // than success, which may be an error as well as the end of the work, so the state is checked
    // before a row is read.
    if (DWC_RnkGetScoreAsync(DWC_RNK_GET_MODE_TOPLIST, 3, DWC_RNK_REGION_ALL, &param) == DWC_RNK_SUCCESS &&
        console.PumpUntil([] { return DWC_RnkProcess() != DWC_RNK_SUCCESS; })) {
        DWCRnkData row{};
        if (DWC_RnkGetState() == DWC_RNK_STATE_COMPLETED && DWC_RnkResGetRow(&row, 0) == DWC_RNK_SUCCESS)
            score = row.score;
    }
    // Reached on failure too, so that a later DWC_RnkInitialize does not meet a session still
    // open.
    DWC_RnkShutdown();
    return score;
}

TEST(OnlineKartdRestart, AccountsFriendsAndRankingsSurviveARestart)
{
    TempDir dir;
    ASSERT_NE(std::getenv("KARTD_PROGRAM"), nullptr);
    const std::string keys = WriteKeyFile(dir, 0600);
    int profileA = 0, profileB = 0;
    // The consoles live outside the block of the first server, so their user data is still there
    // for the second sign-in, as it would be on a real console.
    TestConsole a(0, "restart-game-key");
    TestConsole b(0, "restart-game-key");
    {
        KartdProcess kartd(dir, keys);
        ASSERT_NE(kartd.port, 0);
        // The server picks a free port, so the expected line is put together from the port it
        // reported.
        EXPECT_EQ(kartd.listening, "kartd listening on 127.0.0.1:" + std::to_string(kartd.port) + "\n");
        DWCHostSetService("127.0.0.1", kartd.port);
        ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
        ASSERT_EQ(b.Login(), DWC_ERROR_NONE);
        profileA = a.profileId;
        profileB = b.profileId;
        a.AddFriend(0, b.FriendKey());
        b.AddFriend(0, a.FriendKey());
        // Both sides have added the other by now, and both update before the friendship is
        // expected to count as mutual.
        ASSERT_TRUE(a.Update());
        ASSERT_TRUE(b.Update());
        ASSERT_TRUE(DWC_IsBuddyFriendData(&b.friends[0]));
        a.Use();
        ASSERT_EQ(DWC_RnkInitialize("restart-ranking-key", &a.userData), DWC_RNK_SUCCESS);
        const char record[DWC_RNK_DATA_MAX] = "lap";
        ASSERT_EQ(DWC_RnkPutScoreAsync(3, DWC_RNK_REGION_ALL, 4321, record, sizeof record), DWC_RNK_SUCCESS);
        DWCRnkError put = DWC_RNK_SUCCESS;
        ASSERT_TRUE(a.PumpUntil([&] { return (put = DWC_RnkProcess()) != DWC_RNK_SUCCESS; }));
        // The pump stops at any result but success; this one means that no work is left, while an
        // error would also have ended the wait.
        ASSERT_EQ(put, DWC_RNK_PROCESS_NOTASK);
        DWC_RnkShutdown();
        // True only for exit status 0, so a server that had to be killed or ended with an error
        // fails here.
        EXPECT_TRUE(kartd.Stop());
    }
    for (TestConsole* console : {&a, &b}) {
        console->Use();
        DWC_ShutdownFriendsMatch();
        // The friend list as the save data holds it: confirmed, mutual unknown
        // until the service says so.
        DWC_CreateFriendKeyToken(&console->friends[0], DWC_GetFriendKey(&console->friends[0]));
    }

    // The same directory means the same kartd.db. The port may be another one, so the consoles are
    // pointed at the service again before they sign in.
    KartdProcess kartd(dir, keys);
    ASSERT_NE(kartd.port, 0);
    DWCHostSetService("127.0.0.1", kartd.port);
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    ASSERT_EQ(b.Login(), DWC_ERROR_NONE);
    // Equal ids show that the stored accounts were found; new accounts could have signed in just
    // as well.
    EXPECT_EQ(a.profileId, profileA);
    EXPECT_EQ(b.profileId, profileB);
    ASSERT_TRUE(a.Update());
    EXPECT_TRUE(DWC_IsBuddyFriendData(&a.friends[0]));
    // Console b reads the score that a put, so the answer can't come from a's own memory.
    EXPECT_EQ(TopScore(b), 4321);
}

TEST(OnlineKartdRestart, AKeyFileOthersMayReadIsRefused)
{
    TempDir dir;
    ASSERT_NE(std::getenv("KARTD_PROGRAM"), nullptr);
    // Mode 0644 lets group and others read the keys; the tests that expect a start use 0600.
    KartdProcess kartd(dir, WriteKeyFile(dir, 0644));
    EXPECT_EQ(kartd.port, 0);
    // Tells a refusal from a server that merely hung: on a timeout the status would stay at -1.
    EXPECT_EQ(kartd.exitStatus, 1);
}

// A database another program (or an older service) made with tables of the
// service's names but other columns is refused at start with what it has,
// rather than served: every sign-in would fail without a word.
TEST(OnlineKartdRestart, ADatabaseOfAnotherShapeIsRefusedAtStartWithWhatItHas)
{
    struct Case {
        const char* tables;
        const char* said;
    };
    // The first case has other column names. In the second the columns present are right, but
    // region, updated and data are missing, so a check for wrong columns alone would let it
    // through.
    const Case cases[] = {
        {"CREATE TABLE accounts (id INTEGER PRIMARY KEY, name TEXT);",
         "has a table accounts of the columns (id INTEGER KEY, name TEXT) where the service keeps (profile_id "
         "INTEGER KEY, public_key BLOB NOT NULL)"},
        {"CREATE TABLE rankings (tbl INTEGER NOT NULL, profile_id INTEGER NOT NULL, score INTEGER NOT NULL, "
         "PRIMARY KEY (tbl, profile_id));",
         "has a table rankings of the columns (tbl INTEGER NOT NULL KEY, profile_id INTEGER NOT NULL KEY, score "
         "INTEGER NOT NULL) where the service keeps (tbl INTEGER NOT NULL KEY, profile_id INTEGER NOT NULL KEY, "
         "region INTEGER NOT NULL, score INTEGER NOT NULL, updated INTEGER NOT NULL, data BLOB NOT NULL)"},
    };
    ASSERT_NE(std::getenv("KARTD_PROGRAM"), nullptr);
    for (const Case& c : cases) {
        TempDir dir;
        // Must be the name KartdProcess passes with --db, or kartd would make a fresh database and
        // start normally.
        const std::string database = dir / "kartd.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.tables, nullptr, nullptr, nullptr), SQLITE_OK) << c.tables;
        sqlite3_close(db);
        KartdProcess kartd(dir, WriteKeyFile(dir, 0600));
        EXPECT_EQ(kartd.port, 0) << c.tables;
        EXPECT_EQ(kartd.exitStatus, 1) << c.tables;
        // ChildProcess sends standard error to the output file's name with ".err" added. The whole
        // text is compared, so any other line printed there fails the test too.
        EXPECT_EQ(dir.Read("kartd.out.err"), "kartd: database " + database + " " + c.said +
                                                 ": start a new one, or give --db another file\n");
    }
}

} // namespace
