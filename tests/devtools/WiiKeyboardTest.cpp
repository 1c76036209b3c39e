// Keyboards played from an input script into the toolkit: messages to the
// focus widget, the toggle key, hot keys, Tab, modifiers and lock LEDs.
#include "devtools/WiiKeyboard.h"

#include <algorithm>
#include <string>

#include "ToolkitFixture.h"
#include "framework/GameTime.h"
#include "platform/controllers/InputScript.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

namespace {

// Plays scripted key states to the toolkit frame by frame. The edit widget is a member of the
// fixture, so it is never deleted as a child of the window; TearDown instead takes the focus and
// the window away from the toolkit while both still exist.
class KeyboardTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        // The clock mode is chosen before VIInit starts the video, whose retrace count is the time
        // base for the scripts.
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        ToolkitTest::SetUp();
        m_window.AddChild(&m_edit);
        g_pUI->AddWidgetToDesktop(&m_window);
        // The pause flags are static and outlive a test, so each test starts by clearing them.
        GameTime::ms_bPausedUpdate = false;
        GameTime::ms_bSystemPause = false;
    }
    void TearDown() override
    {
        g_pUI->SetFocusWidget(nullptr);
        g_pUI->RemoveWidgetFromDesktop(&m_window);
        ToolkitTest::TearDown();
        // The input keeps a pointer to m_script, which dies with the fixture.
        host_input::SetScript(nullptr);
        GameTime::ms_bPausedUpdate = false;
    }

    // Replaces the script being played. On a parse error the assertion leaves only this function:
    // the test is marked as failed but carries on without the new script.
    void Play(const std::string& text)
    {
        InputScriptError error{};
        ASSERT_TRUE(m_script.Parse(text.data(), text.size(), &error)) << error.line << ": " << error.message;
        host_input::SetScript(&m_script);
    }

    // Runs the video to `frame`, the toolkit updating once a frame.
    static void RunTo(uint32_t frame)
    {
        // Does nothing if the frame has already been reached. Otherwise the last update comes
        // after the retrace of `frame`, so keys scripted for that frame have been handled on
        // return.
        while (host_vi::GetRetraceCount() < frame) {
            VIWaitForRetrace();
            g_pUI->Update();
        }
    }

    static size_t Count(const RecordingWidget& widget, uint32_t msg)
    {
        return static_cast<size_t>(std::count_if(widget.m_log.begin(), widget.m_log.end(),
                                                 [msg](const SentMessage& m) { return m.msg == msg; }));
    }

    uint32_t Now() const { return host_vi::GetRetraceCount(); }

    InputScript m_script;
    UIWindow m_window{{10, 10, 300, 200}, 1, 0xFFFFFFFF};
    RecordingWidget m_edit{{10, 10, 100, 20}, 2, true};
};

TEST_F(KeyboardTest, HeldKeysRepeatAsMessagesAndReleasesSendNone)
{
    // Frame numbers are absolute, so a script starts two frames from now to have its first line
    // still ahead.
    const uint32_t start = Now() + 2;
    const uint32_t held = 100;
    Play(std::to_string(start) + " kbd0 on keys=a\n" + std::to_string(start + held) + " kbd0 on\n");
    g_pUI->SetFocusWidget(&m_edit);
    RunTo(start + held + 5);
    // The press, then a repeat every interval from the delay on, while held.
    const size_t repeats = (held - 1 - kKBDRepeatDelay) / kKBDRepeatInterval + 1;
    // Counting the press as frame 0, the last held frame is 99. If the delay were 30 and the
    // interval 5, repeats would be (99 - 30) / 5 + 1 = 14, with the press itself added on top.
    EXPECT_EQ(Count(m_edit, UIMSG_KEY_DOWN), 1 + repeats);
    EXPECT_EQ(Count(m_edit, UIMSG_CHAR), 1 + repeats);
    // Entry 0 is the message for gaining the focus. Each press then gives the key code first and
    // the typed character after it.
    EXPECT_EQ(m_edit.m_log[1], (SentMessage{UIMSG_KEY_DOWN, 0x04, 0}));
    EXPECT_EQ(m_edit.m_log[2], (SentMessage{UIMSG_CHAR, 'a', 0}));
}

TEST_F(KeyboardTest, TheBackquoteTogglesTheToolkitAndNeverReachesAWidget)
{
    const uint32_t t = Now() + 2;
    Play(std::to_string(t) + " kbd0 on keys=grave\n" + std::to_string(t + 1) + " kbd0 on\n" + std::to_string(t + 2) +
         " kbd0 on keys=lshift,grave\n");
    g_pUI->SetFocusWidget(&m_edit);
    m_edit.m_log.clear();
    RunTo(t);
    EXPECT_FALSE(g_pUI->IsActive());
    // The release at t + 1 makes this a new press. If it toggled as well, the toolkit would be
    // active again.
    RunTo(t + 2); // with Shift it types '~', which is no toggle
    EXPECT_FALSE(g_pUI->IsActive());
    EXPECT_EQ(Count(m_edit, UIMSG_KEY_DOWN), 0u);
    EXPECT_EQ(Count(m_edit, UIMSG_CHAR), 0u);
}

TEST_F(KeyboardTest, PTypesIntoTheFocusAndPausesWithoutOne)
{
    const uint32_t t = Now() + 2;
    // Three separate presses, at t, t + 2 and t + 4, with a release between them so that none
    // counts as a held key.
    Play(std::to_string(t) + " kbd0 on keys=p\n" + std::to_string(t + 1) + " kbd0 on\n" + std::to_string(t + 2) +
         " kbd0 on keys=p\n" + std::to_string(t + 3) + " kbd0 on\n" + std::to_string(t + 4) + " kbd0 on keys=p\n");
    g_pUI->SetFocusWidget(&m_edit);
    m_edit.m_log.clear();
    RunTo(t + 1);
    EXPECT_EQ(m_edit.m_log.back(), (SentMessage{UIMSG_CHAR, 'p', 0}));
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);
    g_pUI->SetFocusWidget(nullptr);
    RunTo(t + 3);
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    GameTime::ms_bSystemPause = true; // under a system pause 'p' only clears the debug pause
    RunTo(t + 5);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);
    // TearDown clears only the debug pause, so this flag is put back here.
    GameTime::ms_bSystemPause = false;
}

TEST_F(KeyboardTest, ShiftTabCyclesBackwardsThroughTheTabStopsAndWraps)
{
    RecordingWidget label({0, 0, 10, 10}, 3);
    RecordingWidget second({0, 30, 10, 10}, 4, true);
    RecordingWidget third({0, 60, 10, 10}, 5, true);
    m_window.AddChild(&label);
    m_window.AddChild(&second);
    m_window.AddChild(&third);
    std::string text;
    const uint32_t t = Now() + 2;
    // Shift stays down throughout while Tab is let go on every second frame, so each Tab is a new
    // press: at t, t + 2, t + 4 and t + 6.
    for (uint32_t i = 0; i < 4; ++i) {
        text += std::to_string(t + 2 * i) + " kbd0 on keys=lshift,tab\n";
        text += std::to_string(t + 2 * i + 1) + " kbd0 on keys=lshift\n";
    }
    Play(text);
    g_pUI->SetFocusWidget(&m_edit);
    // The stops in child order are the edit, second and third; the label is passed over. Going
    // back from the edit wraps to the third.
    const UIWidget* expected[] = {&third, &second, &m_edit, &third};
    for (uint32_t i = 0; i < 4; ++i) {
        RunTo(t + 2 * i + 1);
        EXPECT_EQ(g_pUI->GetFocusWidget(), expected[i]) << i;
    }
    // Tab moves the focus; it is never typed.
    for (const RecordingWidget* widget : {&m_edit, &second, &third}) {
        EXPECT_EQ(std::count(widget->m_log.begin(), widget->m_log.end(), SentMessage{UIMSG_KEY_DOWN, 0x2B, 0}), 0);
    }
    // The edit loses the focus on the first Tab and, having got it back on the third, again on the
    // fourth.
    EXPECT_EQ(Count(m_edit, UIMSG_KILL_FOCUS), 2u);
    // The focus must not stay on a widget that is about to go out of scope.
    g_pUI->SetFocusWidget(nullptr);
}

TEST_F(KeyboardTest, TheOnlyTabStopGetsTheFocusAgainAndALoneWidgetKeepsIt)
{
    const uint32_t t = Now() + 2;
    Play(std::to_string(t) + " kbd0 on keys=tab\n");
    g_pUI->SetFocusWidget(&m_edit);
    m_edit.m_log.clear();
    RunTo(t + 1);
    // The search comes round to the widget it started from, which is then told of losing and
    // regaining the focus as if it had moved.
    const std::vector<SentMessage> again = {{UIMSG_KILL_FOCUS, 0, 0}, {UIMSG_SET_FOCUS, 0, 0}};
    EXPECT_EQ(m_edit.m_log, again);
}

TEST_F(KeyboardTest, PullingOutAKeyboardReleasesItsShift)
{
    const uint32_t t = Now() + 2;
    Play(std::to_string(t) + " kbd0 on keys=lshift\n" + std::to_string(t) + " kbd1 on\n" + std::to_string(t + 2) +
         " kbd0 off\n" + std::to_string(t + 4) + " kbd1 on keys=x\n");
    RunTo(t + 1);
    EXPECT_TRUE(g_pUI->m_bShiftPressed);
    RunTo(t + 5);
    EXPECT_FALSE(g_pUI->m_bShiftPressed);
    // One bit for each keyboard: with keyboard 0 gone, only bit 1 is left.
    EXPECT_EQ(WiiKeyboard::g_installedKeyboards, 0x2);
}

TEST_F(KeyboardTest, CapsLockLightsItsLedOnItsOwnKeyboard)
{
    const uint32_t t = Now() + 2;
    Play(std::to_string(t) + " kbd0 on\n" + std::to_string(t) + " kbd1 on\n" + std::to_string(t + 2) +
         " kbd0 on keys=capslock\n" + std::to_string(t + 3) + " kbd0 on\n" + std::to_string(t + 4) +
         " kbd0 on keys=capslock\n");
    RunTo(t + 1);
    EXPECT_EQ(host_kbd::Leds(0), KBD_LED_NUM_LOCK); // on at attach
    // The first press, at t + 2, turns the lock on and the second, at t + 4, turns it off; the
    // release between them changes nothing.
    RunTo(t + 3);
    EXPECT_EQ(host_kbd::Leds(0), KBD_LED_NUM_LOCK | KBD_LED_CAPS_LOCK);
    EXPECT_EQ(host_kbd::Leds(1), KBD_LED_NUM_LOCK);
    RunTo(t + 5);
    EXPECT_EQ(host_kbd::Leds(0), KBD_LED_NUM_LOCK);
    // Shutting down puts the lights out. TearDown calls Shutdown again, so a second call has to be
    // harmless.
    g_pUI->Shutdown();
    EXPECT_EQ(host_kbd::Leds(1), 0);
}

} // namespace
