#include "platform/window/KeyboardRemote.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/controllers/KPAD.h"
#include "platform/controllers/WPAD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

namespace {

using host_window::KeyboardRemote;

// The keyboard's remote as the game reads it: through the remote library,
// in the nunchuk's report format, one video frame per sample.
class KeyboardRemoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        WPADInit();
        KPADInit();
    }
    void TearDown() override { host_input::SetLiveState(InputScriptRemote(0), nullptr); }

    WPADStatusEx Read()
    {
        const InputScriptState state = m_keys.Sample(host_input::LiveStateRead(InputScriptRemote(0)));
        host_input::SetLiveState(InputScriptRemote(0), &state);
        uint32_t type = 0;
        EXPECT_EQ(WPADProbe(0, &type), kWPADOk);
        EXPECT_EQ(type, kWPADDevNunchuk);
        WPADSetDataFormat(0, kWPADFormatNunchukPointer);
        WPADStatusEx status{};
        WPADRead(0, &status);
        return status;
    }

    void Press(std::initializer_list<SDL_Scancode> keys, bool down = true)
    {
        for (SDL_Scancode key : keys)
            m_keys.Key(key, down);
    }

    KeyboardRemote m_keys;
};

TEST_F(KeyboardRemoteTest, KeysHoldTheMappedButtonsAndPushTheStick)
{
    struct Case {
        std::initializer_list<SDL_Scancode> keys;
        uint16_t buttons;
        int8_t stickX, stickY;
    };
    constexpr int8_t kFull = kWPADNunchukStickFullScale;
    const Case cases[] = {
        {{}, 0, 0, 0},
        {{SDL_SCANCODE_X}, kWPADButtonA, 0, 0},
        {{SDL_SCANCODE_Z, SDL_SCANCODE_SPACE, SDL_SCANCODE_C}, kWPADButtonB | kWPADButtonZ | kWPADButtonC, 0, 0},
        {{SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_H}, kWPADButton1 | kWPADButton2 | kWPADButtonHome, 0, 0},
        {{SDL_SCANCODE_W, SDL_SCANCODE_A}, kWPADButtonUp | kWPADButtonLeft, 0, 0},
        {{SDL_SCANCODE_S, SDL_SCANCODE_D}, kWPADButtonDown | kWPADButtonRight, 0, 0},
        {{SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE}, kWPADButtonPlus | kWPADButtonMinus, 0, 0},
        {{SDL_SCANCODE_P}, kWPADButtonPlus, 0, 0},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}, 0, -kFull, kFull},
        {{SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_X}, kWPADButtonA, kFull, -kFull},
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP}, 0, 0, kFull}, // opposites cancel
        {{SDL_SCANCODE_Q, SDL_SCANCODE_F12}, 0, 0, 0},                            // not in the map
    };
    for (const Case& c : cases) {
        Press(c.keys);
        const WPADStatusEx status = Read();
        EXPECT_EQ(status.button, c.buttons) << "case " << &c - cases;
        EXPECT_EQ(status.nunchukStick[0], c.stickX) << "case " << &c - cases;
        EXPECT_EQ(status.nunchukStick[1], c.stickY) << "case " << &c - cases;
        Press(c.keys, false);
        // HOME shows over two reads: the console takes it held over two samples.
        if ((c.buttons & kWPADButtonHome) != 0) {
            EXPECT_EQ(Read().button, kWPADButtonHome) << "case " << &c - cases;
        }
        EXPECT_EQ(Read().button, 0) << "released, case " << &c - cases;
    }
    Press({SDL_SCANCODE_X, SDL_SCANCODE_UP});
    EXPECT_EQ(Read().button, kWPADButtonA);
    m_keys.ReleaseAll();
    const WPADStatusEx status = Read();
    EXPECT_EQ(status.button, 0);
    EXPECT_EQ(status.nunchukStick[1], 0);
}

// A tap between two frames is one press, seen by one read; the game that
// reads no frame in between sees it when it next reads. A key let go and
// pressed again before the game reads shows its release first.
TEST_F(KeyboardRemoteTest, EveryPressAndReleaseIsSeenOnceHoweverShort)
{
    Press({SDL_SCANCODE_DOWN});
    Press({SDL_SCANCODE_DOWN}, false);
    Press({SDL_SCANCODE_X});
    Press({SDL_SCANCODE_X}, false);
    WPADStatusEx status = Read();
    EXPECT_EQ(status.button, kWPADButtonA);
    EXPECT_EQ(status.nunchukStick[1], -kWPADNunchukStickFullScale);
    status = Read();
    EXPECT_EQ(status.button, 0);
    EXPECT_EQ(status.nunchukStick[1], 0);

    // Frames the game does not read hold the press.
    Press({SDL_SCANCODE_X});
    Press({SDL_SCANCODE_X}, false);
    for (int frame = 0; frame < 3; ++frame) {
        const InputScriptState state = m_keys.Sample(host_input::LiveStateRead(InputScriptRemote(0)));
        host_input::SetLiveState(InputScriptRemote(0), &state);
    }
    EXPECT_EQ(Read().button, kWPADButtonA);
    EXPECT_EQ(Read().button, 0);

    // Held, let go and pressed again within a frame: released, then pressed.
    Press({SDL_SCANCODE_X});
    EXPECT_EQ(Read().button, kWPADButtonA);
    Press({SDL_SCANCODE_X}, false);
    Press({SDL_SCANCODE_X});
    EXPECT_EQ(Read().button, 0);
    EXPECT_EQ(Read().button, kWPADButtonA);
    EXPECT_EQ(Read().button, kWPADButtonA) << "still held";
}

TEST_F(KeyboardRemoteTest, AHeldShakeKeyShakesTheRemoteFrameByFrame)
{
    EXPECT_EQ(Read().acc[2], host_window::kRestAccZ);
    Press({SDL_SCANCODE_LSHIFT});
    const int16_t first = Read().acc[2];
    const int16_t second = Read().acc[2];
    EXPECT_EQ(first, host_window::kShakeAccZ[0]);
    EXPECT_EQ(second, host_window::kShakeAccZ[1]);
    EXPECT_EQ(Read().acc[2], first);
    Press({SDL_SCANCODE_LSHIFT}, false);
    EXPECT_EQ(Read().acc[2], host_window::kRestAccZ);
}

TEST_F(KeyboardRemoteTest, AKeyPressBringsBackARemoteTheGameSentAway)
{
    Read();
    WPADDisconnect(0);
    uint32_t type = 0;
    const InputScriptState idle = m_keys.Sample(true);
    host_input::SetLiveState(InputScriptRemote(0), &idle);
    EXPECT_EQ(WPADProbe(0, &type), kWPADNoController);
    Press({SDL_SCANCODE_UP}, false); // a release is no press
    const InputScriptState released = m_keys.Sample(true);
    host_input::SetLiveState(InputScriptRemote(0), &released);
    EXPECT_EQ(WPADProbe(0, &type), kWPADNoController);
    Press({SDL_SCANCODE_X});
    Press({SDL_SCANCODE_X}); // held, not pressed again
    EXPECT_EQ(Read().button, kWPADButtonA);
}

TEST_F(KeyboardRemoteTest, TheMousePointsWithinTheScreen)
{
    KPADEnableDPD(0);
    m_keys.Point(0.25f, -3.0f);
    Read();
    KPADStatus sample{};
    ASSERT_EQ(KPADRead(0, &sample, 1), 1);
    EXPECT_FLOAT_EQ(sample.pos.x, 0.25f);
    EXPECT_FLOAT_EQ(sample.pos.y, -1.0f);
}

} // namespace
