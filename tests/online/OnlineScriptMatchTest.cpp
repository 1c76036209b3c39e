#include <string>

#include "NetconHarness.h"

namespace {

using OnlineScriptMatch = NetconHarness;

// Both scripts check the lobby's error name every update and print only
// when it is not the all-clear.
constexpr const char* kLobbyCheck = R"(
function check() {
    var e = Network_CheckLastError(#"NETWORK_LOBBY");
    if (e != #"NETWORK_ERROR_OK") { DebugPrint_Print("lobby check failed %d\n", string(e)); }
}
)";

constexpr const char* kHostScript = R"(
DebugPrint_Print("signed in %d\n", string(Network_SignIn_IsSignedIn()));
Network_SetupLocalUsers();
DebugPrint_Print("host %d\n", string(Network_CreateMatchHost([4, 0, 0, 3, 1, 1, 0])));
while (Network_IsMatchCreated() == 0) { check(); yield; }
DebugPrint_Print("created %d\n", string(Network_IsHost()));
while (true) { check(); yield; }
)";

constexpr const char* kClientScript = R"(
Network_SetupLocalUsers();
DebugPrint_Print("search %d\n", string(Network_SearchQuickMatch(1)));
yield;
while (Network_IsSearching() == 1) { check(); yield; }
Network_SortMatches();
DebugPrint_Print("found %d\n", string(Network_GetNumMatchesFound()));
var info = Network_SearchGetMatchInfo(0);
DebugPrint_Print("match %s %d\n", info[1], string(info[3]));
DebugPrint_Print("join %d\n", string(Network_JoinMatch(0)));
while (Network_IsJoinedMatch() == 0) { check(); yield; }
DebugPrint_Print("joined %d\n", string(Network_IsJoinedMatch()));
check();
var o = Network_GetMatchOptions();
DebugPrint_Print("options %d %d %d %d %d %d\n", string(o[0]), string(o[1]), string(o[3]), string(o[4]),
                 string(o[5]), string(o[6]));
)";

TEST_F(OnlineScriptMatch, AScriptHostsAnotherFindsItByQuickSearchJoinsAndReadsItsOptions)
{
    Console a{"Alice", m_dir / "alice.profile", ""};
    Console b{"Bob", m_dir / "bob.profile", ""};
    GetCodes(a, b);
    if (HasFatalFailure())
        return;
    m_dir.Write("host.vsc", std::string(kLobbyCheck) + kHostScript);
    m_dir.Write("client.vsc", std::string(kLobbyCheck) + kClientScript);

    // The host's script runs until the client's has read the options.
    auto runA = Start(a, "script.a",
                      {"signin", "add", b.code, "wait-online", b.code, "script", m_dir / "host.vsc",
                       m_dir / "release", "signout"});
    auto runB = Start(b, "script.b",
                      {"signin", "add", a.code, "wait-online", a.code, "wait-host", "0", "script",
                       m_dir / "client.vsc", m_dir / "never", "signout"});
    const int client = runB->Wait(kRunLimit);
    m_dir.Write("release", "");
    EXPECT_EQ(runA->Wait(kRunLimit), 0) << m_dir.Read("script.a") << m_dir.Read("script.a.err");
    EXPECT_EQ(client, 0) << m_dir.Read("script.b") << m_dir.Read("script.b.err");

    const std::string host = m_dir.Read("script.a.err"), joiner = m_dir.Read("script.b.err");
    for (const char* line : {"signed in 1\n", "host 1\n", "created 1\n"})
        EXPECT_NE(host.find(line), std::string::npos) << line << host;
    for (const char* line : {"search 1\n", "found 1\n", "match Alice 4\n", "join 1\n", "joined 1\n",
                             "options 4 0 3 1 1 0\n"})
        EXPECT_NE(joiner.find(line), std::string::npos) << line << joiner;
    EXPECT_EQ(host.find("lobby check failed"), std::string::npos) << host;
    EXPECT_EQ(joiner.find("lobby check failed"), std::string::npos) << joiner;
}

} // namespace
