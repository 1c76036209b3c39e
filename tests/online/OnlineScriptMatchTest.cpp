/*
 * Runs two console processes against each other, each with its own profile and script, and judges
 * them by the text the scripts print, read back from the .err files. Each test writes its script
 * texts to its folder with the shared check function in front, then passes their paths in the
 * argument lists. The codes have to be fetched before that, because each console adds the other by
 * code. A script that loops for ever is ended by writing the release file named in its arguments,
 * so the test decides who leaves and when.
 */
#include <regex>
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

// Calls check, so it runs only with kLobbyCheck written in front of it. The closing loop has no
// exit of its own: it keeps the host present while the client searches, joins and reads.
constexpr const char* kHostScript = R"(
DebugPrint_Print("signed in %d\n", string(Network_SignIn_IsSignedIn()));
Network_SetupLocalUsers();
DebugPrint_Print("host %d\n", string(Network_CreateMatchHost([4, 0, 0, 3, 1, 1, 0])));
while (Network_IsMatchCreated() == 0) { check(); yield; }
DebugPrint_Print("created %d\n", string(Network_IsHost()));
while (true) { check(); yield; }
)";

// Has no closing loop, so it ends once the options are printed. The matches are read after the
// search has stopped running and the options after the join has been seen; the option at index 2
// is not printed.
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
    // A fatal assertion in a helper returns from that helper alone, so the test has to look for it
    // here, before the codes go into the argument lists.
    if (HasFatalFailure())
        return;
    m_dir.Write("host.vsc", std::string(kLobbyCheck) + kHostScript);
    m_dir.Write("client.vsc", std::string(kLobbyCheck) + kClientScript);

    // The host's script runs until the client's has read the options.
    auto runA = Start(a, "script.a",
                      {"signin", "add", b.code, "wait-online", b.code, "script", m_dir / "host.vsc",
                       m_dir / "release", "signout"});
    // Nothing writes the file "never": this script has to finish by itself.
    auto runB = Start(b, "script.b",
                      {"signin", "add", a.code, "wait-online", a.code, "wait-host", "0", "script",
                       m_dir / "client.vsc", m_dir / "never", "signout"});
    // The result is kept and checked later, because the host must be released even when the client
    // failed; otherwise it would loop on until its own wait ran out.
    const int client = runB->Wait(kRunLimit);
    m_dir.Write("release", "");
    EXPECT_EQ(runA->Wait(kRunLimit), 0) << m_dir.Read("script.a") << m_dir.Read("script.a.err");
    EXPECT_EQ(client, 0) << m_dir.Read("script.b") << m_dir.Read("script.b.err");

    const std::string host = m_dir.Read("script.a.err"), joiner = m_dir.Read("script.b.err");
    for (const char* line : {"signed in 1\n", "host 1\n", "created 1\n"})
        EXPECT_NE(host.find(line), std::string::npos) << line << host;
    // The host's values 4, 0, 0, 3, 1, 1, 0 without the one at index 2 give "options 4 0 3 1 1 0".
    for (const char* line : {"search 1\n", "found 1\n", "match Alice 4\n", "join 1\n", "joined 1\n",
                             "options 4 0 3 1 1 0\n"})
        EXPECT_NE(joiner.find(line), std::string::npos) << line << joiner;
    // The missing text means something because the lines expected above show that the scripts ran.
    EXPECT_EQ(host.find("lobby check failed"), std::string::npos) << host;
    EXPECT_EQ(joiner.find("lobby check failed"), std::string::npos) << joiner;
}

// A lobby of two: the host waits for the other console, fills the roster,
// picks a character and is ready; once it sees every peer ready it lists
// the lobby and stays.
constexpr const char* kLobbyHostScript = R"(
Network_SetupLocalUsers();
DebugPrint_Print("host %d\n", string(Network_CreateMatchHost([2, 0, 0, 3, 1, 1, 0])));
while (Network_GetNumPeers() < 2) { check(); yield; }
DebugPrint_Print("peers %d\n", string(Network_GetNumPeers()));
Network_SetupHost();
Network_SetLocalCharacter(0, #"marla");
while (Network_IsArbitratingCharSelect() == 1) { check(); yield; }
Network_ToggleReadyState(0, 1);
while (Network_AreAllPeersReady() == 0) { check(); yield; }
DebugPrint_Print("all ready\n");
for (i in 0 .. Network_GetNumPeers()) {
    var p = Network_GetLobbyPlayerInfo(i);
    DebugPrint_Print("lobby %d %s ready %d character %d\n", string(i), p[0], string(p[2]), string(p[6] != 0u));
}
while (true) { check(); yield; }
)";

// The other console finds its friend in the list, joins the friend's match,
// picks another character and is ready.
constexpr const char* kLobbyClientScript = R"(
Network_SetupLocalUsers();
Network_Wii_FriendListRead();
var friend = Network_Wii_FriendListGetData(0);
DebugPrint_Print("friends %d %s\n", string(Network_Wii_FriendListGetCount()), friend[1]);
DebugPrint_Print("join %d\n", string(Network_Wii_FriendJoin(friend[0])));
while (Network_IsJoinedMatch() == 0) { check(); yield; }
Network_SetLocalCharacter(0, #"blaze");
yield;
while (Network_IsArbitratingCharSelect() == 1) { check(); yield; }
DebugPrint_Print("character %d\n", string(Network_GetLocalCharacter(0) == #"blaze"));
Network_ToggleReadyState(0, 1);
DebugPrint_Print("ready %d\n", string(Network_IsLocalPeerReady()));
while (true) { check(); yield; }
)";

TEST_F(OnlineScriptMatch, TwoScriptsFillALobbyPickCharactersAndTheHostSeesEveryPeerReady)
{
    Console a{"Alice", m_dir / "alice.profile", ""};
    Console b{"Bob", m_dir / "bob.profile", ""};
    GetCodes(a, b);
    if (HasFatalFailure())
        return;
    m_dir.Write("host.vsc", std::string(kLobbyCheck) + kLobbyHostScript);
    m_dir.Write("client.vsc", std::string(kLobbyCheck) + kLobbyClientScript);

    // The joiner leaves first, then the host: neither sees the other gone.
    auto runA = Start(a, "lobby.a",
                      {"signin", "add", b.code, "wait-online", b.code, "script", m_dir / "host.vsc",
                       m_dir / "host.release", "signout"});
    // Both scripts end in a loop here, so each has its own release file. The client has to stay
    // ready in the lobby until the host has seen it and listed it.
    auto runB = Start(b, "lobby.b",
                      {"signin", "add", a.code, "wait-online", a.code, "wait-host", "0", "script",
                       m_dir / "client.vsc", m_dir / "client.release", "signout"});
    // A dot does not match a newline in this regex, hence the alternative. Waiting for "lobby 1 "
    // as well as "all ready" lets the host get to its second peer before the client goes. The
    // outcome is checked after both releases, so a timeout still ends both processes.
    const bool ready = WaitForAll({"lobby.a.err"}, std::regex("all ready\n(.|\n)*lobby 1 "));
    m_dir.Write("client.release", "");
    EXPECT_EQ(runB->Wait(kRunLimit), 0) << m_dir.Read("lobby.b") << m_dir.Read("lobby.b.err");
    m_dir.Write("host.release", "");
    EXPECT_EQ(runA->Wait(kRunLimit), 0) << m_dir.Read("lobby.a") << m_dir.Read("lobby.a.err");
    EXPECT_TRUE(ready);

    const std::string hosting = m_dir.Read("lobby.a.err"), joining = m_dir.Read("lobby.b.err");
    // "ready 1 character 1" is met by either peer's line. The names are looked for separately
    // below, so the order in which the host lists the peers does not matter.
    for (const char* line : {"host 1\n", "peers 2\n", "all ready\n", "ready 1 character 1\n"})
        EXPECT_NE(hosting.find(line), std::string::npos) << line << hosting;
    EXPECT_NE(hosting.find("Alice ready 1"), std::string::npos) << hosting;
    EXPECT_NE(hosting.find("Bob ready 1"), std::string::npos) << hosting;
    // "character 1" is the result of comparing the client's character with the one it picked, not
    // a character's number.
    for (const char* line : {"friends 1 Alice\n", "join 1\n", "character 1\n", "ready 1\n"})
        EXPECT_NE(joining.find(line), std::string::npos) << line << joining;
    EXPECT_EQ(hosting.find("lobby check failed"), std::string::npos) << hosting;
    EXPECT_EQ(joining.find("lobby check failed"), std::string::npos) << joining;
}

} // namespace
