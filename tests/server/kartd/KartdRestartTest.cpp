#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "TestConsole.h"

extern char** environ;

namespace {

// kartd as its own process, on a free loopback port.
class KartdProcess {
public:
    KartdProcess(const TempDir& dir, const std::string& keyFile)
    {
        const char* program = std::getenv("KARTD_PROGRAM");
        if (!program)
            return;
        const std::string portFile = dir / "port";
        std::remove(portFile.c_str());
        const std::string db = dir / "kartd.db";
        const std::string out = dir / "kartd.out";
        std::vector<std::string> args = {program,           "--listen", "127.0.0.1:0", "--port-file", portFile,
                                         "--db",            db,         "--key-file",  keyFile};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, program, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The port file appears once kartd listens (bounded); it may fail first.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_pid > 0 && std::chrono::steady_clock::now() < end) {
            const std::string text = dir.Read("port");
            if (!text.empty()) {
                port = static_cast<uint16_t>(std::stoi(text));
                listening = dir.Read("kartd.out");
                return;
            }
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~KartdProcess() { Stop(); }

    // SIGTERM, then a bounded wait; true when it ended cleanly.
    bool Stop()
    {
        if (m_pid <= 0)
            return false;
        kill(m_pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) != m_pid) {
            if (std::chrono::steady_clock::now() > end) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    uint16_t port = 0;
    int exitStatus = -1;
    std::string listening;

private:
    pid_t m_pid = -1;
};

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
    if (DWC_RnkGetScoreAsync(DWC_RNK_GET_MODE_TOPLIST, 3, DWC_RNK_REGION_ALL, &param) == DWC_RNK_SUCCESS &&
        console.PumpUntil([] { return DWC_RnkProcess() != DWC_RNK_SUCCESS; })) {
        DWCRnkData row{};
        if (DWC_RnkGetState() == DWC_RNK_STATE_COMPLETED && DWC_RnkResGetRow(&row, 0) == DWC_RNK_SUCCESS)
            score = row.score;
    }
    DWC_RnkShutdown();
    return score;
}

TEST(OnlineKartdRestart, AccountsFriendsAndRankingsSurviveARestart)
{
    TempDir dir;
    ASSERT_NE(std::getenv("KARTD_PROGRAM"), nullptr);
    const std::string keys = WriteKeyFile(dir, 0600);
    int profileA = 0, profileB = 0;
    TestConsole a(0, "restart-game-key");
    TestConsole b(0, "restart-game-key");
    {
        KartdProcess kartd(dir, keys);
        ASSERT_NE(kartd.port, 0);
        EXPECT_EQ(kartd.listening, "kartd listening on 127.0.0.1:" + std::to_string(kartd.port) + "\n");
        DWCHostSetService("127.0.0.1", kartd.port);
        ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
        ASSERT_EQ(b.Login(), DWC_ERROR_NONE);
        profileA = a.profileId;
        profileB = b.profileId;
        a.AddFriend(0, b.FriendKey());
        b.AddFriend(0, a.FriendKey());
        ASSERT_TRUE(a.Update());
        ASSERT_TRUE(b.Update());
        ASSERT_TRUE(DWC_IsBuddyFriendData(&b.friends[0]));
        a.Use();
        ASSERT_EQ(DWC_RnkInitialize("restart-ranking-key", &a.userData), DWC_RNK_SUCCESS);
        const char record[DWC_RNK_DATA_MAX] = "lap";
        ASSERT_EQ(DWC_RnkPutScoreAsync(3, DWC_RNK_REGION_ALL, 4321, record, sizeof record), DWC_RNK_SUCCESS);
        DWCRnkError put = DWC_RNK_SUCCESS;
        ASSERT_TRUE(a.PumpUntil([&] { return (put = DWC_RnkProcess()) != DWC_RNK_SUCCESS; }));
        ASSERT_EQ(put, DWC_RNK_PROCESS_NOTASK);
        DWC_RnkShutdown();
        EXPECT_TRUE(kartd.Stop());
    }
    for (TestConsole* console : {&a, &b}) {
        console->Use();
        DWC_ShutdownFriendsMatch();
        // The friend list as the save data holds it: confirmed, mutual unknown
        // until the service says so.
        DWC_CreateFriendKeyToken(&console->friends[0], DWC_GetFriendKey(&console->friends[0]));
    }

    KartdProcess kartd(dir, keys);
    ASSERT_NE(kartd.port, 0);
    DWCHostSetService("127.0.0.1", kartd.port);
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    ASSERT_EQ(b.Login(), DWC_ERROR_NONE);
    EXPECT_EQ(a.profileId, profileA);
    EXPECT_EQ(b.profileId, profileB);
    ASSERT_TRUE(a.Update());
    EXPECT_TRUE(DWC_IsBuddyFriendData(&a.friends[0]));
    EXPECT_EQ(TopScore(b), 4321);
}

TEST(OnlineKartdRestart, AKeyFileOthersMayReadIsRefused)
{
    TempDir dir;
    ASSERT_NE(std::getenv("KARTD_PROGRAM"), nullptr);
    KartdProcess kartd(dir, WriteKeyFile(dir, 0644));
    EXPECT_EQ(kartd.port, 0);
    EXPECT_EQ(kartd.exitStatus, 1);
}

} // namespace
