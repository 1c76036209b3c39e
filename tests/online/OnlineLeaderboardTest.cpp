#include <string>

#include "NetconHarness.h"

namespace {

class OnlineLeaderboard : public NetconHarness {};

// A's best time reaches the service; the service restarts on its database;
// B, another console, reads the table's top list and finds A first.
TEST_F(OnlineLeaderboard, AnUploadedTimeIsOnTheTopListAfterTheServiceRestarts)
{
    const Console a{"Alice", m_dir / "alice.profile", ""};
    const Console b{"Bob", m_dir / "bob.profile", ""};
    auto runA = Start(a, "a.out", {"signin", "score", "5", "61234", "skatto", "signout"});
    ASSERT_EQ(runA->Wait(kRunLimit), 0) << m_dir.Read("a.out") << m_dir.Read("a.out.err");
    EXPECT_NE(m_dir.Read("a.out").find("uploaded 5\n"), std::string::npos) << m_dir.Read("a.out");

    ASSERT_TRUE(m_kartd->Stop());
    m_kartd = std::make_unique<KartdProcess>(m_dir, Keys());
    ASSERT_NE(m_kartd->port, 0);

    auto runB = Start(b, "b.out", {"signin", "select", "0", "5", "entries", "0", "signout"});
    ASSERT_EQ(runB->Wait(kRunLimit), 0) << m_dir.Read("b.out") << m_dir.Read("b.out.err");
    const std::string text = m_dir.Read("b.out");
    EXPECT_NE(text.find("selected 0 5\nentry 0 Alice 61234 1\nsigned out\n"), std::string::npos) << text;
}

} // namespace
