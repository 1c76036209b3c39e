#include <regex>
#include <string>
#include <vector>

#include "NetconHarness.h"

namespace {

using OnlineMatch = NetconHarness;

// The number in the first line of `text` that `pattern` matches; -1 when none.
int Captured(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? std::stoi(match[1]) : -1;
}

TEST_F(OnlineMatch, MatchAnyonePairsTwoConsolesAndAFriendServerIsFoundJoinedAndInvitesTheOther)
{
    Console a{"Alice", m_dir / "alice.profile", ""};
    Console b{"Bob", m_dir / "bob.profile", ""};
    GetCodes(a, b);
    if (HasFatalFailure())
        return;

    // Each is the other's only friend, so each sees the other in slot 0.
    const std::string paired = m_dir / "paired", invited = m_dir / "invited";
    auto runA = Start(a, "match.a",
                      {"signin", "add", b.code, "wait-online", b.code, "any", "2", "0", "exchange", "from-alice",
                       paired, "leave", "host", "Lobby", "5", "invite", "0", "wait-file", invited, "leave", "signout"});
    auto runB = Start(b, "match.b",
                      {"signin", "add", a.code, "wait-online", a.code, "any", "2", "0", "exchange", "from-bob", paired,
                       "leave", "wait-host", "0", "search", "join", "0", "wait-event", "wait-file", invited, "leave",
                       "signout"});
    // Both hold the connection until each has the other's datagram.
    const bool exchanged = WaitForAll({"match.a", "match.b"}, std::regex("recv "));
    m_dir.Write("paired", "");
    // The host stays until the other has both joined and seen the invite.
    const bool sawInvite = exchanged && WaitForAll({"match.b"}, std::regex("event invite "));
    m_dir.Write("invited", "");
    EXPECT_EQ(runA->Wait(kRunLimit), 0) << m_dir.Read("match.a") << m_dir.Read("match.a.err");
    EXPECT_EQ(runB->Wait(kRunLimit), 0) << m_dir.Read("match.b") << m_dir.Read("match.b.err");
    const std::string textA = m_dir.Read("match.a"), textB = m_dir.Read("match.b");
    ASSERT_TRUE(exchanged) << textA << textB;

    // Match-anyone: exactly one of the two is the connection's host, node 0.
    const int nodeA = Captured(textA, "any node (\\d+)\n"), nodeB = Captured(textB, "any node (\\d+)\n");
    ASSERT_GE(nodeA, 0) << textA;
    ASSERT_GE(nodeB, 0) << textB;
    EXPECT_TRUE((nodeA == 0) != (nodeB == 0)) << nodeA << " " << nodeB;
    EXPECT_NE(textA.find("recv " + std::to_string(nodeB) + " from-bob\n"), std::string::npos) << textA;
    EXPECT_NE(textB.find("recv " + std::to_string(nodeA) + " from-alice\n"), std::string::npos) << textB;

    // The friend server: listed with its host's options, joined as a client,
    // and its host's invite is the other's pending event.
    EXPECT_NE(textA.find("hosting\n"), std::string::npos) << textA;
    EXPECT_NE(textB.find("found 0 5 Lobby\nsearched 1\n"), std::string::npos) << textB;
    EXPECT_GT(Captured(textB, "joined node (\\d+)\n"), 0) << textB;
    EXPECT_TRUE(sawInvite) << textB;
    EXPECT_NE(textB.find("event invite 0\n"), std::string::npos) << textB;
}

} // namespace
