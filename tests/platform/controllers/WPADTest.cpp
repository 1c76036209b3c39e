/*
 * Drives the remote library from scripted and live input, and checks what it reports and calls
 * back. Play installs a script, GoTo moves the video forward, and a probe takes up what the
 * current frame says and runs the callbacks, which append to s_events. A connection or extension
 * change is therefore seen only after a probe, and tests clear s_events first when only later
 * calls matter.
 */
#include "platform/controllers/WPAD.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controllers/KPAD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

namespace {

// What the library called back, in order.
struct Event {
    char kind; // 'c' connect, 'e' extension, 's' sampling, 'i' information
    int32_t chan;
    // The result or device type handed to the callback. Sampling callbacks get neither, so theirs
    // is 0.
    int32_t value;
    // Lets EXPECT_EQ compare whole lists of events, order included.
    bool operator==(const Event&) const = default;
};
// The callbacks are plain functions and get only a channel and a value, so what they record has to
// be global. SetUp empties it for each test.
std::vector<Event> s_events;

void OnConnect(int32_t chan, int32_t result) { s_events.push_back({'c', chan, result}); }
void OnExtension(int32_t chan, int32_t type) { s_events.push_back({'e', chan, type}); }
void OnSample(int32_t chan) { s_events.push_back({'s', chan, 0}); }
void OnInfo(int32_t chan, int32_t result) { s_events.push_back({'i', chan, result}); }

class WPADTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        WPADInit();
        KPADInit();
        for (int32_t chan = 0; chan < kWPADChannels; ++chan) {
            WPADSetConnectCallback(chan, OnConnect);
            WPADSetExtensionCallback(chan, OnExtension);
            KPADSetSamplingCallback(chan, OnSample);
        }
        s_events.clear();
    }
    void TearDown() override
    {
        // The script and the live states are shared by the whole program and would reach the next
        // test. m_script also belongs to this fixture, so it is uninstalled before it is
        // destroyed.
        host_input::SetScript(nullptr);
        for (int controller = 0; controller < kInputScriptControllers; ++controller)
            host_input::SetLiveState(controller, nullptr);
    }

    void Play(const std::string& text)
    {
        InputScriptError error{};
        // On a bad script ASSERT_TRUE returns from Play alone: the test goes on, with this script
        // not installed.
        ASSERT_TRUE(m_script.Parse(text.data(), text.size(), &error)) << error.line << ": " << error.message;
        host_input::SetScript(&m_script);
    }

    // Moves to video frame `frame`.
    static void GoTo(uint32_t frame)
    {
        // Moves only forward. If the count has already reached the frame, nothing happens.
        while (host_vi::GetRetraceCount() < frame)
            VIWaitForRetrace();
    }

    static int32_t Probe(int32_t chan, uint32_t* type = nullptr)
    {
        uint32_t ignored = 0;
        return WPADProbe(chan, type != nullptr ? type : &ignored);
    }

    InputScript m_script;
};

TEST_F(WPADTest, NothingIsConnectedWithoutAScript)
{
    uint32_t type = 0;
    EXPECT_EQ(WPADProbe(0, &type), kWPADNoController);
    EXPECT_EQ(type, kWPADDevNone);
    WPADStatusEx status{};
    WPADRead(0, &status);
    EXPECT_EQ(status.err, kWPADNoController);
    KPADStatus sample{};
    // KPADRead returns how many samples it delivered, here none.
    EXPECT_EQ(KPADRead(0, &sample, 1), 0);
    EXPECT_TRUE(s_events.empty());
    EXPECT_EQ(WPADGetStatus(), kWPADStatusSetUp);
}

TEST_F(WPADTest, ARemoteConnectsAndIsSampledAtEachProbe)
{
    Play("2 remote1 alone buttons=A,HOME acc=0.5,0,1 id=7\n");
    EXPECT_EQ(Probe(1), kWPADNoController);
    GoTo(2);
    uint32_t type = 0;
    EXPECT_EQ(WPADProbe(1, &type), kWPADOk);
    EXPECT_EQ(type, kWPADDevRemote);
    EXPECT_EQ(Probe(1), kWPADOk);
    // The probe at frame 0 found nothing and called nothing back. Of the two at frame 2, the first
    // connects and samples, the second only samples.
    EXPECT_EQ(s_events, (std::vector<Event>{{'c', 1, kWPADOk}, {'s', 1, 0}, {'s', 1, 0}}));

    WPADStatusEx status{};
    WPADRead(1, &status);
    EXPECT_EQ(status.err, kWPADOk);
    EXPECT_EQ(status.dev, kWPADDevRemote);
    EXPECT_EQ(status.button, kWPADButtonA | kWPADButtonHome);
    EXPECT_EQ(status.acc[0], 50);
    EXPECT_EQ(status.acc[2], 100);
    uint8_t address[6];
    WPADGetAddress(1, address);
    EXPECT_EQ(address[0], 0x02);
    // The id field of the script becomes the last byte of the address, and for a channel without a
    // remote that byte is 0.
    EXPECT_EQ(address[5], 7);
    WPADGetAddress(0, address);
    EXPECT_EQ(address[5], 0);
}

TEST_F(WPADTest, ReportsCarryExtensionDataOnlyInTheMatchingFormat)
{
    Play("0 remote0 nunchuk stick=1,-1\n"
         "0 remote1 classic buttons=A stick=-1,0 rstick=0,1\n");
    Probe(0);
    Probe(1);
    WPADStatusEx status{};
    WPADRead(0, &status);
    EXPECT_EQ(status.dev, kWPADDevRemote); // the format was never set
    EXPECT_EQ(status.nunchukStick[0], 0);

    // The format decides what a report carries, and it counts from the next WPADRead on, with no
    // probe in between.
    WPADSetDataFormat(0, kWPADFormatNunchuk);
    WPADRead(0, &status);
    EXPECT_EQ(status.dev, kWPADDevNunchuk);
    EXPECT_EQ(status.nunchukStick[0], kWPADNunchukStickFullScale);
    EXPECT_EQ(status.nunchukStick[1], -kWPADNunchukStickFullScale);

    WPADSetDataFormat(1, kWPADFormatClassicPointer);
    WPADRead(1, &status);
    EXPECT_EQ(status.dev, kWPADDevClassic);
    EXPECT_EQ(status.classicButton, kWPADClassicA);
    EXPECT_EQ(status.classicStickL[0], -kWPADClassicStickFullScale);
    EXPECT_EQ(status.classicStickR[1], kWPADClassicStickFullScale);

    // Each stick is held to its own full scale: 100 is past the nunchuk's 75, and -400 past the
    // classic controller's range.
    status.nunchukStick[0] = 100;
    status.classicStickR[0] = -400;
    WPADClampStick(1, &status, 3);
    EXPECT_EQ(status.nunchukStick[0], kWPADNunchukStickFullScale);
    EXPECT_EQ(status.classicStickR[0], -kWPADClassicStickFullScale);
}

TEST_F(WPADTest, AnExtensionSettlesOverTwoProbes)
{
    Play("0 remote0 alone\n"
         "3 remote0 classic\n");
    // The remote has to connect on its own first, so that the line at frame 3 adds an extension to
    // a known remote.
    Probe(0);
    GoTo(3);
    s_events.clear();
    uint32_t type = 0;
    // The first probe after the change reports busy and a device still initialising, the second
    // the classic controller. Each one calls the extension callback before the sampling callback.
    EXPECT_EQ(WPADProbe(0, &type), kWPADBusy);
    EXPECT_EQ(type, kWPADDevInitialising);
    EXPECT_EQ(WPADProbe(0, &type), kWPADOk);
    EXPECT_EQ(type, kWPADDevClassic);
    EXPECT_EQ(s_events, (std::vector<Event>{{'e', 0, kWPADDevInitialising}, {'s', 0, 0},
                                            {'e', 0, kWPADDevClassic}, {'s', 0, 0}}));
}

TEST_F(WPADTest, ASentAwayRemoteReturnsAtItsNextLineWhenConnectionsAreAccepted)
{
    Play("0 remote0 alone buttons=A\n"
         "4 remote0 alone buttons=B\n"
         "8 remote0 alone\n");
    Probe(0);
    WPADControlMotor(0, kWPADMotorRumble);
    EXPECT_TRUE(host_wpad::GetChannel(0).motorOn);
    WPADDisconnect(0);
    EXPECT_FALSE(host_wpad::GetChannel(0).connected);
    EXPECT_FALSE(host_wpad::GetChannel(0).motorOn);
    s_events.clear();
    EXPECT_EQ(Probe(0), kWPADNoController);
    EXPECT_EQ(s_events, (std::vector<Event>{{'c', 0, kWPADNoController}}));
    GoTo(3);
    EXPECT_EQ(Probe(0), kWPADNoController); // still the line it was sent away on

    // While connections are refused, the line at frame 4 cannot bring the remote back, but it is
    // not used up: once they are accepted again, a probe at the same frame connects.
    WPADSetAcceptConnection(false);
    GoTo(4);
    EXPECT_EQ(Probe(0), kWPADNoController);
    WPADSetAcceptConnection(true);
    EXPECT_EQ(Probe(0), kWPADOk);
    GoTo(8);
    EXPECT_EQ(Probe(0), kWPADOk); // a new line of a connected remote changes nothing
}

TEST_F(WPADTest, RemotesLeaveWhenTheScriptTurnsThemOff)
{
    Play("0 remote2 nunchuk\n"
         "1 remote2 off\n");
    EXPECT_EQ(Probe(2), kWPADOk);
    GoTo(1);
    s_events.clear();
    EXPECT_EQ(Probe(2), kWPADNoController);
    EXPECT_EQ(s_events, (std::vector<Event>{{'c', 2, kWPADNoController}}));
}

TEST_F(WPADTest, RequestsCompleteAtTheNextProbe)
{
    Play("0 remote3 alone battery=low\n");
    WPADInfo info{};
    // The script has remote3 from frame 0, but no probe has taken it up yet, so the request is
    // refused at once.
    EXPECT_EQ(WPADGetInfoAsync(3, &info, OnInfo), kWPADNoController);
    Probe(3);
    EXPECT_EQ(WPADGetInfoAsync(3, &info, OnInfo), kWPADOk);
    s_events.clear();
    Probe(3);
    // The information callback comes ahead of the sampling of the same probe. `info` was passed by
    // address, so it has to live until then.
    EXPECT_EQ(s_events.front(), (Event{'i', 3, kWPADOk}));
    EXPECT_NE(info.lowBattery, 0u);
}

// A connect callback that probes again, as the game's does.
void ProbingConnect(int32_t chan, int32_t result)
{
    uint32_t type = 0;
    // Records the result of the inner probe, not the one handed in. An inner probe that ran its
    // own round of callbacks would show up as extra events.
    s_events.push_back({'c', chan, WPADProbe(chan, &type)});
    (void)result;
}

TEST_F(WPADTest, ProbesInsideCallbacksRunNoSecondRound)
{
    Play("0 remote0 alone\n");
    WPADSetConnectCallback(0, ProbingConnect);
    Probe(0);
    EXPECT_EQ(s_events, (std::vector<Event>{{'c', 0, kWPADOk}, {'s', 0, 0}}));
}

TEST_F(WPADTest, PointerFollowsTheScriptOnlyWhileEnabled)
{
    Play("0 remote0 alone pointer=0.5,-0.5\n"
         "1 remote0 alone pointer=-1,1\n");
    Probe(0);
    KPADStatus sample{};
    ASSERT_EQ(KPADRead(0, &sample, 1), 1);
    // The script points at 0.5, but the position stays at 0 until the pointer is enabled. After
    // that the next KPADRead takes it up without another probe.
    EXPECT_EQ(sample.pos.x, 0.0f);
    KPADEnableDPD(0);
    KPADRead(0, &sample, 1);
    EXPECT_EQ(sample.pos.x, 0.5f);
    EXPECT_EQ(sample.pos.y, -0.5f);
    KPADDisableDPD(0);
    GoTo(1);
    KPADRead(0, &sample, 1);
    EXPECT_EQ(sample.pos.x, 0.5f); // stays where it was last seen
    EXPECT_FALSE(host_kpad::IsDpdEnabled(0));
}

} // namespace

TEST_F(WPADTest, LiveControllersPlayWhereTheScriptNamesNone)
{
    Play("0 remote1 alone buttons=B\n");
    InputScriptState live{};
    // For a live state, `line` serves as the number of the change. It is what tells a new state
    // from the one a remote was sent away on.
    live.line = 1;
    live.present = true;
    live.device = kWPADDevRemote;
    live.buttons = kWPADButtonA;
    host_input::SetLiveState(InputScriptRemote(0), &live);
    host_input::SetLiveState(InputScriptRemote(1), &live); // the script's remote wins here
    EXPECT_EQ(Probe(0), kWPADOk);
    EXPECT_EQ(Probe(1), kWPADOk);
    WPADStatusEx status{};
    WPADRead(0, &status);
    EXPECT_EQ(status.button, kWPADButtonA);
    WPADRead(1, &status);
    EXPECT_EQ(status.button, kWPADButtonB);

    // Sent away, the live remote stays away until a new change (a button pressed) arrives.
    WPADDisconnect(0);
    EXPECT_EQ(Probe(0), kWPADNoController);
    EXPECT_EQ(Probe(0), kWPADNoController);
    // The buttons are the same as before and only the number is new, which is enough to let the
    // remote return.
    live.line = 2;
    host_input::SetLiveState(InputScriptRemote(0), &live);
    EXPECT_EQ(Probe(0), kWPADOk);

    // Unplugged, it disconnects as a remote switched off does.
    host_input::SetLiveState(InputScriptRemote(0), nullptr);
    s_events.clear();
    EXPECT_EQ(Probe(0), kWPADNoController);
    EXPECT_EQ(s_events, (std::vector<Event>{{'c', 0, kWPADNoController}}));
}
