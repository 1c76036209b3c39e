#include "app/input/VrnController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "app/input/VrnInputManager.h"

namespace {

using namespace input_state;

// A device whose physical input n feeds virtual input n; the left stick's X
// axis is analogue (never inhibited).
class TestController : public VrnController {
public:
    // `extra` physical inputs beyond the mapped ones feed no virtual input;
    // each step holds them.
    explicit TestController(uint32_t extra = 0) : VrnController(0)
    {
        SetPhysicalInputCount(EVI_MAX + extra);
        for (int32_t vi = 1; vi < EVI_MAX; ++vi)
            MappedInputs[vi] = vi;
        const uint8_t analogue[] = {EVI_LeftStickX, 0xFF};
        InitPhysFlags(analogue, EVI_MAX);
    }

    // One logic step with the given inputs down (all others zero).
    void Step(std::initializer_list<std::pair<eVirtualInputs, float>> down = {})
    {
        SwitchBuffer();
        float* table = m_pPhysicalInputs[iToggle];
        memset(table, 0, m_uPhysicalInputsCount * sizeof(float));
        for (auto [vi, value] : down)
            table[vi] = value;
        for (uint32_t p = EVI_MAX; p < m_uPhysicalInputsCount; ++p)
            table[p] = 1.0f;
        Update(0, 0);
    }

    void SetRumble(float level, eVirtualInputs channel) override
    {
        (channel == EVI_RumbleA ? small : large).push_back(level);
    }

    using VrnController::AtRest;

    std::vector<float> small, large;
};

class VrnControllerTest : public ::testing::Test {
protected:
    void SetUp() override { VrnController::ms_eChannel = eIChan_Base; }
    TestController m_pad;
};

TEST_F(VrnControllerTest, RepeatPulsesComeAtTheDesignedSteps)
{
    m_pad.SetInputRepeat(EVI_PadUp, true);
    std::vector<int> pulses;
    for (int step = 0; step < 40; ++step) {
        m_pad.Step({{EVI_PadUp, 1.0f}});
        if (m_pad.IsPressedOnce(EVI_PadUp, eIChan_Base))
            pulses.push_back(step);
        EXPECT_EQ(m_pad.IsPressedFirst(EVI_PadUp, eIChan_Base), step == 0) << step;
        EXPECT_TRUE(m_pad.IsHeld(EVI_PadUp, eIChan_Base));
    }
    EXPECT_EQ(pulses, (std::vector<int>{0, 17, 22, 27, 32, 37}));

    // Without repeat a held input is pressed once only.
    m_pad.Step();
    for (int step = 0; step < 40; ++step) {
        m_pad.Step({{EVI_PadDown, 1.0f}});
        EXPECT_EQ(m_pad.IsPressedOnce(EVI_PadDown, eIChan_Base), step == 0);
    }
}

TEST_F(VrnControllerTest, LettingGoGivesExactlyOneReleasedStep)
{
    m_pad.Step({{EVI_ButtonAccept, 1.0f}});
    m_pad.Step({{EVI_ButtonAccept, 1.0f}});
    EXPECT_EQ(m_pad.State(EVI_ButtonAccept, eIChan_Base), kHeld);
    EXPECT_EQ(m_pad.GetValue(EVI_ButtonAccept, eIChan_Base), 1.0f);
    m_pad.Step();
    EXPECT_EQ(m_pad.State(EVI_ButtonAccept, eIChan_Base), kReleased | kChanged | kEvent);
    EXPECT_EQ(m_pad.GetValue(EVI_ButtonAccept, eIChan_Base), 0.0f);
    m_pad.Step();
    EXPECT_EQ(m_pad.State(EVI_ButtonAccept, eIChan_Base), 0);
}

TEST_F(VrnControllerTest, UnpressedInputsStayQuietUntilLetGo)
{
    m_pad.Step({{EVI_ButtonAccept, 1.0f}, {EVI_LeftStickX, 0.5f}});
    m_pad.UnpressButton(EVI_ButtonAccept, true);
    m_pad.UnpressButton(EVI_LeftStickX, true);
    EXPECT_TRUE(m_pad.IsReleasedOnce(EVI_ButtonAccept, eIChan_Base));
    EXPECT_FALSE(m_pad.IsHeld(EVI_ButtonAccept, eIChan_Base));

    for (int step = 0; step < 20; ++step) {
        m_pad.Step({{EVI_ButtonAccept, 1.0f}, {EVI_LeftStickX, 0.5f}});
        EXPECT_EQ(m_pad.State(EVI_ButtonAccept, eIChan_Base), kInhibited) << step;
        // The analogue axis ignores the inhibit and reads on.
        EXPECT_TRUE(m_pad.IsHeld(EVI_LeftStickX, eIChan_Base));
        EXPECT_EQ(m_pad.GetValue(EVI_LeftStickX, eIChan_Base), 0.5f);
    }
    m_pad.Step();
    EXPECT_EQ(m_pad.State(EVI_ButtonAccept, eIChan_Base), 0);
    m_pad.Step({{EVI_ButtonAccept, 1.0f}});
    EXPECT_TRUE(m_pad.IsPressedFirst(EVI_ButtonAccept, eIChan_Base));

    // Without the release edge the release comes with the next step.
    m_pad.UnpressButton(EVI_ButtonAccept, false);
    EXPECT_FALSE(m_pad.IsReleasedOnce(EVI_ButtonAccept, eIChan_Base));
    EXPECT_TRUE(m_pad.IsHeld(EVI_ButtonAccept, eIChan_Base));
    m_pad.Step({{EVI_ButtonAccept, 1.0f}});
    EXPECT_EQ(m_pad.State(EVI_ButtonAccept, eIChan_Base), kInhibited | kReleased | kChanged | kEvent);
    m_pad.Step({{EVI_ButtonAccept, 1.0f}});
    EXPECT_EQ(m_pad.State(EVI_ButtonAccept, eIChan_Base), kInhibited);
}

// A device at rest skips the per-input rule; an unmapped input held on a
// second device keeps it on the rule, and both must read alike throughout.
TEST_F(VrnControllerTest, ADeviceAtRestReadsAsTheFullRuleHasIt)
{
    TestController resting;
    TestController busy(1);
    auto step = [&](std::initializer_list<std::pair<eVirtualInputs, float>> down) {
        for (TestController* pad : {&resting, &busy}) {
            pad->Step(down);
            pad->PerFrameUpdate();
        }
        EXPECT_EQ(0, memcmp(resting.StateFlags, busy.StateFlags, sizeof resting.StateFlags));
        EXPECT_EQ(0, memcmp(resting.RepeatCount, busy.RepeatCount, sizeof resting.RepeatCount));
    };
    for (TestController* pad : {&resting, &busy})
        pad->SetInputRepeat(EVI_PadUp, true);
    for (int i = 0; i < 20; ++i)
        step({{EVI_PadUp, 1.0f}, {EVI_ButtonAccept, 1.0f}});
    step({}); // a release of repeating and plain inputs
    step({});
    for (TestController* pad : {&resting, &busy}) {
        pad->SetInput(EVI_ButtonStart, 1.0f);
        pad->UnpressButton(EVI_ButtonBack, false);
    }
    step({}); // a forced press let go, and an inhibit cleared
    step({{EVI_ButtonAccept, std::numeric_limits<float>::quiet_NaN()}}); // reads as held
    step({{EVI_ButtonAccept, -0.0f}});                                    // reads as zero
    for (eInputChannel channel : {eIChan_Dialogue, eIChan_ErrorBox}) {
        VrnController::ms_eChannel = channel;
        step({{EVI_ButtonBack, 1.0f}});
        step({});
    }
}

// Tables of even and odd length, the value at either end.
TEST_F(VrnControllerTest, OnlyZerosOfEitherSignAreAtRest)
{
    const struct {
        float value;
        bool atRest;
    } cases[] = {{0.0f, true},
                 {-0.0f, true},
                 {std::numeric_limits<float>::quiet_NaN(), false},
                 {std::numeric_limits<float>::denorm_min(), false},
                 {-1.0f, false}};
    for (uint32_t extra : {0u, 1u}) {
        TestController pad(extra);
        const uint32_t count = EVI_MAX + extra;
        std::vector<float> table(count, 0.0f);
        for (uint32_t at : {0u, count - 1}) {
            for (const auto& c : cases) {
                table[at] = c.value;
                EXPECT_EQ(pad.AtRest(table.data()), c.atRest) << count << " " << at << " " << c.value;
                table[at] = 0.0f;
            }
        }
    }
}

TEST_F(VrnControllerTest, SetInputPressesForOneStep)
{
    m_pad.Step();
    m_pad.SetInput(EVI_ButtonStart, 1.0f);
    EXPECT_TRUE(m_pad.IsPressedOnce(EVI_ButtonStart, eIChan_Base));
    EXPECT_TRUE(m_pad.IsPressedFirst(EVI_ButtonStart, eIChan_Base));
    EXPECT_TRUE(m_pad.IsHeld(EVI_ButtonStart, eIChan_Base));
    EXPECT_EQ(m_pad.GetValue(EVI_ButtonStart, eIChan_Base), 1.0f);
    m_pad.Step();
    EXPECT_TRUE(m_pad.IsReleasedOnce(EVI_ButtonStart, eIChan_Base));

    // When the device itself holds the input, it reads released and then
    // stays inhibited until let go of.
    m_pad.SetInput(EVI_ButtonStart, 1.0f);
    m_pad.Step({{EVI_ButtonStart, 1.0f}});
    EXPECT_TRUE(m_pad.IsReleasedOnce(EVI_ButtonStart, eIChan_Base));
    EXPECT_FALSE(m_pad.IsHeld(EVI_ButtonStart, eIChan_Base));
    m_pad.Step({{EVI_ButtonStart, 1.0f}});
    EXPECT_EQ(m_pad.State(EVI_ButtonStart, eIChan_Base), kInhibited);

    // Nothing happens without a current channel or for an unmapped input.
    VrnController::ms_eChannel = eIChan_Total;
    m_pad.SetInput(EVI_ButtonAccept, 1.0f);
    VrnController::ms_eChannel = eIChan_Base;
    m_pad.MappedInputs[EVI_ButtonBack] = 0;
    m_pad.SetInput(EVI_ButtonBack, 1.0f);
    EXPECT_EQ(m_pad.State(EVI_ButtonAccept, eIChan_Base), 0);
    EXPECT_EQ(m_pad.State(EVI_ButtonBack, eIChan_Base), 0);
}

TEST_F(VrnControllerTest, ChannelsHoldTheirOwnStatesAndTheErrorBoxRunsPerFrame)
{
    VrnInputManager manager(0);
    manager.MaxControllers = 1;
    manager.pControllers[0] = new TestController;
    TestController& pad = *static_cast<TestController*>(manager.pControllers[0]);

    pad.Step({{EVI_ButtonAccept, 1.0f}});
    EXPECT_TRUE(pad.IsHeld(EVI_ButtonAccept, eIChan_Base));
    manager.ControlInputFilter(eIChan_ErrorBox, true);
    EXPECT_EQ(VrnController::ms_eChannel, eIChan_ErrorBox);
    // Every controller has the focus (-3): the held input is let go of.
    EXPECT_TRUE(pad.IsReleasedOnce(EVI_ButtonAccept, eIChan_Base));

    // Logic steps no longer drive the base channel...
    pad.Step({{EVI_ButtonAccept, 1.0f}, {EVI_ButtonBack, 0.5f}});
    EXPECT_FALSE(pad.IsHeld(EVI_ButtonBack, eIChan_Base));
    // ... and every input of the claiming controllers starts inhibited, until
    // it reads zero over a whole frame.
    manager.PerFrameUpdate();
    EXPECT_EQ(pad.State(EVI_ButtonBack, eIChan_ErrorBox), kInhibited);
    pad.Step({{EVI_ButtonAccept, 1.0f}});
    manager.PerFrameUpdate();
    EXPECT_EQ(pad.State(EVI_ButtonBack, eIChan_ErrorBox), 0);
    pad.Step({{EVI_ButtonAccept, 1.0f}, {EVI_ButtonBack, 0.5f}});
    // ... the rendered frame drives the error box, from the frame's maxima.
    pad.Step({{EVI_ButtonAccept, 1.0f}, {EVI_ButtonBack, -0.75f}});
    pad.Step({{EVI_ButtonAccept, 1.0f}});
    EXPECT_FALSE(pad.IsHeld(EVI_ButtonBack, eIChan_ErrorBox));
    manager.PerFrameUpdate();
    EXPECT_TRUE(pad.IsPressedOnce(EVI_ButtonBack, eIChan_ErrorBox));
    EXPECT_EQ(pad.GetValue(EVI_ButtonBack, eIChan_ErrorBox), -0.75f);
    // The accept button was inhibited by the claim until let go of.
    EXPECT_FALSE(pad.IsHeld(EVI_ButtonAccept, eIChan_ErrorBox));
    // A frame without logic steps keeps reading the same maxima.
    manager.PerFrameUpdate();
    EXPECT_TRUE(pad.IsHeld(EVI_ButtonBack, eIChan_ErrorBox));

    manager.ControlInputFilter(eIChan_Dialogue, true);
    EXPECT_EQ(VrnController::ms_eChannel, eIChan_ErrorBox);
    manager.ControlInputFilter(eIChan_ErrorBox, false);
    EXPECT_EQ(VrnController::ms_eChannel, eIChan_Dialogue);
    EXPECT_TRUE(pad.IsReleasedOnce(EVI_ButtonBack, eIChan_ErrorBox));
    manager.PerFrameUpdate();
    EXPECT_EQ(pad.State(EVI_ButtonBack, eIChan_ErrorBox), 0);
    manager.ControlInputFilter(eIChan_Dialogue, false);
    EXPECT_EQ(VrnController::ms_eChannel, eIChan_Base);
    manager.ControlInputFilter(eIChan_Base, false);
    EXPECT_EQ(VrnController::ms_eChannel, eIChan_Total);
}

TEST_F(VrnControllerTest, OnlyTheFocusedControllersLetGoWhenTheChannelChanges)
{
    VrnInputManager manager(0);
    manager.MaxControllers = 3;
    for (int i = 0; i < 3; ++i)
        manager.pControllers[i] = new TestController;
    manager.m_bMasterControllerSelected = true;
    manager.m_iMasterController = 2;
    manager.m_nChannelFocus[eIChan_Base] = 0;
    manager.m_nChannelFocus[eIChan_Dialogue] = VrnInputManager::kFocusMaster;
    for (int i = 0; i < 3; ++i)
        static_cast<TestController*>(manager.pControllers[i])->Step({{EVI_ButtonAccept, 1.0f}});

    manager.ControlInputFilter(eIChan_Dialogue, true);
    for (int i = 0; i < 3; ++i) {
        const uint8_t dialogue = manager.pControllers[i]->State(EVI_ButtonAccept, eIChan_Dialogue);
        EXPECT_EQ((dialogue & kInhibited) != 0, i != 1) << i; // the old focus (0) and the master (2)
    }
}

} // namespace
