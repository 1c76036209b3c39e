// The quick-match and invite-join drivers over a scripted connection: what
// each does when its search finds nothing, when a join fails, and what
// destroying one does to the match.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../wfc/WfcLayer.h"
#include "FakePresenceService.h"
#include "TTYCapture.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchInviteJoin.h"
#include "online/match/NetQuickMatch.h"

namespace {

// Each test starts a driver on the fixture's one match, then lets Run step driver and match
// together until the driver shows an awaited state. The fake service's node and error fields
// script how the connection turns out. A search finds only what a test puts into it by hand,
// between Start and the first update. The drivers hold a pointer to the match, so it outlives them
// and can be checked after they are gone.
class MatchDrivers : public WfcLayer {
protected:
    MatchDrivers() { m_locals.Add(0); }
    // Runs before the members are destroyed, so a match still hosting or joining leaves while
    // m_service and the layer exist.
    ~MatchDrivers() override { m_match.Reset(false); }

    static NetMatchFilters Filters(bool friends)
    {
        NetMatchFilters filters;
        filters.SetFriends(friends);
        return filters;
    }
    static NetMatchOptions HostOptions()
    {
        NetMatchOptions options;
        options.SetTotalUsers(5);
        options.SetTotalPlayers(5);
        return options;
    }
    // A match the search would have listed.
    static NetMatchFound Found()
    {
        NetMatchFound found;
        found.id = 0;
        found.options = HostOptions();
        return found;
    }

    // Frames of driver and match until `done` or 600 frames.
    template <typename Driver, typename Done> bool Run(Driver& driver, Done done)
    {
        // The condition is tested before each frame and once more after the last, so a state
        // reached in frame 600 still counts.
        for (int frame = 0; frame < 600 && !done(); ++frame) {
            driver.Update();
            m_match.Update();
        }
        return done();
    }

    FakePresenceService m_service;
    NetLocals m_locals;
    NetMatch m_match;
};

TEST_F(MatchDrivers, AQuickMatchAmongFriendsHostsWhenNothingIsFoundOtherwiseFailsSilently)
{
    {
        TTYCapture tty(tty::kNetwork);
        NetQuickMatch quick(nullptr, &m_match);
        ASSERT_TRUE(quick.Start(Filters(true), HostOptions(), m_locals));
        m_service.node = 0;
        ASSERT_TRUE(Run(quick, [&] { return quick.GetState() == NetQuickMatch::STATE_DONE; }));
        EXPECT_TRUE(m_match.IsHost());
        EXPECT_EQ(m_match.GetOptions().GetTotalUsers(), 5u);
    }
    // Done: the match runs on without its driver.
    EXPECT_TRUE(m_match.IsRunning());
    // The second search needs an idle match: entering one that still runs puts it in error.
    m_match.Reset(false);

    // The first capture ended with its block, so the text searched below comes from this second
    // run alone.
    TTYCapture tty(tty::kNetwork);
    NetQuickMatch quick(nullptr, &m_match);
    ASSERT_TRUE(quick.Start(Filters(false), HostOptions(), m_locals));
    ASSERT_TRUE(Run(quick, [&] { return quick.GetState() == NetQuickMatch::STATE_ERROR; }));
    EXPECT_FALSE(m_match.IsInitialised());
    EXPECT_EQ(tty.Take().find("NetQuickMatch"), std::string::npos);
}

TEST_F(MatchDrivers, AQuickMatchAmongFriendsWhoseJoinFailsHostsInstead)
{
    TTYCapture tty(tty::kNetwork);
    NetQuickMatch quick(nullptr, &m_match);
    ASSERT_TRUE(quick.Start(Filters(true), HostOptions(), m_locals));
    quick.GetSearch().AddMatchFound(Found());
    m_service.node = 1;
    m_service.error = -1; // the join's connection fails
    // Seeing JOINING first proves that the join was tried; hosting could otherwise come from an
    // empty search, as in the test above.
    ASSERT_TRUE(Run(quick, [&] { return quick.GetState() == NetQuickMatch::STATE_JOINING; }));
    ASSERT_TRUE(Run(quick, [&] { return quick.GetState() != NetQuickMatch::STATE_JOINING; }));
    // The service's error is still set, so only the driver's state is checked, not a running
    // match.
    EXPECT_EQ(quick.GetState(), NetQuickMatch::STATE_HOSTING);
}

TEST_F(MatchDrivers, AnInviteJoinFailsAsNotFoundOrAsAMatchError)
{
    TTYCapture tty(tty::kNetwork);
    {
        NetMatchInviteJoin invite(nullptr, &m_match);
        ASSERT_TRUE(invite.Start(3, m_locals));
        ASSERT_TRUE(Run(invite, [&] { return invite.GetState() == NetMatchInviteJoin::STATE_ERROR; }));
        EXPECT_EQ(invite.GetError(), NetMatchInviteJoin::ERROR_MATCH_NOT_FOUND);
    }
    NetMatchInviteJoin invite(nullptr, &m_match);
    ASSERT_TRUE(invite.Start(0, m_locals));
    invite.GetSearch().AddMatchFound(Found());
    m_service.node = 1;
    ASSERT_TRUE(Run(invite, [&] { return invite.GetState() == NetMatchInviteJoin::STATE_JOINING; }));
    // HostOptions sets nothing private, so this comes from joining by invite.
    EXPECT_TRUE(m_match.IsPrivate());
    // Set only once the join is under way, so the failure is the match's and not the search's.
    m_service.error = -1;
    ASSERT_TRUE(Run(invite, [&] { return invite.GetState() == NetMatchInviteJoin::STATE_ERROR; }));
    EXPECT_EQ(invite.GetError(), NetMatchInviteJoin::ERROR_MATCH_ERROR);
}

TEST_F(MatchDrivers, DestroyingADriverWhileItJoinsLeavesTheMatch)
{
    TTYCapture tty(tty::kNetwork);
    auto invite = std::make_unique<NetMatchInviteJoin>(nullptr, &m_match);
    ASSERT_TRUE(invite->Start(0, m_locals));
    invite->GetSearch().AddMatchFound(Found());
    m_service.node = 1;
    ASSERT_TRUE(Run(*invite, [&] { return invite->GetState() == NetMatchInviteJoin::STATE_JOINING; }));
    // Without this check, the last expectation would also pass for a match never entered.
    ASSERT_TRUE(m_match.IsInitialised());
    invite.reset();
    EXPECT_FALSE(m_match.IsInitialised());
}

} // namespace
