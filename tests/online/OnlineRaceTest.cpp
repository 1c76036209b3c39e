#include <string>
#include <vector>

#include "OnlineRaceHarness.h"

namespace {

// Two consoles meet through kartd, race one lap of the harbour with
// computer players to eight, and print the same results, both people among
// them.
TEST_F(OnlineRace, TwoConsolesRaceOneLapAndPrintTheSameResults)
{
    auto a = Start("a", "net_a.input");
    auto b = Start("b", "net_b.input");
    const bool done = WaitForAll({"a", "b"}, std::regex("race: done\n"));
    a->Stop();
    b->Stop();
    ASSERT_TRUE(done) << Output("a") << Output("b");

    for (const char* name : {"a", "b"})
        EXPECT_NE(Output(name).find("netrace: racing with 2 consoles\n"), std::string::npos) << Output(name);
    const std::vector<std::string> results = Results("a");
    EXPECT_EQ(results.size(), 8u) << Output("a");
    EXPECT_EQ(results, Results("b")) << Output("a") << Output("b");
    const std::vector<std::string> humans = Humans(results);
    ASSERT_EQ(humans.size(), 2u) << Output("a");
    EXPECT_NE(humans[0], humans[1]);
}

} // namespace
