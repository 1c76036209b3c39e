#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "OnlineRaceHarness.h"

namespace {

// A console's race once it is racing: the line that says so.
const std::regex kRacing("New state = <STATE_Racing>");
const std::regex kAbandoned("race: abandoned: [a-z ]+\n");

// The host stopped mid-race, and the console left alone: it says the race
// was abandoned and why, and shows no results as if they had been agreed
// (two or more left hand the match on: OnlineRaceJoinDropTest.cpp).
TEST_F(OnlineRace, AConsoleWhoseHostStopsMidRaceAbandonsIt)
{
    auto a = Start("a", "net_a.input");
    auto b = Start("b", "net_b.input");
    ASSERT_TRUE(WaitForAll({"a", "b"}, kRacing)) << Output("a") << Output("b");
    const bool aHosts = Output("a").find("netrace: in a match, host 1\n") != std::string::npos;
    const std::string survivor = aHosts ? "b" : "a";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    (aHosts ? a : b)->Stop();
    const bool abandoned = WaitForAll({survivor}, kAbandoned);
    const bool done = WaitForAll({survivor}, std::regex("race: done\n"));
    a->Stop();
    b->Stop();
    ASSERT_TRUE(abandoned) << Output(survivor);
    EXPECT_TRUE(done) << Output(survivor);
    EXPECT_TRUE(Results(survivor).empty()) << Output(survivor);
}

// The host lost (killed: it says nothing) while the race is introduced, the
// others waiting for every console's game logic: the one left says the race
// was abandoned and why, and ends it.
TEST_F(OnlineRace, AConsoleWhoseHostIsLostDuringTheIntroAbandonsTheRace)
{
    auto a = Start("a", "net_a.input");
    auto b = Start("b", "net_b.input");
    ASSERT_TRUE(WaitForAll({"a", "b"}, std::regex("netrace: in a match, host"))) << Output("a") << Output("b");
    const bool aHosts = Output("a").find("netrace: in a match, host 1\n") != std::string::npos;
    const std::string host = aHosts ? "a" : "b", survivor = aHosts ? "b" : "a";
    ASSERT_TRUE(WaitForAll({host}, std::regex("New state = <STATE_NetRace_TrackIntro>"))) << Output(host);
    (aHosts ? a : b)->Kill();
    const bool done = WaitForAll({survivor}, std::regex("race: done\n"));
    a->Stop();
    b->Stop();
    ASSERT_TRUE(done) << Output(survivor);
    EXPECT_NE(Output(survivor).find("race: abandoned: host left\n"), std::string::npos) << Output(survivor);
    EXPECT_TRUE(Results(survivor).empty()) << Output(survivor);
}

// A client held up mid-race until its host has dropped it for its silence
// (the host's limit is seconds of its own clock, which a busy machine
// stretches, so the hold lasts until the host says so rather than for a
// set time): the host finishes the race; the client, running again, says it
// was dropped, not that its host left.
TEST_F(OnlineRace, AConsoleHeldPastItsHostsLimitIsToldItWasDropped)
{
    const std::vector<std::string> network = {"-tty", "network"};
    auto a = Start("a", "net_a.input", network);
    auto b = Start("b", "net_b.input", network);
    ASSERT_TRUE(WaitForAll({"a", "b"}, kRacing)) << Output("a") << Output("b");
    const bool aHosts = Output("a").find("netrace: in a match, host 1\n") != std::string::npos;
    const std::string host = aHosts ? "a" : "b", client = aHosts ? "b" : "a";
    ChildProcess& held = aHosts ? *b : *a;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    held.Hold();
    const bool dropped = WaitForAll({host}, std::regex("net: client connection idle timeout"));
    held.Release();
    const bool done = dropped && WaitForAll({host, client}, std::regex("race: done\n"));
    a->Stop();
    b->Stop();
    ASSERT_TRUE(dropped) << Output(host);
    ASSERT_TRUE(done) << Output(host) << Output(client);
    EXPECT_NE(Output(client).find("race: abandoned: dropped by the host\n"), std::string::npos) << Output(client);
    EXPECT_EQ(Results(host).size(), 8u) << Output(host);
}

// The online service stopped mid-race: every console abandons the race.
TEST_F(OnlineRace, ConsolesThatLoseTheServiceMidRaceAbandonIt)
{
    auto a = Start("a", "net_a.input");
    auto b = Start("b", "net_b.input");
    ASSERT_TRUE(WaitForAll({"a", "b"}, kRacing)) << Output("a") << Output("b");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    m_kartd->Stop();
    const bool abandoned = WaitForAll({"a", "b"}, kAbandoned);
    a->Stop();
    b->Stop();
    ASSERT_TRUE(abandoned) << Output("a") << Output("b");
    EXPECT_TRUE(Results("a").empty()) << Output("a");
    EXPECT_TRUE(Results("b").empty()) << Output("b");
}

} // namespace
