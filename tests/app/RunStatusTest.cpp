// Every way a run of the game program can fail ends it within seconds with
// one line on standard error naming the cause and the status the README's
// table gives it; never an abort or a hang.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FreePort.h"
#include "KartdProcess.h"
#include "TempDir.h"
#include "TestPaths.h"

namespace {

// Far past any row's own bound (the pipe's is 5 s): a run still going then
// is a hang.
constexpr std::chrono::seconds kRunLimit{120};

// The statuses of the README's table.
constexpr int kRanAsAsked = 0;
constexpr int kCannotGoOn = 1;
constexpr int kBadSetting = 2;
constexpr int kOutOfMemory = 3;

// A run of the game program on the sample disc, in a folder of its own
// (its storage and any heap dump), started at once so that the rows of a
// table run side by side.
class GameRun {
public:
    GameRun(const TempDir& work, const std::string& name, const std::vector<std::string>& environment,
        const std::vector<std::string>& arguments)
        : m_dir(work / name)
    {
        std::filesystem::create_directories(m_dir + "/nand");
        // env(1) gives the run its variables without touching the test's.
        std::vector<std::string> args = {"/usr/bin/env", "-C", m_dir};
        args.insert(args.end(), environment.begin(), environment.end());
        for (const std::string& a : {std::string(KART_PROGRAM), std::string("--disc"), std::string(KART_SAMPLE_DISC),
                                     std::string("--nand"), m_dir + "/nand", std::string("-seed"), std::string("1")})
            args.push_back(a);
        args.insert(args.end(), arguments.begin(), arguments.end());
        m_process = std::make_unique<ChildProcess>(args, m_dir + "/out");
    }

    // The exit status, once the run has ended (-1 when it had to be stopped).
    int Status()
    {
        if (!m_ended) {
            m_status = m_process->Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kRunLimit));
            m_ended = true;
        }
        return m_status;
    }

    // Standard error's lines of the game's own ("kart: ...").
    std::vector<std::string> KartLines()
    {
        Status();
        std::vector<std::string> lines;
        std::istringstream in(Read("/out.err"));
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("kart: "))
                lines.push_back(line);
        return lines;
    }

    std::string Output()
    {
        Status();
        return Read("/out") + Read("/out.err");
    }

    // True once the game turns SIGINT into POWER (within the run's limit).
    bool CatchesSigint() { return m_process->WaitUntilItCatches(SIGINT, kRunLimit); }
    void Interrupt() { m_process->Interrupt(); }

    size_t HeapDumps() const
    {
        size_t dumps = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            dumps += entry.path().string().ends_with(".heap.xml") ? 1 : 0;
        return dumps;
    }

private:
    std::string Read(const std::string& file) const
    {
        std::ifstream in(m_dir + file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string m_dir;
    std::unique_ptr<ChildProcess> m_process;
    bool m_ended = false;
    int m_status = -1;
};

// The race of an automatic run, far enough for the start-up and the race's
// loads (the countdown has begun by frame 900).
const std::vector<std::string> kRaceLoads = {"--frames", "900", "-mode", "race", "-autotest", "1", "-tty", "game"};

// Each bank from 1 to 8 MiB, the other at the console's size: the run
// either loads its race or ends with the status and line of what ran out
// (banks too small for the start-up's own buffers and pools, or heaps
// exhausted later, with one heap dump).
TEST(RunStatus, EverySmallMemoryBankEndsTheRunWithItsLineAndStatus)
{
    TempDir work;
    std::vector<std::unique_ptr<GameRun>> runs;
    std::vector<std::string> names;
    for (const char* bank : {"KART_MEM1_MB", "KART_MEM2_MB"}) {
        for (int mib = 1; mib <= 8; ++mib) {
            names.push_back(std::string(bank) + "=" + std::to_string(mib));
            runs.push_back(std::make_unique<GameRun>(work, names.back(), std::vector<std::string>{names.back()},
                                                 kRaceLoads));
        }
    }
    const std::regex tooSmall("kart: KART_MEM1_MB=\\d+ KART_MEM2_MB=\\d+: too small for start-up \\(.+: no memory "
                              "for \\d+ bytes\\)");
    const std::regex exhausted("kart: out of memory: .*");
    int failed = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        GameRun& run = *runs[i];
        const int status = run.Status();
        const std::vector<std::string> lines = run.KartLines();
        if (status == kRanAsAsked) {
            EXPECT_TRUE(lines.empty()) << names[i] << "\n" << run.Output();
            EXPECT_NE(run.Output().find("New state = <STATE_Countdown>"), std::string::npos) << names[i];
            continue;
        }
        ++failed;
        ASSERT_TRUE(status == kBadSetting || status == kOutOfMemory) << names[i] << ": status " << status << "\n"
                                                                     << run.Output();
        ASSERT_EQ(lines.size(), 1u) << names[i] << "\n" << run.Output();
        EXPECT_TRUE(std::regex_match(lines[0], status == kBadSetting ? tooSmall : exhausted))
            << names[i] << ": " << lines[0];
        EXPECT_EQ(run.HeapDumps(), status == kOutOfMemory ? 1u : 0u) << names[i];
    }
    // The smallest banks cannot start at all.
    EXPECT_GE(failed, 2);
}

// A size that is not typed as a whole number of MiB in range is refused
// before anything runs.
TEST(RunStatus, ABadBankSizeInTheEnvironmentIsRefused)
{
    TempDir work;
    const char* values[] = {"KART_MEM1_MB=0", "KART_MEM1_MB=abc", "KART_MEM1_MB=99999", "KART_MEM2_MB=+8",
                            "KART_MEM2_MB= 8", "KART_MEM2_MB=8M", "KART_MEM2_MB=4294967304"};
    std::vector<std::unique_ptr<GameRun>> runs;
    for (const char* value : values)
        runs.push_back(std::make_unique<GameRun>(work, value, std::vector<std::string>{value}, kRaceLoads));
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i]->Status(), kBadSetting) << values[i] << "\n" << runs[i]->Output();
        const std::vector<std::string> lines = runs[i]->KartLines();
        ASSERT_EQ(lines.size(), 1u) << values[i] << "\n" << runs[i]->Output();
        EXPECT_EQ(lines[0], std::string("kart: ") + values[i] + ": expected a size in MiB from 1 to 2000");
    }
}

// An automatic online test that cannot reach its service, or loses it while
// it waits in the lobby, stops with the reason instead of waiting for ever.
TEST(RunStatus, AnAutomaticNetworkTestWithoutItsServiceStopsWithTheReason)
{
    ASSERT_NE(std::getenv("KARTD_PROGRAM"), nullptr);
    TempDir work;
    work.Write("keys", "game_key=status-game-key\nranking_key=status-ranking-key\n");
    chmod((work / "keys").c_str(), 0600);
    const std::vector<std::string> network = {"--frames", "40000", "-mode", "network_test", "-autotest", "1",
                                              "-num_consoles", "2"};
    auto online = [&](uint16_t port) {
        std::vector<std::string> args = {"--clock", "realtime:4", "--online", "127.0.0.1:" + std::to_string(port),
                                         "--online-keys", work / "keys"};
        args.insert(args.end(), network.begin(), network.end());
        return args;
    };
    GameRun noKeys(work, "no-keys", {}, network);
    GameRun noService(work, "no-service", {}, online(FreePort()));

    KartdProcess kartd(work, work / "keys");
    ASSERT_NE(kartd.port, 0);
    GameRun lost(work, "lost", {}, online(kartd.port));
    // The console signs in and waits for a second; then the service goes.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    kartd.Stop();

    EXPECT_EQ(noKeys.Status(), kCannotGoOn) << noKeys.Output();
    EXPECT_EQ(noKeys.KartLines(),
              std::vector<std::string>{"kart: online: not signed in: no online key file: give --online-keys FILE"});
    EXPECT_EQ(noService.Status(), kCannotGoOn) << noService.Output();
    ASSERT_EQ(noService.KartLines().size(), 1u) << noService.Output();
    EXPECT_TRUE(std::regex_match(noService.KartLines()[0],
                                 std::regex("kart: online: not signed in: the online service at 127\\.0\\.0\\.1:\\d+ "
                                            "cannot be reached")))
        << noService.KartLines()[0];
    // However far the console got, it says what was lost.
    EXPECT_EQ(lost.Status(), kCannotGoOn) << lost.Output();
    ASSERT_EQ(lost.KartLines().size(), 1u) << lost.Output();
    EXPECT_TRUE(lost.KartLines()[0].starts_with("kart: online: ")) << lost.KartLines()[0];
}

// A loopback port held by another program.
class BusyPort {
public:
    BusyPort()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_fd, 1) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~BusyPort() { close(m_fd); }
    BusyPort(const BusyPort&) = delete;
    BusyPort& operator=(const BusyPort&) = delete;

    uint16_t port = 0;

private:
    int m_fd = -1;
};

// A tool's listener that cannot have its port says so, each in the same
// words; the game goes on without that tool.
TEST(RunStatus, AListenerWhosePortIsTakenSaysSo)
{
    BusyPort busy;
    ASSERT_NE(busy.port, 0);
    TempDir work;
    const std::string port = std::to_string(busy.port);
    const char* options[] = {"--script-debug", "--preview-link", "--host-link"};
    std::vector<std::unique_ptr<GameRun>> runs;
    for (const char* option : options)
        runs.push_back(std::make_unique<GameRun>(work, option + 2, std::vector<std::string>{},
                                             std::vector<std::string>{"--frames", "600", option, port, "-mode",
                                                                      "model_viewer"}));
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i]->Status(), kRanAsAsked) << options[i] << "\n" << runs[i]->Output();
        const std::vector<std::string> lines = runs[i]->KartLines();
        ASSERT_EQ(lines.size(), 1u) << options[i] << "\n" << runs[i]->Output();
        EXPECT_EQ(lines[0], "kart: cannot listen on port " + port + ": another program is listening there")
            << options[i];
    }
}

// An input script that is a pipe nobody writes to ends the start with a
// line, after its bounded wait.
TEST(RunStatus, AnInputPipeWithoutAWriterIsRefused)
{
    TempDir work;
    const std::string pipe = work / "silent.input";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::vector<std::string> args = {"--input", pipe};
    args.insert(args.end(), kRaceLoads.begin(), kRaceLoads.end());
    GameRun run(work, "pipe", {}, args);
    EXPECT_EQ(run.Status(), kBadSetting) << run.Output();
    EXPECT_EQ(run.KartLines(), std::vector<std::string>{"kart: --input " + pipe + ":0: " + pipe +
                                                        ": no program wrote to this pipe within 5 s"});
}

// How soon a run ends after SIGINT, a bound on the wall clock: test.sh runs
// this suite at its own priority, beside the online races, since at the
// lowest, beside programs at the usual one, the game can wait seconds for
// the processor after the press (tests/app/CMakeLists.txt).

// SIGINT presses POWER while the start waits for an input pipe's writer:
// the run ends at once, as asked.
TEST(RunStatusAtOnce, SigintWhileTheStartWaitsForAnInputPipeEndsTheRunAtOnce)
{
    TempDir work;
    const std::string pipe = work / "waiting.input";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    GameRun run(work, "sigint", {}, {"--input", pipe, "--input-timeout", "60", "--frames", "600"});
    ASSERT_TRUE(run.CatchesSigint()) << run.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto pressed = std::chrono::steady_clock::now();
    run.Interrupt();
    EXPECT_EQ(run.Status(), kRanAsAsked) << run.Output();
    // Within a second on a quiet machine (6 ms measured); three for a loaded one.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(3));
    EXPECT_EQ(run.KartLines(), std::vector<std::string>{});
}

// SIGINT while a real-time run plays, no save being written: POWER ends it
// at once.
TEST(RunStatusAtOnce, SigintWhileARealTimeRunPlaysEndsItAtOnce)
{
    TempDir work;
    GameRun run(work, "realtime", {}, {"--clock", "realtime", "--frames", "100000", "-tty", "system"});
    ASSERT_TRUE(run.CatchesSigint()) << run.Output();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto pressed = std::chrono::steady_clock::now();
    run.Interrupt();
    EXPECT_EQ(run.Status(), kRanAsAsked) << run.Output();
    // Within a second on a quiet machine; three for a loaded one.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(3));
    EXPECT_NE(run.Output().find("Console: power off\n"), std::string::npos) << run.Output();
}

// Split screen with one remote connected: the view without one races a
// computer racer, and says so, instead of a parked person's kart.
TEST(RunStatus, SplitScreenWithOneRemoteGivesTheOtherViewAComputerRacer)
{
    TempDir work;
    work.Write("one.input", "0 remote0 alone acc=0,0,1\n");
    GameRun run(work, "split", {},
            {"--frames", "900", "--input", work / "one.input", "-mode", "split_screen", "-tty", "script"});
    EXPECT_EQ(run.Status(), kRanAsAsked) << run.Output();
    const std::string output = run.Output();
    EXPECT_NE(output.find("split_screen: view 1 has no remote: a computer racer drives it\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("split_screen: view 0 has no remote"), std::string::npos) << output;
    EXPECT_NE(output.find("split_screen: 2 views\n"), std::string::npos) << output;
}

} // namespace
