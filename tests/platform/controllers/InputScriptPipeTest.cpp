#include "platform/controllers/InputScriptPipe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "TempDir.h"
#include "platform/controllers/PAD.h"
#include "platform/host/HostStop.h"
#include "platform/os/OSClock.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"

namespace {

using Outcome = InputScriptPipe::Outcome;
using Clock = std::chrono::steady_clock;

void Write(int fd, const char* text) { ASSERT_EQ(write(fd, text, std::strlen(text)), ssize_t(std::strlen(text))); }

// A pipe whose read end the reader takes, non-blocking.
struct Pipe {
    Pipe()
    {
        EXPECT_EQ(pipe(fds), 0);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe()
    {
        if (fds[1] >= 0)
            close(fds[1]);
    }
    void CloseWriter()
    {
        close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

// Whole lines join the script as they come; a line begun waits for its end,
// and the last one is whole once the writer closes the pipe. Lines are
// numbered, and kept in frame order, across what comes.
TEST(InputScriptPipe, WholeLinesJoinTheScriptAsTheyCome)
{
    Pipe p;
    InputScriptPipe reader;
    reader.Start(p.fds[0]);
    InputScript script;
    InputScriptError error{};
    Write(p.fds[1], "0 pad1 on buttons=A\n5 pad1 on but");
    EXPECT_EQ(reader.Read(script, 0, &error), Outcome::More);
    EXPECT_TRUE(reader.Heard());
    EXPECT_EQ(script.LastFrame(), 0u);
    Write(p.fds[1], "tons=B\n9 pad1 on");
    EXPECT_EQ(reader.Read(script, 0, &error), Outcome::More);
    EXPECT_EQ(script.LastFrame(), 5u);
    EXPECT_EQ(reader.Read(script, 0, &error), Outcome::More) << "nothing more: no wait";
    p.CloseWriter();
    EXPECT_EQ(reader.Read(script, 1000, &error), Outcome::Ended);
    EXPECT_FALSE(reader.Reading());
    EXPECT_EQ(script.LastFrame(), 9u);
    ASSERT_NE(script.StateAt(InputScriptPad(1), 5), nullptr);
    EXPECT_EQ(script.StateAt(InputScriptPad(1), 5)->buttons, kPADButtonB);
    EXPECT_EQ(script.StateAt(InputScriptPad(1), 9)->buttons, 0);
    EXPECT_EQ(script.StateAt(InputScriptPad(1), 9)->line, 3u);

    // A line out of frame order, or a bad one, ends the reading with its number.
    Pipe q;
    reader.Start(q.fds[0]);
    InputScript another;
    Write(q.fds[1], "3 pad1 on\n");
    EXPECT_EQ(reader.Read(another, 0, &error), Outcome::More);
    Write(q.fds[1], "2 pad1 on\n");
    EXPECT_EQ(reader.Read(another, 0, &error), Outcome::Failed);
    EXPECT_EQ(error.line, 2u);
    EXPECT_NE(std::string(error.message).find("frame 2 comes after frame 3"), std::string::npos) << error.message;
    EXPECT_FALSE(reader.Reading());
}

// A wait for the writer is bounded, and POWER (a signal's too) ends it at once.
TEST(InputScriptPipe, WaitsAreBoundedAndPowerEndsThem)
{
    Pipe p;
    InputScriptPipe reader;
    reader.Start(p.fds[0]);
    InputScript script;
    InputScriptError error{};
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(reader.Read(script, 150, &error), Outcome::Silent);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_FALSE(reader.Heard());

    // A writer that writes later is waited for.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Write(p.fds[1], "7 pad0 on\n");
    });
    EXPECT_EQ(reader.Read(script, 10000, &error), Outcome::More);
    writer.join();
    EXPECT_EQ(script.LastFrame(), 7u);

    std::thread signal([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        host_os::PressPowerFromSignal();
    });
    const Clock::time_point waiting = Clock::now();
    EXPECT_EQ(reader.Read(script, 20000, &error), Outcome::Interrupted);
    signal.join();
    // The press comes after 100 ms; ten seconds is what a stalled machine might add.
    EXPECT_LT(Clock::now() - waiting, std::chrono::seconds(10));
    EXPECT_TRUE(reader.Reading());
    host_os::Reset();
}

// --input naming a pipe: the script is read as it comes. A virtual run
// plays a frame only once the script says what happens at it, waiting for
// the writer's line past it; a real-time run plays on at once. A writer
// silent for the wait while the game waits ends the run with a line.
class InputStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        m_path = m_tmp / "play.input";
        ASSERT_EQ(mkfifo(m_path.c_str(), 0600), 0);
    }
    void TearDown() override
    {
        if (m_writer.joinable())
            m_writer.join();
        host_input::SetScript(nullptr);
        host_clock::SetMode(host_clock::Mode::Virtual);
        host_stop::ClearFailure();
        host_os::Reset();
    }
    // A writer on its own thread: `first` at once, `later` after `delay` or
    // once the test lets it go (Release), whichever comes first.
    void Writer(std::string first, std::chrono::milliseconds delay, std::string later)
    {
        m_writer = std::thread([this, first, delay, later, released = m_release.get_future()] {
            const int fd = open(m_path.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            Write(fd, first.c_str());
            released.wait_for(delay);
            if (!later.empty())
                Write(fd, later.c_str());
            close(fd);
        });
    }

    void Release() { m_release.set_value(); }

    TempDir m_tmp;
    std::string m_path;
    std::promise<void> m_release;
    std::thread m_writer;
};

TEST_F(InputStreamTest, AVirtualRunWaitsForTheLinePastItsFrame)
{
    Writer("0 pad0 on\n", std::chrono::milliseconds(200), "2 pad0 on buttons=A\n4 console power\n");
    InputScriptError error{};
    ASSERT_TRUE(host_input::LoadScriptFile(m_path.c_str(), &error, 10)) << error.message;
    const Clock::time_point start = Clock::now();
    VIWaitForRetrace(); // frame 1: the script ends at frame 0 so far
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
    VIWaitForRetrace();
    ASSERT_NE(host_input::CurrentState(InputScriptPad(0)), nullptr);
    EXPECT_EQ(host_input::CurrentState(InputScriptPad(0))->buttons, kPADButtonA);
    VIWaitForRetrace();
    VIWaitForRetrace();
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::PowerOff);
    EXPECT_EQ(host_stop::ExitStatus(), 0);
}

TEST_F(InputStreamTest, ARealTimeRunPlaysOnAndTakesALateLineAtOnce)
{
    host_clock::SetMode(host_clock::Mode::RealTime);
    VIInit();
    // The late line comes once the two retraces are over, or after 10 s:
    // a game that waited for it would take those 10 s.
    Writer("0 pad0 on\n", std::chrono::milliseconds(10000), "1 pad0 on buttons=A\n");
    InputScriptError error{};
    ASSERT_TRUE(host_input::LoadScriptFile(m_path.c_str(), &error, 10)) << error.message;
    const Clock::time_point start = Clock::now();
    VIWaitForRetrace();
    VIWaitForRetrace();
    // Two retraces of a sixtieth of a second; a loaded machine may take
    // longer, but not the writer's 10 s.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(8000));
    EXPECT_EQ(host_input::CurrentState(InputScriptPad(0))->buttons, 0);
    Release();
    m_writer.join();
    VIWaitForRetrace();
    EXPECT_EQ(host_input::CurrentState(InputScriptPad(0))->buttons, kPADButtonA);
}

TEST_F(InputStreamTest, AWriterSilentWhileTheGameWaitsEndsTheRun)
{
    Writer("0 pad0 on\n", std::chrono::milliseconds(1500), "");
    InputScriptError error{};
    ASSERT_TRUE(host_input::LoadScriptFile(m_path.c_str(), &error, 1)) << error.message;
    testing::internal::CaptureStderr();
    VIWaitForRetrace();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "kart: --input " + m_path + ":0: " + m_path +
                        ": the program writing to this pipe sent nothing for 1 s\n");
    EXPECT_EQ(host_stop::ExitStatus(), host_input::kInputFailedStatus);
    EXPECT_TRUE(host_stop::Requested());
}

} // namespace
