/*
 * Parses controller scripts from text, files and pipes, and checks the states, console events and
 * errors that come out. Parse and Load fill an InputScript, StateAt and Events answer questions
 * about it, and host_input plays an installed script against the video retrace count. A Parse or
 * Load that fails leaves the script's earlier content in place. The installed script is state
 * shared by the whole program, so each test that installs one removes it with SetScript(nullptr)
 * at its end.
 */
#include "platform/controllers/InputScript.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "platform/controllers/KBD.h"
#include "platform/controllers/PAD.h"
#include "platform/controllers/WPAD.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSReset.h"
#include "platform/vi/VI.h"

namespace {

// Passes the text on as a pointer and a length. A caller that only wants the result leaves out the
// error record, and a local one takes its place, so the parser is handed a real record in both
// cases.
bool Parse(InputScript& script, const std::string& text, InputScriptError* error = nullptr)
{
    InputScriptError ignored{};
    return script.Parse(text.data(), text.size(), error != nullptr ? error : &ignored);
}

TEST(InputScriptTest, LinesBecomeStatesInTheLibrariesUnits)
{
    InputScript script;
    ASSERT_TRUE(Parse(script, "# a comment line\n"
                              "\n"
                              "0 remote0 nunchuk buttons=A,z stick=1,-0.5 acc=0,0.6,-1 pointer=0.25,-1 battery=low\r\n"
                              "5 remote1 classic buttons=ZL,home,right rstick=-1,0.5 id=9   # trailing comment\n"
                              "5 pad2 on buttons=START,L stick=0.5,-1 rstick=1,0 triggers=1,0.5\n"));

    const InputScriptState* nunchuk = script.StateAt(InputScriptRemote(0), 0);
    ASSERT_NE(nunchuk, nullptr);
    EXPECT_EQ(nunchuk->line, 3u);
    EXPECT_TRUE(nunchuk->present);
    EXPECT_EQ(nunchuk->device, kWPADDevNunchuk);
    EXPECT_EQ(nunchuk->buttons, kWPADButtonA | kWPADButtonZ);
    EXPECT_EQ(nunchuk->stick[0], kWPADNunchukStickFullScale);
    EXPECT_EQ(nunchuk->stick[1], -38); // half of 75, rounded away from zero
    // 0.6 g becomes 60, at 100 counts per g.
    EXPECT_EQ(nunchuk->acc[1], 60);
    EXPECT_EQ(nunchuk->acc[2], -kWPADAccCountsPerG);
    EXPECT_FLOAT_EQ(nunchuk->pointer[0], 0.25f);
    EXPECT_FLOAT_EQ(nunchuk->pointer[1], -1.0f);
    EXPECT_TRUE(nunchuk->lowBattery);
    EXPECT_EQ(nunchuk->id, 1); // channel + 1 by default

    const InputScriptState* classic = script.StateAt(InputScriptRemote(1), 5);
    ASSERT_NE(classic, nullptr);
    // With a classic controller the names in buttons= go to extButtons, so the remote's own
    // buttons stay 0.
    EXPECT_EQ(classic->buttons, 0);
    EXPECT_EQ(classic->extButtons, kWPADClassicZL | kWPADClassicHome | kWPADClassicRight);
    EXPECT_EQ(classic->stick2[0], -kWPADClassicStickFullScale);
    EXPECT_EQ(classic->stick2[1], 161);
    EXPECT_EQ(classic->id, 9);
    EXPECT_FALSE(classic->lowBattery);

    const InputScriptState* pad = script.StateAt(InputScriptPad(2), 5);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->buttons, kPADButtonStart | kPADTriggerL);
    EXPECT_EQ(pad->stick[1], -kPADStickFullScale);
    EXPECT_EQ(pad->stick2[0], kPADStickFullScale);
    EXPECT_EQ(pad->triggers[0], 255);
    // Triggers run from 0 to 255: 0.5 gives 127.5, which rounds up to 128.
    EXPECT_EQ(pad->triggers[1], 128);
}

TEST(InputScriptTest, ALineHoldsUntilTheControllersNextLine)
{
    InputScript script;
    ASSERT_TRUE(Parse(script, "10 remote0 alone buttons=A\n"
                              "10 remote2 alone\n"
                              "20 remote0 off\n"
                              "25 remote0 alone buttons=B\n"));
    // StateAt gives the controller's latest line at or before the frame. Before the first line
    // there is none, hence null. An off line is different: it gives a state whose present is
    // false, so callers have to check both.
    EXPECT_EQ(script.StateAt(InputScriptRemote(0), 9), nullptr);
    EXPECT_EQ(script.StateAt(InputScriptRemote(0), 10)->buttons, kWPADButtonA);
    EXPECT_EQ(script.StateAt(InputScriptRemote(0), 19)->buttons, kWPADButtonA);
    EXPECT_FALSE(script.StateAt(InputScriptRemote(0), 20)->present);
    EXPECT_FALSE(script.StateAt(InputScriptRemote(0), 24)->present);
    EXPECT_EQ(script.StateAt(InputScriptRemote(0), 25)->buttons, kWPADButtonB);
    EXPECT_EQ(script.StateAt(InputScriptRemote(0), 0xFFFFFFFFu)->line, 4u);
    EXPECT_EQ(script.StateAt(InputScriptRemote(1), 100), nullptr);
    // Valid controller numbers run from 0 to kInputScriptControllers - 1. One step past either end
    // gives null, as does remote1, which has no line.
    EXPECT_EQ(script.StateAt(kInputScriptControllers, 100), nullptr);
    EXPECT_EQ(script.StateAt(-1, 100), nullptr);
}

TEST(InputScriptTest, KeyboardLinesHoldKeysByNameOrCodeAndSetLocks)
{
    InputScript script;
    // Keys can be given as names in either case, or as codes in hexadecimal or decimal. They are
    // stored as USB HID usage codes in the order written: lshift is 0xE1, A is 0x04, and 58 stays
    // decimal 58.
    ASSERT_TRUE(Parse(script, "5 kbd2 on keys=lshift,A,grave,0x53,58,f12 locks=caps,scroll\n"
                              "6 kbd2 on\n"
                              "7 kbd2 off\n"));
    const InputScriptState* held = script.StateAt(InputScriptKeyboard(2), 5);
    ASSERT_NE(held, nullptr);
    const std::vector<uint8_t> keys(held->keys, held->keys + held->keyCount);
    EXPECT_EQ(keys, (std::vector<uint8_t>{0xE1, 0x04, 0x35, 0x53, 58, 0x45}));
    EXPECT_TRUE(held->locksGiven);
    EXPECT_EQ(held->locks, KBD_MS_CAPS_LOCK | KBD_MS_SCROLL_LOCK);
    // A line replaces the controller's earlier one as a whole, so a bare "on" lets go of all the
    // keys held at frame 5. locksGiven is false here, which tells a line without a locks field
    // from one that sets the locks.
    const InputScriptState* released = script.StateAt(InputScriptKeyboard(2), 6);
    EXPECT_TRUE(released->present);
    EXPECT_EQ(released->keyCount, 0u);
    EXPECT_FALSE(released->locksGiven);
    EXPECT_FALSE(script.StateAt(InputScriptKeyboard(2), 7)->present);
    EXPECT_FALSE(script.Names(InputScriptKeyboard(1)));
}

TEST(InputScriptTest, ErrorsNameTheLineAndKeepTheOldScript)
{
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"10 remote0", "FRAME CONTROLLER DEVICE"},
        {"x remote0 alone", "whole number"},
        {"-1 remote0 alone", "whole number"},
        {"4294967296 remote0 alone", "whole number"},
        {"10 remote4 alone", "unknown controller"},
        {"10 wheel0 alone", "unknown controller"},
        {"10 remote0 on", "unknown remote device"},
        {"10 pad0 nunchuk", "unknown pad state"},
        {"10 remote0 alone colour=red", "unknown field"},
        {"10 remote0 alone buttons", "not a field"},
        {"10 remote0 alone stick=0,0", "does not apply"},
        {"10 remote0 nunchuk rstick=0,0", "does not apply"},
        {"10 pad0 on acc=0,0,0", "does not apply"},
        {"10 remote0 off buttons=A", "does not apply"},
        {"10 remote0 alone buttons=Z", "unknown button"},
        {"10 remote0 classic buttons=1", "unknown classic controller button"},
        {"10 pad0 on buttons=HOME", "unknown pad button"},
        {"10 remote0 alone buttons=A,", "unknown button"},
        {"10 remote0 alone acc=0,0", "takes 3 numbers"},
        {"10 remote0 alone acc=0,0,0,0", "takes 3 numbers"},
        {"10 remote0 alone acc=0,4.5,0", "outside"},
        {"10 remote0 alone pointer=nan,0", "outside"},
        {"10 remote0 alone pointer=0,x", "not a number"},
        {"10 remote0 alone pointer=0.0000000000000000000000000000000000000001,0", "not a number"},
        {"10 pad0 on triggers=-0.1,0", "outside"},
        {"10 remote0 alone id=0", "id is"},
        {"10 remote0 alone id=256", "id is"},
        {"10 remote0 alone battery=flat", "battery"},
        {"10 remote0 alone buttons=A buttons=B", "given twice"},
        {"10 remote0 alone buttons=A pointer=0,0 acc=0,0,0 battery=ok id=1 id=2 id=3 id=4 id=5 id=6", "too many"},
        {"4 remote1 alone", "frame order"},
        {"5 pad3 off", "already has a line for frame 5"},
        {"10 console", "FRAME console|drive STATE"},
        {"10 console reset now", "FRAME console|drive STATE"},
        {"10 console eject", "unknown console button"},
        {"10 drive open", "unknown drive state"},
        {"x drive ready", "whole number"},
        {"4 console power", "frame order"},
        {"10 kbd4 on", "unknown controller"},
        {"10 kbd0 alone", "unknown keyboard state"},
        {"10 kbd0 on keys=a,nokey", "unknown key"},
        {"10 kbd0 on keys=256", "unknown key"},
        {"10 kbd0 on keys=0x0", "unknown key"},
        {"10 kbd0 on keys=a,A", "given twice"},
        {"10 kbd0 on keys=a,b,c,d,e,f,g", "at most 6"},
        {"10 kbd0 on locks=shift", "unknown lock"},
        {"10 kbd0 off keys=a", "does not apply"},
        {"10 remote0 alone keys=a", "does not apply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        InputScript script;
        ASSERT_TRUE(Parse(script, "10 remote0 alone buttons=A\n"));
        InputScriptError error{};
        EXPECT_FALSE(Parse(script, std::string("# header\n5 pad3 on\n") + c.line + "\n", &error));
        EXPECT_EQ(error.line, 3u);
        EXPECT_NE(std::string(error.message).find(c.says), std::string::npos) << error.message;
        // The script that was there is untouched.
        ASSERT_NE(script.StateAt(InputScriptRemote(0), 10), nullptr);
        EXPECT_EQ(script.StateAt(InputScriptRemote(0), 10)->buttons, kWPADButtonA);
    }
}

TEST(InputScriptTest, ConsoleLinesPressButtonsAndSetTheDriveAtTheirFrame)
{
    InputScript script;
    InputScriptError error{};
    EXPECT_FALSE(Parse(script, "5 drive nodisc\n5 console reset\n5 drive ready\n", &error));
    EXPECT_EQ(error.line, 3u);
    EXPECT_NE(std::string(error.message).find("already has a line for frame 5 (line 1)"), std::string::npos);

    ASSERT_TRUE(Parse(script, "0 console power\n"
                              "2 remote0 alone\n"
                              "3 DRIVE NoDisc\n"
                              "3 console reset   # with the disc out\n"
                              "6 drive ready\n"));
    uint32_t count = 0;
    const InputScriptEvent* events = script.Events(&count);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(events[1].kind, InputScriptEvent::kDrive);
    EXPECT_EQ(events[1].driveState, kDVDStateNoDisc);
    EXPECT_EQ(events[1].line, 3u);
    EXPECT_NE(script.StateAt(InputScriptRemote(0), 2), nullptr); // controller lines are unaffected

    TempDir disc;
    disc.Write("disc.id", "TEST00");
    // The first two steps below expect a ready drive before a drive line has played, so a disc
    // folder is in place before DVDInit.
    ASSERT_EQ(host_dvd::SetRoot(disc.Path().c_str()), host_dvd::RootStatus::Ok);
    DVDInit();
    host_os::Reset();
    // The callbacks are lambdas without captures, which can use static variables but not ordinary
    // locals. A static is initialised only once, so the counts are set to 0 by hand in case the
    // test runs again in the same process.
    static int resets, powers;
    resets = powers = 0;
    OSSetResetCallback([] { ++resets; });
    OSSetPowerCallback([] { ++powers; });
    VIInit();
    host_input::SetScript(&script);
    struct Step {
        int resets, powers;
        int32_t drive;
    };
    // After retraces 1 .. 6: each line acts in the poll that reaches its frame.
    const Step steps[] = {{0, 1, kDVDStateReady},   {0, 1, kDVDStateReady},   {1, 1, kDVDStateNoDisc},
                          {1, 1, kDVDStateNoDisc}, {1, 1, kDVDStateNoDisc}, {1, 1, kDVDStateReady}};
    // The power press of frame 0 is counted at the first retrace. Both lines of frame 3 act at the
    // third: the drive loses its disc and resets goes to 1 in the same poll. The drive then stays
    // empty through retraces 4 and 5, until the line at frame 6.
    for (const Step& step : steps) {
        VIWaitForRetrace();
        SCOPED_TRACE(host_vi::GetRetraceCount());
        EXPECT_EQ(resets, step.resets);
        EXPECT_EQ(powers, step.powers);
        EXPECT_EQ(DVDGetDriveStatus(), step.drive);
    }
    // The video starts again, and the script with it.
    VIInit();
    // The retrace count began again, so the line at frame 0 plays a second time and powers goes
    // from 1 to 2. Once the script is removed, a further retrace adds nothing.
    VIWaitForRetrace();
    EXPECT_EQ(powers, 2);
    host_input::SetScript(nullptr);
    VIWaitForRetrace();
    EXPECT_EQ(powers, 2);
    host_os::Reset();
}

TEST(InputScriptTest, LoadsFilesAndReportsFileErrorsWithoutALine)
{
    TempDir tmp;
    tmp.Write("play.input", "0 pad1 on buttons=A\n");
    InputScript script;
    InputScriptError error{};
    ASSERT_TRUE(script.Load((tmp / "play.input").c_str(), &error));
    EXPECT_EQ(script.StateAt(InputScriptPad(1), 0)->buttons, kPADButtonA);

    EXPECT_FALSE(script.Load((tmp / "missing.input").c_str(), &error));
    // Script lines count from 1, so 0 means that the error concerns the file itself. The message
    // then has to name the file.
    EXPECT_EQ(error.line, 0u);
    EXPECT_NE(std::string(error.message).find("missing.input"), std::string::npos);
    // The script loaded before survives the failed Load.
    EXPECT_NE(script.StateAt(InputScriptPad(1), 0), nullptr);
}

// Only what has an end is read: a directory or a device such as /dev/zero
// is refused as such, and the script that was there stays.
TEST(InputScriptTest, RefusesWhatIsNotARegularFileOrAPipe)
{
    TempDir tmp;
    InputScript script;
    InputScriptError error{};
    ASSERT_TRUE(Parse(script, "0 pad1 on buttons=A\n"));
    // Both paths are tried on the same script, so its pad1 line has to survive two refusals in a
    // row.
    for (const std::string& path : {tmp.Path(), std::string("/dev/zero")}) {
        EXPECT_FALSE(script.Load(path.c_str(), &error)) << path;
        EXPECT_EQ(error.line, 0u);
        EXPECT_NE(std::string(error.message).find(path + ": "), std::string::npos) << error.message;
        EXPECT_NE(std::string(error.message).find("not a regular file or a pipe"), std::string::npos)
            << error.message;
        EXPECT_NE(script.StateAt(InputScriptPad(1), 0), nullptr);
    }
}

// A pipe is read to its end, with the same 64 MiB limit as a file.
TEST(InputScriptTest, ReadsAPipeToItsEndUnderTheSameLimit)
{
    // Each script is `padding` empty lines, then its last line (written in
    // pieces: the game heap has no room for 64 MiB of test text).
    struct Case {
        size_t padding;
        const char* last;
        bool loads;
    };
    // The last line is 20 bytes long with its newline, so 64 MiB - 20 bytes of padding reaches the
    // limit exactly and must still load. The third case is one byte over it. Even the 200000 bytes
    // of the first are more than a Linux pipe holds by default, so the writer needs a thread of
    // its own: writing it all before Load would block.
    const Case cases[] = {
        {200000, "9 pad1 on buttons=B\n", true},
        {64u * 1024 * 1024 - 20, "9 pad1 on buttons=B\n", true}, // 64 MiB exactly
        {64u * 1024 * 1024 + 1, "", false},
    };
    // The writer sees the reader's early close as an error, not a signal.
    struct sigaction ignore = {};
    struct sigaction saved = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::thread writer([&] {
            static const std::string piece(4096, '\n');
            bool ok = true;
            // A write to a pipe may take fewer bytes than it was offered, so `left` drops by what
            // was really written. A failed write, such as after the reader has closed its end,
            // stops the loop.
            for (size_t left = c.padding; ok && left > 0;) {
                const ssize_t n = write(fds[1], piece.data(), std::min(left, piece.size()));
                ok = n > 0;
                left -= ok ? static_cast<size_t>(n) : 0;
            }
            if (ok)
                ok = write(fds[1], c.last, std::strlen(c.last)) >= 0;
            // The reader sees the end of the input only when the write end is closed. Without this
            // a Load that reads to the end would wait for ever, so it is done after a failed write
            // too.
            close(fds[1]);
        });
        InputScript script;
        InputScriptError error{};
        // /dev/fd/N names a descriptor this process already has open, which lets Load, which takes
        // a path, reach an unnamed pipe.
        const std::string path = "/dev/fd/" + std::to_string(fds[0]);
        EXPECT_EQ(script.Load(path.c_str(), &error), c.loads) << error.message;
        close(fds[0]); // a reader that gave up early must not leave the writer blocked
        writer.join();
        if (c.loads) {
            ASSERT_NE(script.StateAt(InputScriptPad(1), 9), nullptr);
            EXPECT_EQ(script.StateAt(InputScriptPad(1), 9)->buttons, kPADButtonB);
        } else {
            EXPECT_NE(std::string(error.message).find("larger than 64 MiB"), std::string::npos) << error.message;
        }
    }
    // Signal actions belong to the whole process, so the earlier one is put back for the tests
    // that follow.
    sigaction(SIGPIPE, &saved, nullptr);
}

TEST(InputScriptTest, HostPlaysTheInstalledScriptAtTheCurrentFrame)
{
    TempDir tmp;
    // Both lines set remote0 at frame 0, so the file fails at its second line.
    tmp.Write("bad.input", "0 remote0 alone\n0 remote0 nunchuk\n");
    InputScriptError error{};
    EXPECT_FALSE(host_input::LoadScriptFile((tmp / "bad.input").c_str(), &error));
    EXPECT_EQ(error.line, 2u);
    EXPECT_EQ(host_input::CurrentState(InputScriptRemote(0)), nullptr); // nothing installed

    // A line at frame 0 holds from then on, so CurrentState finds it whatever retrace count
    // earlier tests have left behind.
    tmp.Write("good.input", "0 remote0 alone\n");
    ASSERT_TRUE(host_input::LoadScriptFile((tmp / "good.input").c_str(), &error));
    EXPECT_NE(host_input::CurrentState(InputScriptRemote(0)), nullptr);
    host_input::SetScript(nullptr);
    EXPECT_EQ(host_input::CurrentState(InputScriptRemote(0)), nullptr);
}

} // namespace
