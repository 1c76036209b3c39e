#include <regex>
#include <string>
#include <vector>

#include "NetconHarness.h"

namespace {

class OnlineLockstep : public NetconHarness {
protected:
    // The lines of `text` that match `pattern`, in order.
    static std::vector<std::string> Lines(const std::string& text, const std::regex& pattern)
    {
        std::vector<std::string> lines;
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            lines.push_back(it->str());
        return lines;
    }
};

// Two consoles in one match run a turn together and each sends events for
// 300 steps: both start from the same seed, and both deliver the same
// events in the same windows and order.
TEST_F(OnlineLockstep, TwoConsolesDeliverTheSameEventsInTheSameOrder)
{
    const Console a{"Alice", m_dir / "alice.profile", ""};
    const Console b{"Bob", m_dir / "bob.profile", ""};
    const std::string release = m_dir / "release";
    const std::vector<std::string> commands = {"signin", "match-any", "2", "7", "peers", "2", "play", "2",
                                               "turn", "events", "300", "7", "wait-file", release, "leave-match",
                                               "signout"};
    auto runA = Start(a, "a.out", commands);
    auto runB = Start(b, "b.out", commands);
    const bool done = WaitForAll({"a.out", "b.out"}, std::regex("events done\n"));
    m_dir.Write("release", "");
    ASSERT_TRUE(done) << m_dir.Read("a.out") << m_dir.Read("b.out");
    EXPECT_EQ(runA->Wait(kRunLimit), 0) << m_dir.Read("a.out.err");
    EXPECT_EQ(runB->Wait(kRunLimit), 0) << m_dir.Read("b.out.err");

    const std::string outA = m_dir.Read("a.out"), outB = m_dir.Read("b.out");
    const std::regex seed("turn \\d+\n");
    ASSERT_EQ(Lines(outA, seed).size(), 1u) << outA;
    EXPECT_EQ(Lines(outA, seed), Lines(outB, seed));
    // Up to "events done" every event of both has been delivered.
    const std::regex sync("sync \\d+ [0-9a-f]{4} 16 \\d+\n");
    const auto upToDone = [&](const std::string& out) { return Lines(out.substr(0, out.find("events done")), sync); };
    const std::vector<std::string> syncA = upToDone(outA), syncB = upToDone(outB);
    EXPECT_EQ(syncA.size(), 2u * 43u) << outA;
    EXPECT_EQ(syncA, syncB);
}

} // namespace
