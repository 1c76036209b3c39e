#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OnlineRaceHarness.h"

namespace {

// The lines of a console's output that match `pattern`, each as its first
// group.
std::vector<std::string> Matches(const std::string& output, const std::regex& pattern)
{
    std::vector<std::string> found;
    std::istringstream in(output);
    std::smatch match;
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, match, pattern))
            found.push_back(match[1]);
    return found;
}

// The online page as two people play it, each on a console of their own
// (content/input/online_a.input and online_b.input drive every screen of
// the menus; the computer drives their racers): each adds the other by
// the friend code the service gave it and sees the other online; one hosts
// a race for friends and invites the other, who takes the invitation, and
// both race; then a quick match of the first finds no race and hosts one,
// which the second's quick match joins; last each reads the online race's
// leaderboard, which shows their race times.
TEST_F(OnlineRace, TwoConsolesBecomeFriendsRaceByInvitationAndQuickMatchAndReadTheLeaderboard)
{
    auto a = StartMenus("a", "online_a.input");
    auto b = StartMenus("b", "online_b.input");
    const std::regex ranked("menu: ranking Harbour online race [A-Za-z ]+: 1\\. .*, 2\\. .*\n");
    const std::regex raceTime("netrace: race time (\\S+) on the leaderboard");
    bool done = WaitForAll({"a", "b"}, ranked, std::chrono::seconds(360));
    // A board shows first the rows the console last had; each console's
    // own best race time comes with the read that follows its upload (the
    // service is asked every 32 s of the console's clock, 8 s of the wall).
    for (const char* name : {"a", "b"}) {
        const std::vector<std::string> own = Matches(Output(name), raceTime);
        if (done && own.size() == 2)
            done = WaitForAll({name}, std::regex("menu: ranking Harbour online race [A-Za-z ]+: .*PLAYER " +
                                                 std::min(own[0], own[1]) + "[,\n]"));
    }
    a->Stop();
    b->Stop();
    ASSERT_TRUE(done) << Output("a") << Output("b");

    // The service numbered the first console 1 and the second 2: their
    // codes are the ones the scripts type.
    EXPECT_NE(Output("a").find("menu: online: friend 287762808834 added\n"), std::string::npos) << Output("a");
    EXPECT_NE(Output("b").find("menu: online: friend 223338299393 added\n"), std::string::npos) << Output("b");
    for (const char* name : {"a", "b"})
        EXPECT_TRUE(std::regex_search(Output(name), std::regex("menu: friends: Add a friend, PLAYER (online|racing)\n")))
            << Output(name);
    EXPECT_NE(Output("b").find("online: an invitation to a race waits\n"), std::string::npos) << Output("b");
    EXPECT_NE(Output("b").find("menu: start online race: invite"), std::string::npos) << Output("b");
    EXPECT_NE(Output("a").find("netrace: no friend hosts a race: hosting one for friends\n"), std::string::npos)
        << Output("a");
    EXPECT_NE(Output("b").find("menu: start online race: quick"), std::string::npos) << Output("b");

    // Two races, each with the same results on both consoles.
    const std::vector<std::string> results = Results("a");
    ASSERT_EQ(results.size(), 16u) << Output("a");
    EXPECT_EQ(results, Results("b")) << Output("a") << Output("b");

    // Each console's leaderboard shows its own best race time, and every
    // time it shows is one of the races' (the other console's best is
    // there once its upload came before this console's read).
    std::set<std::string> times;
    for (const char* name : {"a", "b"})
        for (const std::string& time : Matches(Output(name), raceTime))
            times.insert(time);
    for (const char* name : {"a", "b"}) {
        const std::vector<std::string> own = Matches(Output(name), raceTime);
        ASSERT_EQ(own.size(), 2u) << Output(name);
        // The time put up is written as the results write it, a person's
        // racer named by the person.
        for (const std::string& time : own)
            EXPECT_TRUE(std::ranges::any_of(results, [&](const std::string& line) {
                return line.ends_with(" PLAYER human " + time);
            })) << time << "\n" << Output(name);
        const std::string best = std::min(own[0], own[1]);
        const std::vector<std::string> boards =
            Matches(Output(name), std::regex("menu: ranking Harbour online race [A-Za-z ]+: (1\\. .*)"));
        ASSERT_FALSE(boards.empty()) << Output(name);
        EXPECT_NE(boards.back().find("PLAYER " + best), std::string::npos) << boards.back();
        std::istringstream rows(boards.back());
        for (std::string row; std::getline(rows, row, ',');)
            EXPECT_EQ(times.count(row.substr(row.rfind(' ') + 1)), 1u) << row;
    }
}

// An invitation a person takes from the HOME menu while playing: the
// second console, a person's (no -autotest), is on the online page when the
// first invites it (as in online_a.input and online_b.input); the
// invitation only waits (its band shows) until the person opens HOME and
// takes it there, when the game goes back to the title; past the title its
// menus join the invited race, with no second reset of the invitation. (A
// race left for the title at an invitation is in
// tests/app/KartSoftResetTest.cpp.)
TEST_F(OnlineRace, AnInvitationTakenFromHomeWhilePlayingIsJoinedPastTheTitle)
{
    auto a = StartMenus("a", InputUpTo("online_a.input", "14500", "a.input"));
    const std::string b = InputUpTo("online_b.input", "7000", "b.input");
    std::ofstream(b, std::ios::app) << "7000 remote0 nunchuk buttons=HOME\n7010 remote0 nunchuk\n"
                                       "7040 remote0 nunchuk stick=0,-1\n7050 remote0 nunchuk\n"
                                       "7080 remote0 nunchuk buttons=A\n7090 remote0 nunchuk\n"
                                       "7400 remote0 nunchuk buttons=A\n7410 remote0 nunchuk\n";
    // A person's console (no -autotest), its HOME menu's lines printed too.
    auto bConsole = Launch("b", b, {"-num_laps", "1", "-tty", "script", "-tty", "system"});
    const bool done = WaitForAll({"a", "b"}, std::regex("netrace: racing with 2 consoles\n"), std::chrono::seconds(120));
    a->Stop();
    bConsole->Stop();
    ASSERT_TRUE(done) << Output("a") << Output("b");
    const std::string output = Output("b");
    const std::vector<std::string> order = {"online: an invitation to a race waits\n", "HOME menu: the invitation taken\n",
                                            "menu: soft reset (invitation): back to the title\n", "menu: title\n",
                                            "menu: online: following the invitation\n",
                                            "menu: start online race: invite", "netrace: racing with 2 consoles\n"};
    size_t at = 0;
    for (const std::string& line : order) {
        at = output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " in\n" << output;
    }
    EXPECT_EQ(output.find("soft reset", output.find("menu: title\n", output.find("soft reset (invitation)"))),
              std::string::npos)
        << output;
}

// A time trial a person races after signing in at the online page
// (content/input/time_trial_online.input) puts its best lap on the time
// trial's board: the board's top list, read right after the race, holds
// the console's player at the lap the trial timed.
TEST_F(OnlineRace, ATimeTrialRacedSignedInPutsItsBestLapOnTheBoard)
{
    auto a = Launch("a", "time_trial_online.input", {"-seed", "1", "-tty", "script"});
    const bool done = WaitForAll({"a"}, std::regex("menu: ranking Harbour time trial Top: 1\\. PLAYER \\S+\n"),
                                 std::chrono::seconds(150));
    a->Stop();
    const std::string output = Output("a");
    ASSERT_TRUE(done) << output;
    std::smatch lap, board;
    ASSERT_TRUE(std::regex_search(output, lap, std::regex("time_trial: laps \\S+ \\S+ \\S+ best (\\d\\d):(\\d\\d)\\.(\\d\\d)")))
        << output;
    ASSERT_TRUE(
        std::regex_search(output, board, std::regex("menu: ranking Harbour time trial Top: 1\\. PLAYER (\\d\\d):(\\d\\d)\\.(\\d\\d)\n")))
        << output;
    // The board's time is the lap's, as the results write it.
    const auto hundredths = [](const std::smatch& m) {
        return (std::stoi(m[1]) * 60 + std::stoi(m[2])) * 100 + std::stoi(m[3]);
    };
    EXPECT_EQ(hundredths(board), hundredths(lap)) << output;
    // Read right after the race, the board already holds its lap.
    EXPECT_EQ(output.find("menu: ranking Harbour time trial Top: No times yet\n"), std::string::npos) << output;
}

} // namespace
