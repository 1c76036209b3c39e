/*
 * Checks the soft reset hand-shake of KoApplication: a request carries a reason and a delay,
 * refused polls use up the delay, and one poll then acknowledges it. IsSoftResetPending changes
 * state when called, so the number and order of calls matter in these tests. The fixture gives
 * each test its own application on a recording platform. The last two tests also let Update raise
 * the request, from the input manager's time-out or an accepted network invite.
 */
#include <gtest/gtest.h>

#include "RecordingPlatform.h"
#include "app/KoApplication.h"
#include "foundation/DebugTTY.h"
#include "online/NetEvents.h"
#include "online/NetManager.h"

namespace {

class SoftResetTest : public ::testing::Test {
protected:
    SoftResetTest() : m_app(m_platform) { g_activeTTYOutputTypes = 0; }
    ~SoftResetTest() override { g_activeTTYOutputTypes = m_savedTTY; }

    // Polls until the request is acknowledged; returns the number of polls.
    int PollsUntilAcknowledged()
    {
        // Polls count from 1, so a request with delay 0 gives 1. The bound makes a request that is
        // never acknowledged end in -1 instead of a hang.
        for (int polls = 1; polls <= 100; ++polls) {
            if (m_app.IsSoftResetPending())
                return polls;
        }
        return -1;
    }

    // Member initializers run before the constructor's body, so this holds the old mask before the
    // body zeroes it.
    uint32_t m_savedTTY = g_activeTTYOutputTypes;
    // Declared before m_app, which is constructed from it and must be destroyed first.
    RecordingPlatform m_platform;
    KoApplication m_app;
};

TEST_F(SoftResetTest, StartsClearDisabledAndWithoutReason)
{
    EXPECT_FALSE(m_app.IsSoftResetRequested());
    EXPECT_FALSE(m_app.IsSoftResetEnabled());
    EXPECT_FALSE(m_app.IsSoftResetAllowed());
    EXPECT_EQ(m_app.GetSoftResetReason(), kSoftResetReasonNone);
}

TEST_F(SoftResetTest, DelayCountsRefusedPollsMadeWhileAllowed)
{
    m_app.SetSoftResetEnabled(true);
    m_app.RequestSoftReset(0x12345678u, 2);
    EXPECT_TRUE(m_app.IsSoftResetRequested());
    EXPECT_FALSE(m_app.IsSoftResetInProgress());

    // Polls while not allowed neither acknowledge nor count down.
    m_app.SetSoftResetAllowed(false);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(m_app.IsSoftResetPending());
    m_app.SetSoftResetAllowed(true);

    // Delay 2 means two refused polls, then the third acknowledges. Had the five polls above
    // counted, the first one here would have.
    EXPECT_EQ(PollsUntilAcknowledged(), 3);
    EXPECT_TRUE(m_app.IsSoftResetInProgress());
    EXPECT_FALSE(m_app.IsSoftResetPending()); // acknowledged once only
    EXPECT_EQ(m_app.GetSoftResetReason(), 0x12345678u);

    m_app.ClearSoftResetRequest();
    EXPECT_FALSE(m_app.IsSoftResetRequested());
    EXPECT_EQ(m_app.GetSoftResetReason(), kSoftResetReasonNone);
}

TEST_F(SoftResetTest, DisablingAlsoDisallowsAndReenablingAllowsAgain)
{
    m_app.SetSoftResetEnabled(true);
    m_app.RequestSoftReset(kSoftResetReasonControllerTimeout, 0);
    m_app.SetSoftResetEnabled(false);
    EXPECT_FALSE(m_app.IsSoftResetAllowed());
    EXPECT_FALSE(m_app.IsSoftResetPending());
    m_app.SetSoftResetEnabled(true);
    EXPECT_TRUE(m_app.IsSoftResetAllowed());
    // The request outlived the disabling, so it need not be made again.
    EXPECT_EQ(PollsUntilAcknowledged(), 1);
}

TEST_F(SoftResetTest, RequestsReplaceEachOtherAndTheNoReasonHashClears)
{
    m_app.SetSoftResetEnabled(true);
    m_app.RequestSoftReset(kSoftResetReasonControllerTimeout, 5);
    m_app.RequestSoftReset(kSoftResetReasonNetwork, 1);
    EXPECT_EQ(m_app.GetSoftResetReason(), kSoftResetReasonNetwork);
    // The second request's delay of 1 gives 2 polls; the replaced delay of 5 would have given 6.
    EXPECT_EQ(PollsUntilAcknowledged(), 2);

    // A new request in progress starts the hand-shake again.
    m_app.RequestSoftReset(kSoftResetReasonControllerTimeout, 0);
    EXPECT_FALSE(m_app.IsSoftResetInProgress());
    EXPECT_EQ(PollsUntilAcknowledged(), 1);

    m_app.RequestSoftReset(kSoftResetReasonNone, 3);
    EXPECT_FALSE(m_app.IsSoftResetRequested());
    EXPECT_FALSE(m_app.IsSoftResetPending());
}

// The input manager's inactivity time-out requests a reset once per frame
// check, only while enabled and while no request is under way.
TEST_F(SoftResetTest, ControllerTimeoutRequestsAResetWhileEnabledAndClear)
{
    GameTimeScope clock;
    VrnInputManager& input = *m_platform.GetInputManager();
    input.m_bControllerTimeoutEnabled = true;
    // One past the limit, so the time-out has already run out when Update looks.
    input.m_iControllerTimeout = input.m_iTimeoutDuration + 1;

    m_app.Update();
    EXPECT_FALSE(m_app.IsSoftResetRequested()); // soft reset disabled

    m_app.SetSoftResetEnabled(true);
    m_app.RequestSoftReset(0x0BADF00Du, 0);
    // The time-out still holds here, yet the request under way keeps its own reason.
    m_app.Update();
    EXPECT_EQ(m_app.GetSoftResetReason(), 0x0BADF00Du);

    m_app.ClearSoftResetRequest();
    m_app.Update();
    EXPECT_TRUE(m_app.IsSoftResetRequested());
    EXPECT_EQ(m_app.GetSoftResetReason(), kSoftResetReasonControllerTimeout);
    EXPECT_EQ(PollsUntilAcknowledged(), 1);
}

// An invite accepted for another match asks for a network reset, and wins
// over a time-out seen in the same frame.
TEST_F(SoftResetTest, AcceptedInviteRequestsANetworkResetOverATimeout)
{
    GameTimeScope clock;
    g_NetManager.Init();
    NetEvents& events = *g_NetManager.GetEvents();
    VrnInputManager& input = *m_platform.GetInputManager();
    input.m_bControllerTimeoutEnabled = true;
    input.m_iControllerTimeout = input.m_iTimeoutDuration + 1;
    m_app.SetSoftResetEnabled(true);

    events.SetResetMatchInvite(1, 7);
    events.AcceptResetEvent();
    m_app.Update();
    // The request now lives in the application, so clearing the event does not withdraw it.
    events.ClearResetEvent();
    EXPECT_EQ(m_app.GetSoftResetReason(), kSoftResetReasonNetwork);
    EXPECT_EQ(PollsUntilAcknowledged(), 1);
}

} // namespace
