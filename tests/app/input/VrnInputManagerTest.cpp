/*
 * Steps a VrnInputManager by hand and checks its rumble envelopes, its inactivity timeout and its
 * queries across controllers. A test sets up envelopes or a held input, calls Update a known
 * number of times, then reads the motor levels that the recording pads collected. The controller
 * channel and the master check flag are statics that outlive a test, so they are set before a
 * result depends on them.
 */
#include "app/input/VrnInputManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what the manager asks of its motors each step, and holds what the
// test says.
class RumbleRecorder : public VrnController {
public:
    RumbleRecorder() : VrnController(0)
    {
        SetPhysicalInputCount(EVI_MAX);
        // Maps each virtual input to the physical input of the same number, so `held` can index
        // the physical buffer and be queried as a virtual input.
        for (int32_t vi = 1; vi < EVI_MAX; ++vi)
            MappedInputs[vi] = vi;
    }
    void SetRumble(float level, eVirtualInputs channel) override
    {
        (channel == EVI_RumbleA ? small : large).push_back(level);
    }
    void Update(uint32_t step, uint32_t frame) override
    {
        // The held value goes in after the switch, which may change iToggle, and before the base
        // Update, so that this same step sees it.
        SwitchBuffer();
        m_pPhysicalInputs[iToggle][held] = held != EVI_None ? 1.0f : 0.0f;
        VrnController::Update(step, frame);
    }

    eVirtualInputs held = EVI_None;
    std::vector<float> small, large;
};

class VrnInputManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VrnController::ms_eChannel = eIChan_Base;
        m_manager.MaxControllers = 2;
        m_manager.pControllers[0] = m_pad = new RumbleRecorder;
        m_manager.pControllers[1] = m_other = new RumbleRecorder;
    }

    // One Update is one envelope step and adds one value to each motor's record, so vector sizes
    // count steps.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            m_manager.Update(0, 0);
    }

    VrnInputManager m_manager{0};
    RumbleRecorder* m_pad = nullptr;
    RumbleRecorder* m_other = nullptr;
};

TEST_F(VrnInputManagerTest, AnEnvelopeRisesHoldsLoopsAndFalls)
{
    // With a peak of 0.5, the attack adds 0.5 / 2 = 0.25 a step and the decay takes off 0.5 / 4 =
    // 0.125 a step.
    const RumbleASDR asdr{2, 2, 4, 0.5f, 2};
    m_manager.StartVibration(0, 3, &asdr, nullptr, 2.0f); // power caps at 1
    Steps(13);
    // Attack over 2 steps, the sustain twice, decay over 4, then idle.
    EXPECT_EQ(m_pad->small, (std::vector<float>{0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f,
                                                0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(m_pad->large, std::vector<float>(13, 0.0f));
    EXPECT_EQ(m_pad->m_RumbleAnims[3].m_pSmallMotor.m_pASDR, nullptr);
    EXPECT_EQ(m_other->small, std::vector<float>(13, 0.0f));
}

TEST_F(VrnInputManagerTest, SlotsPlayTheStrongestEnvelopeNotTheSum)
{
    const RumbleASDR strong{0, 5, 0, 0.8f, 0};
    const RumbleASDR weak{0, 5, 0, 0.5f, 0};
    // Its level of 1.0 would beat the other slots if it sounded for even one step.
    const RumbleASDR nothing{0, 0, 0, 1.0f, 0};
    m_manager.StartVibration(0, 0, nullptr, &weak, 1.0f);
    m_manager.StartVibration(0, 5, nullptr, &strong, 0.5f);
    m_manager.StartVibration(0, 6, nullptr, &weak, 1.0f);
    m_manager.StartVibration(0, 2, &nothing, &nothing, 1.0f);
    Steps(1);
    // Slot 5 gives 0.8 * 0.5 = 0.4 and the two weak slots 0.5 each: the maximum is 0.5, where a
    // sum would be 1.4.
    EXPECT_EQ(m_pad->large.back(), 0.5f);
    EXPECT_EQ(m_pad->small.back(), 0.0f);
    // An envelope of no length is over at its first step.
    EXPECT_EQ(m_pad->m_RumbleAnims[2].m_pLargeMotor.m_pASDR, nullptr);
    // The new volume acts on the envelope already playing: 0.8 * 1.0 now beats 0.5.
    m_manager.SetVibrationVolume(0, 5, 1.0f);
    Steps(1);
    EXPECT_EQ(m_pad->large.back(), 0.8f);
}

TEST_F(VrnInputManagerTest, StoppingOneSlotAllSlotsOrLettingThemFinish)
{
    const RumbleASDR endless{1, 3, 2, 1.0f, kRumbleLoopForever};
    for (int slot = 0; slot < kRumbleSlots; ++slot)
        m_manager.StartVibration(0, slot, &endless, &endless, 1.0f);
    // One attack step, six sustains of 3 and one step more make 20, so the stop below lands inside
    // a sustain.
    Steps(20);
    EXPECT_EQ(m_pad->small.back(), 1.0f); // the sustain never ends

    m_manager.StopVibration(0, 4, false);
    EXPECT_EQ(m_pad->m_RumbleAnims[4].m_pSmallMotor.m_pASDR, nullptr);
    EXPECT_NE(m_pad->m_RumbleAnims[3].m_pSmallMotor.m_pASDR, nullptr);

    // Passing true lets the envelopes finish: the sustain is cut short and the next step is
    // already decay, 1.0 - 1.0 / 2 = 0.5, then 0.
    m_manager.StopVibration(0, VrnInputManager::kAllRumbleSlots, true);
    Steps(3);
    EXPECT_EQ(m_pad->small[m_pad->small.size() - 3], 0.5f); // the decay plays
    EXPECT_EQ(m_pad->small[m_pad->small.size() - 2], 0.0f);
    for (const RumbleAnim& anim : m_pad->m_RumbleAnims)
        EXPECT_EQ(anim.m_pLargeMotor.m_pASDR, nullptr);

    // Out-of-range controllers and slots are ignored.
    m_manager.StartVibration(16, 0, &endless, nullptr, 1.0f);
    m_manager.StartVibration(0, 7, &endless, nullptr, 1.0f);
    m_manager.StopVibration(-1, 0, false);
    Steps(1);
    EXPECT_EQ(m_pad->small.back(), 0.0f);
}

TEST_F(VrnInputManagerTest, PausedRumbleIsSilentButKeepsItsPlace)
{
    const RumbleASDR endless{0, 2, 0, 1.0f, kRumbleLoopForever};
    m_manager.StartVibration(1, 0, nullptr, &endless, 1.0f);
    // Paused steps still reach SetRumble, with 0, which is why two zeros are recorded.
    m_manager.PauseVibration(true);
    Steps(2);
    EXPECT_EQ(m_other->large, (std::vector<float>{0.0f, 0.0f}));
    m_manager.PauseVibration(false);
    Steps(1);
    EXPECT_EQ(m_other->large.back(), 1.0f);
    m_manager.ResetVibration();
    EXPECT_EQ(m_other->m_RumbleAnims[0].m_pLargeMotor.m_pASDR, nullptr);
}

TEST_F(VrnInputManagerTest, InactivityTimesOutAfterTheSetting)
{
    VrnInputManager manager(5); // "cmdline_autotimeout" = 5 seconds
    RumbleRecorder* pad = new RumbleRecorder;
    manager.MaxControllers = 1;
    manager.pControllers[0] = pad;
    // The setting is in seconds and the duration in steps, 50 to a second: 5 * 50 = 250. A setting
    // of 0 gives 30000.
    EXPECT_EQ(manager.m_iTimeoutDuration, 250);
    EXPECT_EQ(m_manager.m_iTimeoutDuration, 30000);

    for (int i = 0; i < 300; ++i)
        manager.Update(0, 0);
    EXPECT_FALSE(manager.IsControllerTimedOut()); // not enabled

    manager.SetControllerTimeoutEnabled(true);
    int steps = 0;
    // The bound of 1000 ends the loop if the timeout never comes.
    while (!manager.IsControllerTimedOut() && steps < 1000) {
        manager.Update(0, 0);
        ++steps;
    }
    // The count must pass 250, not just reach it, and the 300 updates made before enabling add
    // nothing.
    EXPECT_EQ(steps, 251);

    // Tilt is not activity; a button is.
    manager.ResetControllerTimeout();
    pad->held = EVI_TiltAxisX;
    for (int i = 0; i < 251; ++i)
        manager.Update(0, 0);
    EXPECT_TRUE(manager.IsControllerTimedOut());
    pad->held = EVI_ButtonStart;
    manager.Update(0, 0);
    EXPECT_FALSE(manager.IsControllerTimedOut());
    EXPECT_EQ(manager.m_iControllerTimeout, 0);

    manager.SetControllerTimeoutEnabled(false);
    EXPECT_FALSE(manager.IsControllerTimedOut());
}

TEST_F(VrnInputManagerTest, QueriesFindControllersAndMarkTheMastersCheck)
{
    m_other->held = EVI_ButtonAccept;
    Steps(1);
    // The result is the controller's index, here 1 for m_other, or -1 when none matches.
    EXPECT_EQ(m_manager.IsPressedOnceAnyController(EVI_ButtonAccept, eIChan_Base), 1);
    EXPECT_EQ(m_manager.IsHeldAnyController(EVI_ButtonAccept, eIChan_Base), 1);
    EXPECT_EQ(m_manager.IsHeldAnyController(EVI_ButtonBack, eIChan_Base), -1);

    VrnInputManager::ms_fMasterCheckedRecently = false;
    m_manager.m_iMasterController = 1;
    EXPECT_FALSE(m_manager.IsMasterHeld(EVI_ButtonBack, eIChan_Base));
    // A master query that finds nothing leaves the flag alone; the successful one below sets it.
    EXPECT_FALSE(VrnInputManager::ms_fMasterCheckedRecently);
    EXPECT_TRUE(m_manager.IsMasterPressedOnce(EVI_ButtonAccept, eIChan_Base));
    EXPECT_TRUE(VrnInputManager::ms_fMasterCheckedRecently);
    m_manager.m_iMasterController = 9; // an empty slot
    EXPECT_FALSE(m_manager.IsMasterHeld(EVI_ButtonAccept, eIChan_Base));
}

} // namespace
