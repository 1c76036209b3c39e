/*
 * Checks what a reset or power press does, with and without a callback from the game, and how the
 * system calls hand control over. A press goes to the installed callback; without one the system
 * records a hand-over and requests a stop. That record, the callbacks and the stop request outlast
 * a test, so the fixture clears them with host_os::Reset before and after each one.
 */
#include "platform/os/OSReset.h"

#include <gtest/gtest.h>

#include "platform/host/HostPoll.h"
#include "platform/host/HostStop.h"
#include "platform/vi/VI.h"

namespace {

// At file scope because the callbacks are lambdas without captures.
int s_resets = 0;
int s_powers = 0;

class OSResetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_os::Reset();
        s_resets = s_powers = 0;
    }
    void TearDown() override { host_os::Reset(); }

    static void InstallCallbacks()
    {
        OSSetResetCallback([] { ++s_resets; });
        OSSetPowerCallback([] { ++s_powers; });
    }
};

TEST_F(OSResetTest, APressRunsTheGamesCallbackAndNothingElse)
{
    InstallCallbacks();
    host_os::PressReset();
    host_os::PressPower();
    host_os::PressPower();
    EXPECT_EQ(s_resets, 1);
    EXPECT_EQ(s_powers, 2);
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::None);
    EXPECT_FALSE(host_stop::Requested());
}

TEST_F(OSResetTest, WithoutACallbackTheSystemActsOnThePress)
{
    host_os::PressPower();
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::PowerOff);
    EXPECT_TRUE(host_stop::Requested());
    host_os::Reset();
    EXPECT_FALSE(host_stop::Requested());
    host_os::PressReset();
    EXPECT_EQ(host_os::GetHandOver(), host_os::HandOver::Restart);
}

TEST_F(OSResetTest, EachHandOverStopsTheProgramAndTheFirstHolds)
{
    struct Case {
        void (*handOver)();
        host_os::HandOver expected;
    };
    const Case cases[] = {
        {OSShutdownSystem, host_os::HandOver::PowerOff},
        {OSReturnToMenu, host_os::HandOver::ReturnToMenu},
        {OSReturnToDataManager, host_os::HandOver::ReturnToDataManager},
        {[] { OSRestart(0); }, host_os::HandOver::Restart},
    };
    for (const Case& c : cases) {
        // The first hand-over holds until a reset, so without this the later cases would still see
        // PowerOff.
        host_os::Reset();
        c.handOver();
        EXPECT_EQ(host_os::GetHandOver(), c.expected);
        EXPECT_TRUE(host_stop::Requested());
        // The console has gone: a later call changes nothing.
        (c.expected == host_os::HandOver::PowerOff ? OSReturnToMenu : OSShutdownSystem)();
        EXPECT_EQ(host_os::GetHandOver(), c.expected);
    }
}

TEST_F(OSResetTest, ASignalledPressArrivesAtTheNextRetracePoll)
{
    InstallCallbacks();
    // The signal entry point runs no callback itself: the press stays pending until the registered
    // poll picks it up during a retrace.
    host_poll::Register(host_os::PollSignalledPress);
    VIInit();
    host_os::PressPowerFromSignal();
    EXPECT_EQ(s_powers, 0);
    VIWaitForRetrace();
    EXPECT_EQ(s_powers, 1);
    // A second retrace shows that the press was delivered once and not left pending.
    VIWaitForRetrace();
    EXPECT_EQ(s_powers, 1);
}

} // namespace
