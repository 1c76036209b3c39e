/*
 * Checks how channel settings, given in tenths of a decibel, become linear gains in the voice's
 * parameter block. Each test starts from a voice acquired after AXInit and MIXInit. MIXInitChannel
 * writes the gains at once, while later setters wait for MIXUpdateSettings, so the tests read the
 * block both before and after that call.
 */
#include "platform/audio/MIX.h"

#include <gtest/gtest.h>

#include "platform/audio/AX.h"
#include "platform/os/OSClock.h"

namespace {

class MIXTest : public ::testing::Test {
protected:
    MIXTest()
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        AXInit();
        MIXInit();
        m_voice = AXAcquireVoice(10, nullptr, nullptr);
    }
    ~MIXTest() override
    {
        MIXQuit();
        AXInit();
    }

    AXVPB* m_voice = nullptr;
};

// Pan, levels and sends become the voice's gains (0x8000 is unity).
TEST_F(MIXTest, SettingsBecomeTheVoicesGains)
{
    // At centre pan both sides get this gain, so their powers add up to one side at unity: 2 *
    // 23170^2 is about 32768^2.
    constexpr uint16_t kHalfPower = 23170; // 0x8000 / sqrt(2)
    constexpr uint16_t kMinus3dB = 23198;  // 0x8000 * 10^(-30/200)
    // 0x8000 * 10^(-60/200), that is 32768 * 0.50119.
    constexpr uint16_t kMinus6dB = 16423;
    const struct {
        const char* name;
        uint32_t mode;
        int32_t input, auxA, pan, fader;
        uint16_t left, right, auxALeft;
    } cases[] = {
        {"left", 0, 0, kMIXSilence, kMIXPanLeft, 0, 0x8000, 0, 0},
        {"centre", 0, 0, kMIXSilence, kMIXPanCentre, 0, kHalfPower, kHalfPower, 0},
        {"right", 0, 0, kMIXSilence, kMIXPanRight, 0, 0, 0x8000, 0},
        {"fader -6 dB", 0, 0, kMIXSilence, kMIXPanLeft, -60, kMinus6dB, 0, 0},
        {"input and fader add", 0, -30, kMIXSilence, kMIXPanLeft, -30, kMinus6dB, 0, 0},
        {"fader shut", 0, 0, kMIXSilence, kMIXPanLeft, kMIXSilence, 0, 0, 0},
        {"post-fader send", 0, 0, -30, kMIXPanLeft, -30, kMinus3dB, 0, kMinus6dB},
        {"post-fader send shut", 0, 0, 0, kMIXPanLeft, kMIXSilence, 0, 0, 0},
        {"pre-fader send", kMIXAuxAPreFader, 0, -60, kMIXPanLeft, kMIXSilence, 0, 0, kMinus6dB},
    };
    for (const auto& c : cases) {
        // Levels add before they become a gain: input -30 and fader -30 make -60, the same 16423
        // as a fader at -60 alone. A post-fader send adds the fader too, but with kMIXAuxAPreFader
        // a send of -60 keeps its 16423 even when the fader is shut.
        MIXInitChannel(m_voice, c.mode, c.input, c.auxA, kMIXSilence, c.pan, kMIXSpanFront, c.fader);
        const AXPBMIX& mix = m_voice->pb.mix;
        EXPECT_EQ(mix.vL, c.left) << c.name;
        EXPECT_EQ(mix.vR, c.right) << c.name;
        EXPECT_EQ(mix.vAuxAL, c.auxALeft) << c.name;
        EXPECT_EQ((mix.mixerCtrl & AX_MIXCTRL_A) != 0, c.auxALeft != 0) << c.name << ": a silent send stays shut";
        EXPECT_EQ(mix.vS, 0) << c.name << ": no surround in stereo";
        EXPECT_EQ(mix.vAuxBL, 0) << c.name;
    }
}

TEST_F(MIXTest, ChangesReachTheVoiceAtTheNextUpdateAndSpanFeedsTheSurround)
{
    MIXInitChannel(m_voice, 0, 0, kMIXSilence, kMIXSilence, kMIXPanLeft, kMIXSpanFront, 0);
    MIXSetPan(m_voice, kMIXPanRight);
    MIXSetFader(m_voice, -60);
    EXPECT_EQ(m_voice->pb.mix.vL, 0x8000) << "not before the update";
    MIXUpdateSettings();
    EXPECT_EQ(m_voice->pb.mix.vL, 0);
    EXPECT_EQ(m_voice->pb.mix.vR, 16423);

    // The new mode gives the voice a surround gain. Span 0 moves the whole signal there, so vL is
    // 0 although the pan is hard left.
    AXSetMode(AX_MODE_DPL2);
    MIXInitChannel(m_voice, 0, 0, kMIXSilence, kMIXSilence, kMIXPanLeft, 0, 0);
    EXPECT_EQ(m_voice->pb.mix.vL, 0) << "all at the back";
    EXPECT_EQ(m_voice->pb.mix.vS, 0x8000);
    EXPECT_NE(m_voice->pb.mix.mixerCtrl & AX_MIXCTRL_S, 0u);

    MIXReleaseChannel(m_voice);
    MIXSetPan(m_voice, kMIXPanRight);
    MIXUpdateSettings();
    EXPECT_EQ(m_voice->pb.mix.vS, 0x8000) << "a released channel no longer moves the voice";
}

} // namespace
