/*
 * Runs four consoles against one service and checks from their printed lines that three are
 * admitted and one refused, that a contested character goes to one client, and that all three name
 * the same new host. The consoles run side by side and wait at two files, chars and done, which
 * the test writes as each stage is seen or its wait has failed. The results are judged only after
 * all four processes have been waited for.
 */
#include <algorithm>
#include <array>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "NetconHarness.h"

namespace {

using OnlineLobby = NetconHarness;

// The first capture of `pattern` in `text`; empty when none.
std::string LobbyCaptured(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    // The capture points into `text`, so it is copied out as a string of its own.
    return std::regex_search(text, match, std::regex(pattern)) ? std::string(match[1]) : std::string();
}

TEST_F(OnlineLobby, FourConsolesMeetThreeAreAdmittedShareTheirPeersArbitrateACharacterAndElectOneNewHost)
{
    const std::string chars = m_dir / "chars", done = m_dir / "done";
    const std::array<std::string, 4> names = {"Ann", "Ben", "Cat", "Dan"};
    std::vector<std::unique_ptr<ChildProcess>> runs;
    std::vector<std::string> outs;
    for (const std::string& name : names) {
        const Console console{name, m_dir / (name + ".profile"), ""};
        outs.push_back("lobby." + name);
        // The host allows 3 users; four consoles are paired as one group.
        runs.push_back(Start(console, outs.back(),
                             {"signin", "match-any", "3", "4", "peers", "3", "character", "sorel", "wait-file", chars,
                              "migrate", "wait-file", done, "leave-match", "signout"}));
    }
    // Three consoles list their peers; the fourth is turned away.
    const auto admitted = [&](const std::regex& pattern) {
        // Reads the files afresh at each call, so the polling below sees lines as they are
        // printed.
        std::vector<std::string> found;
        for (const std::string& out : outs)
            if (std::regex_search(m_dir.Read(out), pattern))
                found.push_back(out);
        return found;
    };
    const std::regex peersLine("peers \\d+ \\d+ \\d+\n"), errorLine("match error ");
    const bool met = WaitUntil([&] { return admitted(peersLine).size() == 3 && admitted(errorLine).size() == 1; });
    const std::vector<std::string> three = admitted(peersLine);
    // A failed stage skips the waits after it, so a failure does not cost a further full limit for
    // each.
    const bool arbitrated = met && WaitForAll(three, std::regex("character "));
    // Written even when the wait failed, since consoles still waiting for the file could not go on
    // to sign out.
    m_dir.Write("chars", "");
    const bool elected = arbitrated && WaitForAll(three, std::regex("new host \\d+\n"));
    m_dir.Write("done", "");
    std::string all;
    for (size_t c = 0; c < runs.size(); ++c) {
        EXPECT_EQ(runs[c]->Wait(kRunLimit), 0) << m_dir.Read(outs[c]) << m_dir.Read(outs[c] + ".err");
        all += m_dir.Read(outs[c]);
    }
    ASSERT_TRUE(met) << all;
    ASSERT_EQ(three.size(), 3u) << all;

    // The fourth was full; the others list the same three ids.
    const std::vector<std::string> kicked = admitted(errorLine);
    ASSERT_EQ(kicked.size(), 1u) << all;
    EXPECT_NE(m_dir.Read(kicked[0]).find("match error 1\n"), std::string::npos) << all;
    std::set<std::string> lists, hosts;
    int hostCount = 0;
    for (const std::string& out : three) {
        const std::string text = m_dir.Read(out);
        // Equal lists collapse to one entry, and none can be empty because `three` was chosen by
        // this same line.
        lists.insert(LobbyCaptured(text, "(peers \\d+ \\d+ \\d+)\n"));
        hostCount += text.find("match host ") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lists.size(), 1u) << all;
    EXPECT_EQ(hostCount, 1) << all;

    // Of the two clients asking for one character, one has it.
    ASSERT_TRUE(arbitrated) << all;
    int granted = 0, refused = 0;
    for (const std::string& out : three) {
        const std::string text = m_dir.Read(out);
        granted += text.find("character sorel granted\n") != std::string::npos ? 1 : 0;
        refused += text.find("character sorel refused\n") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(granted, 1) << all;
    EXPECT_EQ(refused, 1) << all;

    // Every console elects the same new host: the longest-standing client.
    ASSERT_TRUE(elected) << all;
    // Kept as numbers so that the first is the lowest: as text, 10 would sort before 9. The old
    // host prints no client line, and its empty capture must not reach stoi, which throws on it.
    std::set<int> clientIds;
    for (const std::string& out : three) {
        const std::string text = m_dir.Read(out);
        hosts.insert(LobbyCaptured(text, "new host (\\d+)\n"));
        if (const std::string id = LobbyCaptured(text, "match client (\\d+)\n"); !id.empty())
            clientIds.insert(std::stoi(id));
    }
    ASSERT_EQ(hosts.size(), 1u) << all;
    ASSERT_EQ(clientIds.size(), 2u) << all;
    EXPECT_EQ(std::stoi(*hosts.begin()), *clientIds.begin()) << all;
}

} // namespace
