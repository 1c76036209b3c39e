#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "OnlineRaceHarness.h"

namespace {

// A third console started once the match exists joins its lobby before the
// start (the host waits for the three consoles it was told of, however slow
// the third is to start); the three race; one that is not the host is
// stopped during the race, and the other two finish and print the same
// results. Neither refuses anything the other sent, before or after the
// race's end, when the host's lobby no longer holds the one that left.
TEST_F(OnlineRace, AConsoleJoinsTheLobbyLateAndAnotherLeavesMidRace)
{
    const std::vector<std::string> three = {"-num_consoles", "3", "-tty", "network"};
    std::vector<std::unique_ptr<ChildProcess>> consoles;
    consoles.push_back(Start("a", "net_a.input", three));
    consoles.push_back(Start("b", "net_b.input", three));
    ASSERT_TRUE(WaitForAll({"a", "b"}, std::regex("netrace: in a match"))) << Output("a") << Output("b");
    consoles.push_back(Start("c", "net_b.input", three));
    const std::vector<std::string> names = {"a", "b", "c"};
    ASSERT_TRUE(WaitForAll(names, std::regex("netrace: racing with 3 consoles\n")))
        << Output("a") << Output("b") << Output("c");

    // The last console that is not the host leaves once it races.
    size_t leaver = names.size();
    for (size_t i = 0; i < names.size(); ++i)
        if (Output(names[i]).find("netrace: in a match, host 0\n") != std::string::npos)
            leaver = i;
    ASSERT_LT(leaver, names.size());
    ASSERT_TRUE(WaitForAll({names[leaver]}, std::regex("New state = <STATE_Racing>"))) << Output(names[leaver]);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    consoles[leaver]->Stop();
    EXPECT_EQ(Output(names[leaver]).find("race: done"), std::string::npos) << Output(names[leaver]);

    std::vector<std::string> stayers;
    for (size_t i = 0; i < names.size(); ++i)
        if (i != leaver)
            stayers.push_back(names[i]);
    const bool done = WaitForAll(stayers, std::regex("race: done\n"));
    for (auto& console : consoles)
        console->Stop();
    ASSERT_TRUE(done) << Output(stayers[0]) << Output(stayers[1]);
    const std::vector<std::string> results = Results(stayers[0]);
    EXPECT_EQ(results.size(), 8u) << Output(stayers[0]);
    EXPECT_EQ(results, Results(stayers[1])) << Output(stayers[0]) << Output(stayers[1]);
    for (const std::string& name : stayers)
        EXPECT_EQ(Output(name).find("net: refused"), std::string::npos) << Output(name);
}

// Three consoles race and the host stops mid-race: the other two hand the
// match on (the longest-standing of them hosts it), race on and print the
// same results, the host's racers among them.
TEST_F(OnlineRace, TheHostLeavesMidRaceAndTheOthersRaceOnUnderANewHost)
{
    const std::vector<std::string> three = {"-num_consoles", "3", "-tty", "network"};
    std::vector<std::unique_ptr<ChildProcess>> consoles;
    const std::vector<std::string> names = {"a", "b", "c"};
    for (const std::string& name : names)
        consoles.push_back(Start(name, name == "a" ? "net_a.input" : "net_b.input", three));
    ASSERT_TRUE(WaitForAll(names, std::regex("New state = <STATE_Racing>")))
        << Output("a") << Output("b") << Output("c");
    size_t host = names.size();
    for (size_t i = 0; i < names.size(); ++i)
        if (Output(names[i]).find("netrace: in a match, host 1\n") != std::string::npos)
            host = i;
    ASSERT_LT(host, names.size());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    consoles[host]->Stop();

    std::vector<std::string> stayers;
    for (size_t i = 0; i < names.size(); ++i)
        if (i != host)
            stayers.push_back(names[i]);
    const bool done = WaitForAll(stayers, std::regex("race: done\n"));
    for (auto& console : consoles)
        console->Stop();
    ASSERT_TRUE(done) << Output(stayers[0]) << Output(stayers[1]);
    const std::string handedOn = "net: the host left: handing the match on\n";
    size_t hosts = 0;
    for (const std::string& name : stayers) {
        EXPECT_NE(Output(name).find(handedOn), std::string::npos) << Output(name);
        EXPECT_EQ(Output(name).find("race: abandoned"), std::string::npos) << Output(name);
        hosts += Output(name).find("netrace: the host left: this console hosts the match now\n") != std::string::npos;
    }
    EXPECT_EQ(hosts, 1u) << Output(stayers[0]) << Output(stayers[1]);
    const std::vector<std::string> results = Results(stayers[0]);
    EXPECT_EQ(results.size(), 8u) << Output(stayers[0]);
    EXPECT_EQ(results, Results(stayers[1])) << Output(stayers[0]) << Output(stayers[1]);
}

} // namespace
