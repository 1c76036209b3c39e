#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OnlineRaceHarness.h"

namespace {

// Three consoles meet through kartd, race one lap of the harbour with
// computer players to eight, each console driving its person and the
// computer players its person picks, and print the same results, the three
// people among them; no console refuses anything another sent.
TEST_F(OnlineRace, ThreeConsolesRaceOneLapRefuseNothingAndPrintTheSameResults)
{
    const std::vector<std::string> three = {"-num_consoles", "3", "-tty", "network"};
    auto a = Start("a", "net_a.input", three);
    auto b = Start("b", "net_b.input", three);
    auto c = Start("c", "net_b.input", three);
    const std::vector<std::string> names = {"a", "b", "c"};
    const bool done = WaitForAll(names, std::regex("race: done\n"));
    for (auto* console : {a.get(), b.get(), c.get()})
        console->Stop();
    ASSERT_TRUE(done) << Output("a") << Output("b") << Output("c");

    const std::vector<std::string> results = Results("a");
    EXPECT_EQ(results.size(), 8u) << Output("a");
    for (const std::string& name : names) {
        EXPECT_NE(Output(name).find("netrace: racing with 3 consoles\n"), std::string::npos) << Output(name);
        EXPECT_EQ(Output(name).find("refused"), std::string::npos) << Output(name);
        EXPECT_EQ(Output(name).find("may not send"), std::string::npos) << Output(name);
        EXPECT_EQ(Results(name), results) << Output(name);
    }
    std::vector<std::string> humans = Humans(results);
    std::sort(humans.begin(), humans.end());
    EXPECT_EQ(humans.size(), 3u) << Output("a");
    EXPECT_EQ(std::unique(humans.begin(), humans.end()), humans.end());
}

// A person whose remote has a nunchuk races with the nunchuk's layout (A
// accelerates, the stick steers), the other console's with the remote held
// sideways: each console's layout follows what is plugged in, as in a race
// on one console, and both still print the same results.
TEST_F(OnlineRace, EachConsolesPersonRacesWithTheLayoutOfTheirController)
{
    const std::string nunchuk = m_dir / "nunchuk.input";
    {
        // A held throughout, let go now and then: a button held through the
        // change of layout counts only once pressed again.
        std::ofstream out(nunchuk);
        out << "0 remote0 nunchuk buttons=A\n";
        for (int frame = 200; frame <= 6000; frame += 200)
            out << frame << " remote0 nunchuk\n" << frame + 4 << " remote0 nunchuk buttons=A\n";
    }
    auto a = Start("a", nunchuk);
    auto b = Start("b", "net_b.input");
    const bool done = WaitForAll({"a", "b"}, std::regex("race: done\n"));
    a->Stop();
    b->Stop();
    ASSERT_TRUE(done) << Output("a") << Output("b");

    EXPECT_NE(Output("a").find("netrace: controls 2\n"), std::string::npos) << Output("a");
    EXPECT_NE(Output("b").find("netrace: controls 1\n"), std::string::npos) << Output("b");
    const std::vector<std::string> results = Results("a");
    EXPECT_EQ(results.size(), 8u) << Output("a");
    EXPECT_EQ(results, Results("b")) << Output("a") << Output("b");
}

// Each console in turn, the host first for five seconds (twenty of game
// time at the race's pace), then the other for two, held up mid-race as a
// machine short of cores can: neither is taken for gone, each catches up,
// and both print the same results.
TEST_F(OnlineRace, ConsolesHeldUpMidRaceStayInIt)
{
    auto a = Start("a", "net_a.input");
    auto b = Start("b", "net_b.input");
    ASSERT_TRUE(WaitForAll({"a", "b"}, std::regex("New state = <STATE_Racing>"))) << Output("a") << Output("b");
    const bool aHosts = Output("a").find("netrace: in a match, host 1\n") != std::string::npos;
    for (const auto& [console, seconds] : {std::pair{aHosts ? a.get() : b.get(), 5}, {aHosts ? b.get() : a.get(), 2}}) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        console->Pause(std::chrono::seconds(seconds));
    }
    const bool done = WaitForAll({"a", "b"}, std::regex("race: done\n"));
    a->Stop();
    b->Stop();
    ASSERT_TRUE(done) << Output("a") << Output("b");
    for (const char* name : {"a", "b"})
        EXPECT_EQ(Output(name).find("race: abandoned"), std::string::npos) << Output(name);
    const std::vector<std::string> results = Results("a");
    EXPECT_EQ(results.size(), 8u) << Output("a");
    EXPECT_EQ(results, Results("b")) << Output("a") << Output("b");
}

} // namespace
