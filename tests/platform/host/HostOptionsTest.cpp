/*
 * Feeds command lines to host_options::Take and checks three results: the arguments left for the
 * game, the values host_options::Get reports, and the effect on the clock, the console settings,
 * video, disc and stop request. The tests go through TakeFrom, which builds a real argv and
 * returns what Take left in it. Options, clock mode and console settings are process-wide, so the
 * fixture parses an empty command line after each of its tests to restore the defaults. The last
 * tests cover what ends a run: the frame limit, and signals, which are raised in child processes.
 */
#include "platform/host/HostOptions.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostStop.h"
#include "platform/host/SC.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"

namespace {

// Outcome of one parse: Take's verdict, the message it wrote, and the arguments it left, without
// the program name.
struct Taken {
    bool ok;
    std::string error;
    std::vector<std::string> rest;
};

// Runs Take on a fresh argv holding a program name followed by the given arguments. It can be
// called repeatedly in one test, and a later call leaves the strings of earlier ones alive.
Taken TakeFrom(std::vector<std::string> given)
{
    // The options keep pointers into argv, which lives as long as the program.
    static std::vector<std::unique_ptr<std::vector<std::string>>> s_argvs;
    // The list holds pointers to the vectors, so when it grows only the pointers move. Short
    // strings keep their characters inside the string object, so moving the strings themselves
    // would break the option pointers taken from them.
    s_argvs.push_back(std::make_unique<std::vector<std::string>>(std::move(given)));
    std::vector<std::string>& args = *s_argvs.back();
    // Must come before the data() pointers are collected, because inserting at the front shifts
    // the strings. It fills argv[0], which is why the loop over the leftovers starts at 1.
    args.insert(args.begin(), "kart");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The terminator is in argv but not in argc: two given arguments make argc 3 and argv four
    // entries long.
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    char error[256] = "";
    // A braced list is evaluated from left to right, so Take has updated argc and written its
    // message before error is copied into the string. The order of the fields in Taken therefore
    // matters.
    Taken taken{host_options::Take(&argc, argv.data(), error, sizeof(error)), error, {}};
    for (int i = 1; i < argc; ++i)
        taken.rest.emplace_back(argv[i]);
    // Take shortens the list in place, so the null must follow the last remaining argument. This
    // is checked after refused command lines too.
    EXPECT_EQ(argv[argc], nullptr);
    return taken;
}

class HostOptionsTest : public ::testing::Test {
protected:
    // Gives the tests a disc directory with its identity file, a readable but empty input script,
    // and a nand directory. The nand directory also serves as a directory without an identity
    // file.
    void SetUp() override
    {
        m_tmp.Write("disc/disc.id", "Q7KP52");
        m_tmp.Write("input.txt", "");
        std::filesystem::create_directories(m_tmp / "nand");
    }
    // The frame limit is kept by host_stop, so it is cleared there as well. Otherwise the three
    // retraces set by the frame limit test could carry over into a later test that waits for
    // retraces.
    void TearDown() override
    {
        ASSERT_TRUE(TakeFrom({}).ok); // back to the defaults
        host_stop::SetFrameLimit(0);
    }
    TempDir m_tmp;
};

TEST_F(HostOptionsTest, ARealTimeClockTakesARateThatTheVirtualOneIgnores)
{
    ASSERT_TRUE(TakeFrom({"--clock", "realtime:8"}).ok);
    EXPECT_EQ(host_clock::GetMode(), host_clock::Mode::RealTime);
    EXPECT_EQ(host_options::Get().clockRate, 8u);
    EXPECT_EQ(host_clock::GetRealTimeRate(), 8u);
    // Plain realtime has to bring the rate back to 1, not keep the 8 from the parse before.
    ASSERT_TRUE(TakeFrom({"--clock", "realtime"}).ok);
    EXPECT_EQ(host_clock::GetRealTimeRate(), 1u);
    ASSERT_TRUE(TakeFrom({"--clock", "virtual"}).ok);
    EXPECT_EQ(host_clock::GetRealTimeRate(), 1u);
    host_clock::SetMode(host_clock::Mode::Virtual);
}

TEST_F(HostOptionsTest, HostOptionsAreAppliedAndTheGameKeepsItsOwn)
{
    // Game options with one dash are mixed in among the host's, at the start, middle and end, so
    // the check on rest proves that they keep their values and their order.
    const Taken taken = TakeFrom({"-track", "Canyon", "--disc", m_tmp / "disc", "--nand", m_tmp / "nand", "--clock",
                                  "realtime", "-seed", "7", "--frames", "120", "--input", m_tmp / "input.txt", "--input-timeout", "30", "--tv",
                                  "eurgb60", "--aspect", "16:9", "--language", "german", "--audio-out",
                                  m_tmp / "mix.wav", "-tty", "all"});
    ASSERT_TRUE(taken.ok) << taken.error;
    EXPECT_EQ(taken.rest, (std::vector<std::string>{"-track", "Canyon", "-seed", "7", "-tty", "all"}));

    const host_options::Options& o = host_options::Get();
    EXPECT_EQ(o.frames, 120u);
    EXPECT_EQ(std::string(o.input), m_tmp / "input.txt");
    EXPECT_EQ(o.inputTimeoutSeconds, 30u);
    EXPECT_EQ(std::string(o.audioOut), m_tmp / "mix.wav");
    EXPECT_EQ(host_clock::GetMode(), host_clock::Mode::RealTime);
    EXPECT_EQ(SCGetAspectRatio(), kSCAspect16x9);
    EXPECT_EQ(SCGetLanguage(), kSCLanguageGerman);
    EXPECT_EQ(SCGetEuRgb60Mode(), 1);
    // Nothing in this command line sets the sound mode, so stereo here is the default.
    EXPECT_EQ(SCGetSoundMode(), kSCSoundStereo);
    host_clock::SetMode(host_clock::Mode::Virtual);
    VIInit();
    EXPECT_EQ(VIGetTvFormat(), VI_TV_PAL); // EuRGB60 is a PAL console's setting
    DVDInit();
    // disc.id holds six characters, and the game name is the first four: Q7KP out of Q7KP52. The
    // length is given explicitly, so the comparison needs no terminator after them.
    EXPECT_EQ(std::string(DVDGetCurrentDiskID()->gameName, 4), "Q7KP");
}

TEST_F(HostOptionsTest, TheOnlineServiceAndItsKeyFile)
{
    ASSERT_TRUE(TakeFrom({"--online", "127.0.0.2:5000", "--online-keys", m_tmp / "keys"}).ok);
    const host_options::Options& o = host_options::Get();
    EXPECT_EQ(std::string(o.onlineAddress), "127.0.0.2");
    EXPECT_EQ(o.onlinePort, 5000);
    EXPECT_EQ(std::string(o.onlineKeys), m_tmp / "keys");
    // A parse without the options clears what the one before set: the port returns to 0 and the
    // key file to a null pointer.
    ASSERT_TRUE(TakeFrom({}).ok);
    EXPECT_EQ(host_options::Get().onlinePort, 0);
    EXPECT_EQ(host_options::Get().onlineKeys, nullptr);
}

TEST_F(HostOptionsTest, WithoutOptionsTheConsoleDefaultsApply)
{
    // Sets values other than the defaults first, so the checks below show that a new parse starts
    // from the defaults and not from the previous result.
    ASSERT_TRUE(TakeFrom({"--language", "french", "--aspect", "16:9"}).ok);
    const Taken taken = TakeFrom({"-mode", "race"});
    ASSERT_TRUE(taken.ok);
    EXPECT_EQ(taken.rest, (std::vector<std::string>{"-mode", "race"}));
    EXPECT_EQ(SCGetLanguage(), kSCLanguageEnglish);
    EXPECT_EQ(SCGetAspectRatio(), kSCAspect4x3);
    EXPECT_EQ(SCGetEuRgb60Mode(), 0);
    EXPECT_EQ(host_clock::GetMode(), host_clock::Mode::Virtual);
    EXPECT_EQ(host_options::Get().frames, 0u);
}

TEST_F(HostOptionsTest, BadOptionsAreRefusedWithAClearMessageAndChangeNothing)
{
    // Italian is the marker for "nothing changed": it is neither the default nor the Spanish that
    // each refused command line asks for.
    ASSERT_TRUE(TakeFrom({"--language", "italian"}).ok);
    struct Case {
        std::vector<std::string> args;
        // Searched for inside the error, so a case may give just the part that tells it apart.
        std::string message;
    };
    // Many values sit just outside a limit: realtime:17 against 16, 65536 against the highest
    // port, 4294967296 against the largest 32-bit number. An argument with two dashes is not taken
    // as a value, so "--tv --aspect 4:3" lacks one, while "-5" after --frames is read as a value
    // and refused as a number. A port of 0 is refused for --host-link, but --script-debug accepts
    // it.
    const Case cases[] = {
        {{"--speed", "9"}, "unknown host option --speed"},
        {{"--", "x"}, "unknown host option --"},
        {{"--tv"}, "--tv: missing its value"},
        {{"--tv", "--aspect", "4:3"}, "--tv: missing its value"},
        {{"--tv", "secam"}, "--tv: expected ntsc, pal or eurgb60, got \"secam\""},
        {{"--clock", "fast"}, "--clock: expected virtual or realtime, got \"fast\""},
        {{"--clock", "realtime:0"}, "--clock: expected virtual, realtime or realtime:N with N from 1 to 16, got \"realtime:0\""},
        {{"--clock", "realtime:17"}, "got \"realtime:17\""},
        {{"--clock", "realtime:"}, "got \"realtime:\""},
        {{"--clock", "realtime:4x"}, "got \"realtime:4x\""},
        {{"--clock", "virtual:4"}, "got \"virtual:4\""},
        {{"--aspect", "21:9"}, "--aspect: expected 4:3 or 16:9, got \"21:9\""},
        {{"--language", "klingon"}, "--language: expected japanese, english, german, french, spanish, italian or dutch, got \"klingon\""},
        {{"--frames", "0"}, "--frames: expected a whole number from 1 to 4294967295, got \"0\""},
        {{"--frames", "-5"}, "got \"-5\""},
        {{"--frames", "12x"}, "got \"12x\""},
        {{"--frames", "4294967296"}, "got \"4294967296\""},
        {{"--input", "/no/such/script.txt"}, "--input /no/such/script.txt: cannot read this file"},
        {{"--disc", "/no/such/disc"}, "--disc /no/such/disc: not a readable directory"},
        {{"--disc", m_tmp / "nand"}, "no identity file \"disc.id\""},
        {{"--nand", "/no/such/nand"}, "--nand /no/such/nand: not a writable directory"},
        {{"--video", "vulkan"}, "--video: expected none or gl, got \"vulkan\""},
        {{"--frame-out", m_tmp / "pictures"}, "--frame-out needs --video gl"},
        {{"--video", "gl", "--frame-out", m_tmp / "pictures:0"}, "EVERY a whole number from 1"},
        {{"--video", "gl", "--frame-out", m_tmp / "pictures:x"}, "EVERY a whole number from 1"},
        {{"--video", "gl", "--frame-out", m_tmp / "pictures:0:10"}, "EVERY a whole number from 1"},
        {{"--video", "gl", "--frame-out", m_tmp / "pictures:4:x"}, "EVERY a whole number from 1"},
        {{"--video", "gl", "--frame-out", ":5"}, "--frame-out: expected a directory"},
        {{"--video", "gl", "--frame-out", m_tmp / "input.txt"}, "not a writable directory"},
        {{"--window", "--video", "none"}, "--window shows what --video gl draws"},
        {{"--window", "0x480"}, "--window: expected WxH, each a whole number from 1 to 16384, got \"0x480\""},
        {{"--window", "640"}, "got \"640\""},
        {{"--window", "640x480x"}, "got \"640x480x\""},
        {{"--window", "16385x480"}, "got \"16385x480\""},
        {{"--online", "localhost:47610"}, "--online: expected ADDR:PORT (a numeric IPv4 address), got \"localhost:47610\""},
        {{"--online", "127.0.0.1"}, "got \"127.0.0.1\""},
        {{"--online", "127.0.0.1:0"}, "got \"127.0.0.1:0\""},
        {{"--online", "127.0.0.1:65536"}, "got \"127.0.0.1:65536\""},
        {{"--online", ":47610"}, "got \":47610\""},
        {{"--host-link", "0"}, "--host-link: expected a port from 1 to 65535, got \"0\""},
        {{"--script-debug", "65536"}, "--script-debug: expected a port from 0 to 65535, got \"65536\""},
        {{"--input-timeout", "0"}, "--input-timeout: expected a whole number of seconds from 1 to 3600, got \"0\""},
        {{"--input-timeout", "3601"}, "got \"3601\""},
        {{"--input-timeout", "5s"}, "got \"5s\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Puts a valid option ahead of the bad one. If Take applied options as it read them, the
        // language would already be Spanish when the error was found.
        args.insert(args.begin(), {"-track", "Canyon", "--language", "spanish"});
        const Taken taken = TakeFrom(args);
        EXPECT_FALSE(taken.ok);
        EXPECT_NE(taken.error.find(c.message), std::string::npos) << "got: " << taken.error;
        EXPECT_EQ(SCGetLanguage(), kSCLanguageItalian) << c.message; // the earlier good option was not applied
    }
}

// The pictures' directory is made when missing; EVERY defaults to every
// frame, FIRST to the first.
TEST_F(HostOptionsTest, VideoAndFrameOut)
{
    // Read before this test parses anything, so it relies on the initial defaults or on those the
    // previous test's TearDown restored.
    EXPECT_EQ(host_options::Get().video, host_options::Video::None);
    // The suffix is split from the path: "pictures:60" means the directory pictures with a picture
    // every 60 frames, starting from frame 0.
    Taken taken = TakeFrom({"--video", "gl", "--frame-out", m_tmp / "pictures:60"});
    ASSERT_TRUE(taken.ok) << taken.error;
    EXPECT_EQ(host_options::Get().video, host_options::Video::Gl);
    EXPECT_EQ(std::string(host_options::Get().frameOut), m_tmp / "pictures");
    EXPECT_EQ(host_options::Get().frameOutEvery, 60u);
    EXPECT_EQ(host_options::Get().frameOutFirst, 0u);
    // SetUp does not make this directory, so its presence shows that parsing the option did.
    EXPECT_TRUE(std::filesystem::is_directory(m_tmp / "pictures"));

    // With two numbers the first is EVERY and the second FIRST: "pictures:4:560" gives 4 and 560.
    taken = TakeFrom({"--video", "gl", "--frame-out", m_tmp / "pictures:4:560"});
    ASSERT_TRUE(taken.ok) << taken.error;
    EXPECT_EQ(std::string(host_options::Get().frameOut), m_tmp / "pictures");
    EXPECT_EQ(host_options::Get().frameOutEvery, 4u);
    EXPECT_EQ(host_options::Get().frameOutFirst, 560u);

    taken = TakeFrom({"--video", "gl", "--frame-out", m_tmp / "pictures"});
    ASSERT_TRUE(taken.ok) << taken.error;
    EXPECT_EQ(std::string(host_options::Get().frameOut), m_tmp / "pictures");
    EXPECT_EQ(host_options::Get().frameOutEvery, 1u);
    EXPECT_EQ(host_options::Get().frameOutFirst, 0u);
    taken = TakeFrom({"--video", "none"});
    ASSERT_TRUE(taken.ok);
    // An unset frameOut is an empty string here, not a null pointer as onlineKeys is, so its first
    // character can be read directly.
    EXPECT_EQ(host_options::Get().frameOut[0], '\0');
}

// A window draws through gl and keeps real time unless told otherwise; its
// size is the next argument only when that is one.
TEST_F(HostOptionsTest, WindowAndFullscreen)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> rest;
        uint32_t width, height;
        bool fullscreen;
        host_clock::Mode clock;
    };
    using enum host_clock::Mode;
    // A width and height of 0 mean that no size was given. In the first case "-mode" follows
    // --window and stays with the game. The fourth case has no --window at all, yet the loop
    // expects a window, so --fullscreen implies one. Only the case with an explicit --clock
    // virtual leaves real time.
    const Case cases[] = {
        {{"--window", "-mode", "race"}, {"-mode", "race"}, 0, 0, false, RealTime},
        {{"-mode", "race", "--window", "1280x720"}, {"-mode", "race"}, 1280, 720, false, RealTime},
        {{"--window", "--clock", "virtual", "-seed", "7"}, {"-seed", "7"}, 0, 0, false, Virtual},
        {{"--fullscreen", "--video", "gl"}, {}, 0, 0, true, RealTime},
        {{"--window", "800x600", "--fullscreen"}, {}, 800, 600, true, RealTime},
    };
    for (const Case& c : cases) {
        const Taken taken = TakeFrom(c.args);
        ASSERT_TRUE(taken.ok) << taken.error;
        EXPECT_EQ(taken.rest, c.rest);
        const host_options::Options& o = host_options::Get();
        EXPECT_TRUE(o.window);
        EXPECT_EQ(o.video, host_options::Video::Gl);
        EXPECT_EQ(o.windowWidth, c.width);
        EXPECT_EQ(o.windowHeight, c.height);
        EXPECT_EQ(o.fullscreen, c.fullscreen);
        EXPECT_EQ(host_clock::GetMode(), c.clock);
    }
    ASSERT_TRUE(TakeFrom({}).ok);
    EXPECT_FALSE(host_options::Get().window);
    EXPECT_EQ(host_clock::GetMode(), Virtual);
}

// Each listener that a non-loopback --tool-bind opens to other machines is
// named; loopback, or no listener, says nothing.
TEST_F(HostOptionsTest, AToolBindOffLoopbackNamesWhatItExposes)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> named;
    } cases[] = {
        {{"--tool-bind", "0.0.0.0", "--script-debug", "4000", "--preview-link", "4001"},
         {"--script-debug", "--preview-link"}},
        {{"--tool-bind", "192.168.1.5", "--host-link", "4002"}, {"--host-link"}},
        {{"--tool-bind", "127.0.0.2", "--script-debug", "4000"}, {}},
        {{"--tool-bind", "0.0.0.0", "--script-debug", "0"}, {"--script-debug"}},
        {{"--tool-bind", "0.0.0.0"}, {}},
    };
    for (const auto& c : cases) {
        // Capturing starts before the parse because the warnings are printed during it.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(TakeFrom(c.args).ok);
        const std::string said = testing::internal::GetCapturedStderr();
        size_t lines = 0;
        // Counts the occurrences of the word, so a warning too many fails as well as a missing
        // one. The first case needs exactly two, one for each listener.
        for (size_t at = said.find("warning"); at != std::string::npos; at = said.find("warning", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.named.size()) << said;
        for (const std::string& option : c.named)
            EXPECT_NE(said.find("exposes " + option), std::string::npos) << said;
    }
}

// With a limit of 3 the first two retraces must pass without a stop request, and the third must
// raise it.
TEST_F(HostOptionsTest, TheFrameLimitStopsAfterThatManyRetraces)
{
    ASSERT_TRUE(TakeFrom({"--frames", "3"}).ok);
    VIInit();
    for (int i = 0; i < 2; ++i) {
        VIWaitForRetrace();
        EXPECT_FALSE(host_stop::Requested());
    }
    VIWaitForRetrace();
    EXPECT_TRUE(host_stop::Requested());
}

// Each block runs in a child process, so its handlers, signals and exit do not touch the test
// program. The first exits with 0 only if no stop was requested right after the signal and both
// the stop and the power-off were there after one retrace.
TEST(HostStopDeathTest, ASignalPressesPowerAndASecondEndsTheProgram)
{
    // The press arrives at the next retrace poll; with no game callback the
    // console switches off, which stops the program cleanly.
    EXPECT_EXIT(
        {
            host_stop::InstallSignalHandlers();
            VIInit();
            raise(SIGTERM);
            const bool before = host_stop::Requested();
            VIWaitForRetrace();
            const bool after = host_stop::Requested() && host_os::GetHandOver() == host_os::HandOver::PowerOff;
            std::exit(!before && after ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // No retrace comes between the two signals, so the second arrives while the first press is
    // still waiting. The child must die from SIGINT itself. Reaching std::exit(0) would mean it
    // survived, and the test would fail.
    EXPECT_EXIT(
        {
            host_stop::InstallSignalHandlers();
            raise(SIGINT);
            raise(SIGINT);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

} // namespace
