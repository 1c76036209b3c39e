#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "KartdTestServer.h"
#include "TempDir.h"
#include "TestConsole.h"
#include "platform/dwc/DWCContext.h"
#include "platform/dwc/KartdCrypto.h"
#include "platform/dwc/KartdMessages.h"
#include "platform/dwc/PeerTransport.h"
#include "platform/so/SODatagram.h"

namespace {

void* SocketAlloc(uint32_t, int32_t size) { return std::malloc(size_t(size)); }
void SocketFree(uint32_t, void* block, int32_t) { std::free(block); }

// The service, and the socket library up as the console layer brings it up
// before a login.
class KartdTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.started);
        static constexpr SOLibraryConfig kConfig{SocketAlloc, SocketFree};
        ASSERT_EQ(SOInit(&kConfig), 0);
        ASSERT_EQ(SOStartup(), 0);
    }
    void TearDown() override
    {
        SOCleanup();
        SOFinish();
    }
    KartdTestServer service;
};

TEST_F(KartdTest, ConsolesRegisterLogInAgainAndWrongSecretsAreRefused)
{
    TestConsole a(service.Port());
    TestConsole b(service.Port());
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    ASSERT_EQ(b.Login(), DWC_ERROR_NONE);
    EXPECT_GT(a.profileId, 0);
    EXPECT_NE(a.profileId, b.profileId);
    // Registration stores the new profile in the user data, marked for saving.
    EXPECT_TRUE(DWC_CheckDirtyFlag(&a.userData));
    EXPECT_EQ(static_cast<int>(dwc::UserProfileId(a.userData)), a.profileId);

    // A second sign-in of the same identity finds the same account.
    a.Use();
    DWC_ShutdownFriendsMatch();
    const int first = a.profileId;
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    EXPECT_EQ(a.profileId, first);

    // Another key claiming A's profile, and the right key with a wrong game key.
    TestConsole impostor(service.Port());
    dwc::SetUserProfileId(impostor.userData, static_cast<uint32_t>(first));
    EXPECT_EQ(impostor.Login(), DWC_ERROR_AUTH_ANY);
    int code = 0;
    DWCErrorType type = DWC_ETYPE_NO_ERROR;
    EXPECT_EQ(DWC_GetLastErrorEx(&code, &type), DWC_ERROR_AUTH_ANY);
    EXPECT_LT(code, 0);
    EXPECT_EQ(type, DWC_ETYPE_SHUTDOWN_FM);

    TestConsole wrongGame(service.Port(), "other-game-key");
    wrongGame.userData = a.userData;
    EXPECT_EQ(wrongGame.Login(), DWC_ERROR_AUTH_ANY);
}

// What a copy of the database gives an attacker: the stored key, used as
// the secret of a console claiming that profile, logs in as nobody; the
// database and its journals are readable by their owner only.
TEST_F(KartdTest, AStolenDatabaseRowLogsInAsNobody)
{
    TestConsole a(service.Port());
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    KartdStore copy;
    std::string error;
    ASSERT_TRUE(copy.Open(service.settings.database, error)) << error;
    kartd::PublicKey stored{};
    ASSERT_TRUE(copy.FindAccount(static_cast<uint32_t>(a.profileId), stored));
    kartd::PublicKey derived{};
    ASSERT_TRUE(kartd::Ed25519PublicKey(dwc::UserSeed(a.userData), derived));
    EXPECT_EQ(stored, derived);
    EXPECT_NE(0, std::memcmp(stored.data(), dwc::UserSeed(a.userData), stored.size()));

    TestConsole thief(service.Port());
    std::memcpy(thief.userData.bytes + 4, stored.data(), stored.size()); // the seed's place in user data
    dwc::SetUserProfileId(thief.userData, static_cast<uint32_t>(a.profileId));
    ASSERT_TRUE(DWC_CheckUserData(&thief.userData));
    EXPECT_EQ(thief.Login(), DWC_ERROR_AUTH_ANY);

    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(stat((service.settings.database + suffix).c_str(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 077, 0u) << suffix;
    }
}

TEST_F(KartdTest, FriendsBecomeMutualOnlyWhenBothAddAndStatusReachesOnlyThem)
{
    TestConsole a(service.Port());
    TestConsole b(service.Port());
    TestConsole stranger(service.Port());
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    ASSERT_EQ(b.Login(), DWC_ERROR_NONE);
    ASSERT_EQ(stranger.Login(), DWC_ERROR_NONE);

    // A friend key carries a check: a changed digit is refused.
    const uint64_t keyB = b.FriendKey();
    EXPECT_TRUE(DWC_CheckFriendKey(&a.userData, keyB));
    EXPECT_FALSE(DWC_CheckFriendKey(&a.userData, keyB + 1));
    EXPECT_FALSE(DWC_CheckFriendKey(&b.userData, keyB));
    EXPECT_LT(keyB, uint64_t{1} << 40);

    a.AddFriend(0, keyB);
    // The stranger adds A, one-sided.
    stranger.AddFriend(0, a.FriendKey());
    ASSERT_TRUE(a.Update());
    ASSERT_TRUE(stranger.Update());
    EXPECT_FALSE(DWC_IsBuddyFriendData(&a.friends[0]));
    EXPECT_EQ(DWC_GetGsProfileId(&a.userData, &a.friends[0]), b.profileId);

    b.AddFriend(3, a.FriendKey());
    ASSERT_TRUE(b.Update());
    EXPECT_TRUE(DWC_IsBuddyFriendData(&b.friends[3]));
    EXPECT_EQ(b.buddies, 1);
    // A learns of it without asking again, with B's status.
    ASSERT_TRUE(a.PumpUntil([&] { return a.buddies == 1 && a.statuses > 0; }));
    EXPECT_TRUE(DWC_IsBuddyFriendData(&a.friends[0]));
    EXPECT_EQ(a.lastStatusIndex, 0);
    EXPECT_EQ(a.lastStatus, DWC_STATUS_ONLINE);

    // B's status record reaches A as Base64, and not the stranger.
    const int strangerBefore = stranger.statuses;
    const int before = a.statuses;
    b.Use();
    const char record[] = "race-options\x01\x02";
    ASSERT_TRUE(DWC_SetOwnStatusData(record, sizeof record));
    ASSERT_TRUE(a.PumpUntil([&] { return a.statuses > before; }, {&b, &stranger}));
    char decoded[176];
    const int size = DWC_Base64Decode(a.lastStatusText.c_str(), static_cast<uint32_t>(a.lastStatusText.size()),
                                      decoded, sizeof decoded);
    ASSERT_EQ(size, static_cast<int>(sizeof record));
    EXPECT_EQ(std::memcmp(decoded, record, sizeof record), 0);
    // Whatever was sent to the stranger has arrived by the time A's has.
    stranger.PumpUntil([] { return false; }, {}, std::chrono::milliseconds(100));
    EXPECT_EQ(stranger.statuses, strangerBefore);

    // B signing off shows as offline to A.
    b.Use();
    DWC_ShutdownFriendsMatch();
    ASSERT_TRUE(a.PumpUntil([&] { return a.lastStatus == DWC_STATUS_OFFLINE; }));
}

// A friend entered twice (here once by code, once confirmed) keeps its
// first entry; the update empties the other and names both to the caller.
TEST_F(KartdTest, AFriendListedTwiceLosesItsLaterEntry)
{
    TestConsole a(service.Port()), b(service.Port());
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    ASSERT_EQ(b.Login(), DWC_ERROR_NONE);
    a.AddFriend(1, b.FriendKey());
    ASSERT_TRUE(a.Update());
    a.AddFriend(4, b.FriendKey());
    ASSERT_TRUE(a.Update());
    EXPECT_EQ(a.deleted, (std::vector<std::pair<int, int>>{{4, 1}}));
    EXPECT_FALSE(DWC_IsValidFriendData(&a.friends[4]));
    EXPECT_TRUE(DWC_IsValidFriendData(&a.friends[1]));
    ASSERT_TRUE(a.Update());
    EXPECT_EQ(a.deleted.size(), 1u) << "nothing more to delete";
}

TEST_F(KartdTest, AFriendDroppedFromAMutualFriendshipSeesTheDropperGoOffline)
{
    TestConsole a(service.Port());
    TestConsole b(service.Port());
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    ASSERT_EQ(b.Login(), DWC_ERROR_NONE);
    a.AddFriend(0, b.FriendKey());
    b.AddFriend(2, a.FriendKey());
    ASSERT_TRUE(a.Update());
    ASSERT_TRUE(b.Update());
    ASSERT_TRUE(b.PumpUntil([&] { return b.lastStatusIndex == 2 && b.lastStatus == DWC_STATUS_ONLINE; }, {&a}));
    const int buddies = b.buddies;

    a.Use();
    DWC_DeleteBuddyFriendData(&a.friends[0]);
    ASSERT_TRUE(b.PumpUntil([&] { return b.lastStatus == DWC_STATUS_OFFLINE; }, {&a}));
    EXPECT_EQ(b.lastStatusIndex, 2);
    EXPECT_EQ(b.buddies, buddies);
}

// Puts a score with a 44-byte record naming its owner.
DWCRnkError PutScore(TestConsole& console, uint32_t table, int32_t score, const char* initText = "test-ranking-key")
{
    console.Use();
    DWC_RnkInitialize(initText, &console.userData);
    uint8_t record[DWC_RNK_DATA_MAX] = {};
    std::snprintf(reinterpret_cast<char*>(record), sizeof record, "pid %d", console.profileId);
    DWCRnkError error = DWC_RnkPutScoreAsync(table, DWC_RNK_REGION_ALL, score, record, sizeof record);
    if (error == DWC_RNK_SUCCESS)
        console.PumpUntil([&] { return (error = DWC_RnkProcess()) != DWC_RNK_SUCCESS; });
    DWC_RnkShutdown();
    return error;
}

struct Row {
    uint32_t order;
    int pid;
    int32_t score;
    std::string record;
};

std::vector<Row> GetScores(TestConsole& console, DWCRnkGetMode mode, uint32_t table, uint32_t limit,
                           std::initializer_list<int> friends = {}, uint32_t sort = DWC_RNK_ORDER_ASC)
{
    console.Use();
    EXPECT_EQ(DWC_RnkInitialize("test-ranking-key", &console.userData), DWC_RNK_SUCCESS);
    DWCRnkGetParam param{};
    param.size = sizeof param;
    param.sort = sort;
    param.limit = limit;
    int at = 0;
    for (int id : friends)
        param.friends[at++] = id;
    std::vector<Row> rows;
    EXPECT_EQ(DWC_RnkGetScoreAsync(mode, table, DWC_RNK_REGION_ALL, &param), DWC_RNK_SUCCESS);
    DWCRnkError error = DWC_RNK_SUCCESS;
    console.PumpUntil([&] { return (error = DWC_RnkProcess()) != DWC_RNK_SUCCESS; });
    EXPECT_EQ(error, DWC_RNK_PROCESS_NOTASK);
    EXPECT_EQ(DWC_RnkGetState(), DWC_RNK_STATE_COMPLETED);
    uint32_t count = 0;
    EXPECT_EQ(DWC_RnkResGetRowCount(&count), DWC_RNK_SUCCESS);
    for (uint32_t i = 0; i < count; ++i) {
        DWCRnkData data{};
        EXPECT_EQ(DWC_RnkResGetRow(&data, i), DWC_RNK_SUCCESS);
        EXPECT_EQ(data.size, uint32_t{DWC_RNK_DATA_MAX});
        rows.push_back({data.order, data.pid, data.score, static_cast<const char*>(data.userdata)});
    }
    DWCRnkData past{};
    EXPECT_EQ(DWC_RnkResGetRow(&past, count), DWC_RNK_ERROR_INVALID_PARAMETER);
    DWC_RnkShutdown();
    return rows;
}

TEST_F(KartdTest, ScoresArePutAndReadInTheThreeModes)
{
    TestConsole a(service.Port()), b(service.Port()), c(service.Port()), d(service.Port());
    TestConsole* all[] = {&a, &b, &c, &d};
    for (TestConsole* console : all)
        ASSERT_EQ(console->Login(), DWC_ERROR_NONE);
    a.AddFriend(0, b.FriendKey());
    a.AddFriend(1, c.FriendKey());
    b.AddFriend(0, a.FriendKey());
    ASSERT_TRUE(a.Update());
    ASSERT_TRUE(b.Update());

    // Lower is better (times); a later put replaces the console's row.
    const int32_t scores[] = {3000, 1000, 2000, 4000};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(PutScore(*all[i], 7, scores[i] + 500), DWC_RNK_PROCESS_NOTASK);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(PutScore(*all[i], 7, scores[i]), DWC_RNK_PROCESS_NOTASK);
    ASSERT_EQ(PutScore(d, 8, 1), DWC_RNK_PROCESS_NOTASK); // another table

    const std::vector<Row> top = GetScores(a, DWC_RNK_GET_MODE_TOPLIST, 7, 30);
    ASSERT_EQ(top.size(), 4u);
    const int expected[] = {b.profileId, c.profileId, a.profileId, d.profileId};
    for (size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].order, i + 1);
        EXPECT_EQ(top[i].pid, expected[i]);
        EXPECT_EQ(top[i].record, "pid " + std::to_string(expected[i]));
    }
    EXPECT_EQ(GetScores(a, DWC_RNK_GET_MODE_TOPLIST, 7, 2).size(), 2u);

    // Near: a window around the asker's own row.
    const std::vector<Row> near = GetScores(d, DWC_RNK_GET_MODE_NEAR, 7, 2);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0].pid, a.profileId);
    EXPECT_EQ(near[1].pid, d.profileId);
    EXPECT_EQ(near[1].order, 4u);

    // Friends: the asker and the mutual friends it names; C is not mutual.
    const std::vector<Row> friends = GetScores(a, DWC_RNK_GET_MODE_FRIENDS, 7, 31, {b.profileId, c.profileId});
    ASSERT_EQ(friends.size(), 2u);
    EXPECT_EQ(friends[0].pid, b.profileId);
    EXPECT_EQ(friends[1].pid, a.profileId);

    // Without the ranking key nothing is stored.
    EXPECT_EQ(PutScore(c, 7, 1, "wrong-ranking-key"), DWC_RNK_ERROR_PUT_INVALID_KEY);
    EXPECT_EQ(GetScores(a, DWC_RNK_GET_MODE_TOPLIST, 7, 1)[0].pid, b.profileId);
}

// The game keeps its times as complements, a faster time a larger score,
// orders its rows largest first and asks for sort order 1: the service's
// ranks agree with that order in every view.
TEST_F(KartdTest, TheGamesSortOrderRanksTheLargerScoreFirst)
{
    constexpr uint32_t kGameSort = 1;
    TestConsole faster(service.Port()), slower(service.Port());
    for (TestConsole* console : {&faster, &slower})
        ASSERT_EQ(console->Login(), DWC_ERROR_NONE);
    ASSERT_EQ(PutScore(faster, 1, ~1000), DWC_RNK_PROCESS_NOTASK);
    ASSERT_EQ(PutScore(slower, 1, ~2000), DWC_RNK_PROCESS_NOTASK);
    for (const DWCRnkGetMode mode : {DWC_RNK_GET_MODE_TOPLIST, DWC_RNK_GET_MODE_NEAR}) {
        const std::vector<Row> rows = GetScores(slower, mode, 1, 8, {}, kGameSort);
        ASSERT_EQ(rows.size(), 2u) << mode;
        EXPECT_EQ(rows[0].pid, faster.profileId) << mode;
        EXPECT_EQ(rows[0].order, 1u) << mode;
        EXPECT_EQ(rows[1].order, 2u) << mode;
    }
}

TEST_F(KartdTest, ProfanityIsCheckedAgainstTheWordList)
{
    TestConsole a(service.Port());
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    const uint16_t clean[] = {'k', 'a', 'r', 't', 0};
    const uint16_t rude[] = {'v', 'e', 'r', 'y', 'R', 'u', 'D', 'e', 0};
    const uint16_t* words[] = {clean, rude};
    char result[2] = {9, 9};
    int bad = -1;
    ASSERT_TRUE(DWC_CheckProfanityExAsync(words, 2, nullptr, 0, result, &bad, 255));
    DWCProfState state = DWC_PROF_STATE_OPERATING;
    ASSERT_TRUE(a.PumpUntil([&] { return (state = DWC_CheckProfanityProcess()) != DWC_PROF_STATE_OPERATING; }));
    EXPECT_EQ(state, DWC_PROF_STATE_SUCCESS);
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 1);
    EXPECT_EQ(bad, 1);

    // The screen name of a login is checked against the same list.
    for (const auto& [name, expected] : {std::pair<std::u16string, int>{u"Zoe", DWC_INGAMESN_VALID},
                                       std::pair<std::u16string, int>{u"xRUDEx", DWC_INGAMESN_INVALID}}) {
        TestConsole named(service.Port());
        named.screenName = name;
        ASSERT_EQ(named.Login(), DWC_ERROR_NONE);
        EXPECT_EQ(DWC_GetIngamesnCheckResult(), expected);
    }
}

TEST_F(KartdTest, FriendServersTakeMutualFriendsUntilFullAndDatagramsFlowChecked)
{
    TestConsole host(service.Port()), friendB(service.Port()), friendD(service.Port()), stranger(service.Port());
    for (TestConsole* console : {&host, &friendB, &friendD, &stranger})
        ASSERT_EQ(console->Login(), DWC_ERROR_NONE);
    host.AddFriend(0, friendB.FriendKey());
    host.AddFriend(1, friendD.FriendKey());
    friendB.AddFriend(0, host.FriendKey());
    friendD.AddFriend(0, host.FriendKey());
    stranger.AddFriend(0, host.FriendKey()); // one-sided
    for (TestConsole* console : {&host, &friendB, &friendD, &stranger})
        ASSERT_TRUE(console->Update());

    // Before the friend hosts, and a non-friend after: not a friend server.
    EXPECT_EQ(friendB.Join(0), DWC_ERROR_NOT_FRIEND_SERVER);
    ASSERT_TRUE(host.Host(2));
    EXPECT_EQ(stranger.Join(0), DWC_ERROR_NOT_FRIEND_SERVER);
    int code = 0;
    EXPECT_EQ(DWC_GetLastError(&code), DWC_ERROR_NOT_FRIEND_SERVER);
    EXPECT_EQ(code, DWC_ECODE_NOT_FRIEND_SERVER);

    ASSERT_EQ(friendB.Join(0, {&host}), DWC_ERROR_NONE);
    EXPECT_EQ(DWC_GetMyAID(), 1);
    EXPECT_EQ(DWC_GetNumConnectionHost(), 2);
    ASSERT_TRUE(host.PumpUntil([&] { return host.newClients == 1; }));
    EXPECT_EQ(DWC_GetNumConnectionHost(), 2);
    // One console too many.
    EXPECT_EQ(friendD.Join(0, {&host}), DWC_ERROR_SERVER_FULL);

    // Datagrams both ways, untouched.
    friendB.Use();
    ASSERT_TRUE(DWC_SendUnreliable(0, "to host", 7));
    ASSERT_TRUE(host.PumpUntil([&] { return !host.received.empty(); }));
    EXPECT_EQ(host.received.back(), "to host");
    ASSERT_TRUE(DWC_SendUnreliable(1, "to client", 9));
    ASSERT_TRUE(friendB.PumpUntil([&] { return !friendB.received.empty(); }));
    EXPECT_EQ(friendB.received.back(), "to client");
    EXPECT_FALSE(DWC_SendUnreliable(5, "nobody", 6));

    // From B's own socket: its last datagram again, a forged copy, a
    // truncated one and one longer than any datagram may be (its first
    // bytes B's last datagram); from another socket: a copy. None reaches
    // the game, and each is counted by its reason.
    dwc::Context& b = *dwc::Get();
    const std::vector<uint8_t> last(b.datagram, b.datagram + PeerTransport::kHeaderBytes + 7); // "to host"
    host.Use();
    SOSockAddrIn hostAddress{};
    ASSERT_EQ(SOGetSockName(dwc::Get()->udp, &hostAddress), 0);
    std::vector<uint8_t> forged = last;
    forged.back() ^= 1;
    const int32_t other = SOSocket(SO_PF_INET, SO_SOCK_DGRAM, 0);
    SOSockAddrIn otherAddress{sizeof(SOSockAddrIn), SO_PF_INET, 0, SO_INADDR_LOOPBACK};
    ASSERT_EQ(SOBind(other, &otherAddress), 0);
    ASSERT_EQ(SOSendTo(b.udp, last.data(), int32_t(last.size()), &hostAddress), int32_t(last.size()));
    ASSERT_EQ(SOSendTo(b.udp, forged.data(), int32_t(forged.size()), &hostAddress), int32_t(forged.size()));
    ASSERT_EQ(SOSendTo(b.udp, last.data(), 10, &hostAddress), 10);
    std::vector<uint8_t> tooLong = last;
    tooLong.resize(PeerTransport::kMaxDatagram + 10);
    ASSERT_EQ(SOSendTo(b.udp, tooLong.data(), int32_t(tooLong.size()), &hostAddress), int32_t(tooLong.size()));
    ASSERT_EQ(SOSendTo(other, last.data(), int32_t(last.size()), &hostAddress), int32_t(last.size()));
    const size_t before = host.received.size();
    const int refused[] = {PeerTransport::kReplayed, PeerTransport::kBadTag, PeerTransport::kShort,
                           PeerTransport::kLong, PeerTransport::kWrongAddress};
    EXPECT_TRUE(host.PumpUntil([&] {
        return std::all_of(std::begin(refused), std::end(refused),
                           [](int reason) { return DWCHostPeerRejected(reason) == 1; });
    }));
    for (int reason = 0; reason < PeerTransport::kRejectKinds; ++reason)
        EXPECT_EQ(DWCHostPeerRejected(reason),
                  std::find(std::begin(refused), std::end(refused), reason) != std::end(refused))
            << reason;
    EXPECT_EQ(host.received.size(), before);

    // B dropping off the service closes its connection for the host.
    friendB.Use();
    DWC_ShutdownFriendsMatch();
    ASSERT_TRUE(host.PumpUntil([&] { return !host.closedNodes.empty(); }));
    EXPECT_EQ(host.closedNodes[0], 1);
    EXPECT_EQ(DWC_GetNumConnectionHost(), 1);
    // Its place is free again.
    EXPECT_EQ(friendD.Join(0, {&host}), DWC_ERROR_NONE);
    EXPECT_EQ(DWC_GetMyAID(), 1);
}

TEST_F(KartdTest, MatchAnyonePairsEqualFiltersAndKeepsOthersApart)
{
    TestConsole a(service.Port()), b(service.Port()), c(service.Port());
    for (TestConsole* console : {&a, &b, &c})
        ASSERT_EQ(console->Login(), DWC_ERROR_NONE);
    // A opens a group; B's filter differs, so it opens its own.
    ASSERT_TRUE(a.SearchAnyone(2, 0x107));
    ASSERT_TRUE(a.PumpUntil([] { return DWC_GetMyAID() == 0; }));
    ASSERT_TRUE(b.SearchAnyone(2, 0x207));
    ASSERT_TRUE(b.PumpUntil([] { return DWC_GetMyAID() == 0; }, {&a}));
    // C's equals A's: it joins A, and both searches end.
    ASSERT_TRUE(c.SearchAnyone(2, 0x107));
    ASSERT_TRUE(c.PumpUntil([&] { return c.matched; }, {&a, &b}));
    EXPECT_EQ(c.matchedError, DWC_ERROR_NONE);
    EXPECT_EQ(DWC_GetMyAID(), 1);
    ASSERT_TRUE(a.PumpUntil([&] { return a.matched; }, {&b, &c}));
    EXPECT_EQ(DWC_GetNumConnectionHost(), 2);
    b.Use();
    EXPECT_FALSE(b.matched);
    EXPECT_EQ(DWC_GetNumConnectionHost(), 1);

    c.Use();
    ASSERT_TRUE(DWC_SendUnreliable(0, "grid", 4));
    ASSERT_TRUE(a.PumpUntil([&] { return !a.received.empty(); }, {&c}));
    EXPECT_EQ(a.received.back(), "grid");
    EXPECT_TRUE(b.received.empty());
}

TEST_F(KartdTest, ASearchWithdrawnBeforeItsAnswerLeavesNoGroupBehind)
{
    TestConsole a(service.Port()), b(service.Port());
    for (TestConsole* console : {&a, &b})
        ASSERT_EQ(console->Login(), DWC_ERROR_NONE);
    a.Use();
    ASSERT_TRUE(a.SearchAnyone(2, 0x107));
    DWC_CloseAllConnectionsHard(); // before the service has answered
    a.PumpUntil([] { return false; }, {}, std::chrono::milliseconds(100));
    // B finds no group of A's to wait in: it opens its own.
    ASSERT_TRUE(b.SearchAnyone(2, 0x107));
    EXPECT_TRUE(b.PumpUntil([] { return DWC_GetMyAID() == 0; }, {&a}));
    EXPECT_FALSE(b.matched);
    // And A, no longer searching, may host at once.
    EXPECT_TRUE(a.Host(2));
}

// A raw connection to the service, for what a well-behaved client never sends.
class RawConnection {
public:
    // From 127.0.0.1, or from the loopback address `from` (host order).
    explicit RawConnection(uint16_t port, uint32_t from = INADDR_LOOPBACK)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(from);
        if (from != INADDR_LOOPBACK && bind(m_fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0)
            return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { close(m_fd); }
    void Write(const void* data, size_t size) { ASSERT_EQ(send(m_fd, data, size, MSG_NOSIGNAL), ssize_t(size)); }
    // Sends without checking (from another thread than the test's).
    void Send(const void* data, size_t size) { [[maybe_unused]] const ssize_t sent = send(m_fd, data, size, MSG_NOSIGNAL); }
    // Every reply until the service closes the connection (bounded).
    std::vector<uint8_t> ReadToClose()
    {
        std::vector<uint8_t> bytes;
        for (;;) {
            pollfd fd{m_fd, POLLIN, 0};
            if (poll(&fd, 1, 5000) <= 0)
                return bytes;
            uint8_t chunk[4096];
            const ssize_t got = recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0) {
                closed = true;
                return bytes;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }
    // Whether the service closes the connection within `ms` (what it sends
    // meanwhile is read and dropped).
    bool ClosesWithin(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd fd{m_fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return false;
            uint8_t chunk[4096];
            if (recv(m_fd, chunk, sizeof chunk, 0) <= 0)
                return closed = true;
        }
    }
    // The next reply, waiting at most 5 s; false when none came whole.
    bool ReadReply(std::vector<uint8_t>& in, kartd::Reply& reply)
    {
        for (;;) {
            kartd::Frame frame;
            if (kartd::PeekFrame(in.data(), in.size(), frame) == kartd::FrameStatus::Ready) {
                const bool valid = kartd::DecodeReply(frame, reply);
                in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(frame.frameSize));
                return valid;
            }
            pollfd fd{m_fd, POLLIN, 0};
            uint8_t chunk[4096];
            const ssize_t got = poll(&fd, 1, 5000) > 0 ? recv(m_fd, chunk, sizeof chunk, 0) : 0;
            if (got <= 0)
                return false;
            in.insert(in.end(), chunk, chunk + got);
        }
    }
    // What has come so far, without waiting.
    void ReadAvailable(std::vector<uint8_t>& bytes)
    {
        for (pollfd fd{m_fd, POLLIN, 0}; poll(&fd, 1, 0) > 0;) {
            uint8_t chunk[4096];
            const ssize_t got = recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0) {
                closed = true;
                return;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }
    bool connected = false;
    bool closed = false;

private:
    int m_fd = -1;
};

// A new account's login, signed with `seed`, in answer to `challenge`.
kartd::LoginRequest SignUp(const kartd::ChallengeReply& challenge, const std::array<uint8_t, kartd::kSeedBytes>& seed)
{
    kartd::LoginRequest login;
    const kartd::LoginMessage message = kartd::MakeLoginMessage(challenge.nonce, 0);
    kartd::Ed25519PublicKey(seed.data(), login.publicKey);
    kartd::Ed25519Sign(seed.data(), message.data(), message.size(), login.signature);
    login.gameProof = kartd::HmacSha256("test-game-key", 13, challenge.nonce.data(), challenge.nonce.size());
    std::strcpy(login.gameName, "kart");
    return login;
}

// A connection that registers a new account, signs in and then says
// nothing, from the loopback address `from`. Many sign in at once: each
// first sends its login, then reads the answer.
class SignedInIdler {
public:
    SignedInIdler(uint16_t port, uint32_t from) : connection(port, from) {}

    void SendLogin()
    {
        std::array<uint8_t, kartd::kSeedBytes> seed{};
        kartd::SecureRandom(seed.data(), seed.size());
        kartd::Reply reply;
        if (!connection.connected || !connection.ReadReply(m_in, reply) ||
            !std::holds_alternative<kartd::ChallengeReply>(reply))
            return;
        uint8_t frame[kartd::kMaxFrameBytes];
        connection.Write(frame, kartd::EncodeRequest(SignUp(std::get<kartd::ChallengeReply>(reply), seed), frame,
                                                     sizeof frame));
    }
    // Whether the login was accepted.
    bool SignedIn()
    {
        kartd::Reply reply;
        const auto* login = connection.ReadReply(m_in, reply) ? std::get_if<kartd::LoginReply>(&reply) : nullptr;
        return login != nullptr && login->error == 0;
    }

    RawConnection connection;

private:
    std::vector<uint8_t> m_in;
};

// A console that speaks the service's protocol by hand, as anyone may
// write one: it signs in as a new account and joins a match with anyone,
// and so holds real keys of its own pairs.
class HandMadeConsole {
public:
    explicit HandMadeConsole(uint16_t port) : m_connection(port)
    {
        kartd::SecureRandom(m_seed.data(), m_seed.size());
        udp = SOSocket(SO_PF_INET, SO_SOCK_DGRAM, 0);
        SOSockAddrIn address{sizeof(SOSockAddrIn), SO_PF_INET, 0, SO_INADDR_LOOPBACK};
        SOBind(udp, &address);
        SOGetSockName(udp, &address);
        udpPort = address.port;
    }
    ~HandMadeConsole() { SOClose(udp); }

    void Send(const kartd::Request& request)
    {
        uint8_t frame[kartd::kMaxFrameBytes];
        m_connection.Write(frame, kartd::EncodeRequest(request, frame, sizeof frame));
    }
    // Answers what has come: the challenge with a login, a login with a
    // search for `members` consoles, candidates with the first; keeps the
    // match it is put in. Never waits.
    void Serve(uint8_t members, uint32_t filter)
    {
        m_connection.ReadAvailable(m_in);
        size_t used = 0;
        kartd::Frame frame;
        while (kartd::PeekFrame(m_in.data() + used, m_in.size() - used, frame) == kartd::FrameStatus::Ready) {
            used += frame.frameSize;
            kartd::Reply reply;
            if (!kartd::DecodeReply(frame, reply))
                continue;
            if (const auto* challenge = std::get_if<kartd::ChallengeReply>(&reply)) {
                Send(SignUp(*challenge, m_seed));
            } else if (std::get_if<kartd::LoginReply>(&reply)) {
                kartd::AnyStartRequest any;
                any.maxMembers = members;
                any.filter = filter;
                any.udpPort = udpPort;
                Send(any);
            } else if (const auto* candidates = std::get_if<kartd::AnyCandidatesReply>(&reply)) {
                kartd::AnyChooseRequest choose;
                choose.matchId = candidates->count != 0 ? candidates->matchIds[0] : 0;
                Send(choose);
            } else if (const auto* matched = std::get_if<kartd::MatchedReply>(&reply)) {
                match = *matched;
            } else if (const auto* member = std::get_if<kartd::MemberReply>(&reply)) {
                if (match.count < kartd::kMaxMembers)
                    match.members[match.count++] = member->member;
            }
        }
        m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(used));
    }
    const kartd::MemberRecord* Member(uint8_t node) const
    {
        for (uint8_t i = 0; i < match.count; ++i)
            if (match.members[i].node == node)
                return &match.members[i];
        return nullptr;
    }
    // A datagram to member `to` that says it comes from node `as`, tagged
    // with the key this console holds for its pair with member `keyOf`.
    std::vector<uint8_t> Seal(uint8_t as, uint8_t to, uint8_t keyOf, const char* text) const
    {
        PeerTransport transport;
        transport.Reset(match.matchId, as);
        transport.SetPeer(to, 0x7F000001, Member(to)->port, Member(keyOf)->pairKey);
        std::vector<uint8_t> datagram(PeerTransport::kMaxDatagram);
        datagram.resize(transport.Seal(to, reinterpret_cast<const uint8_t*>(text), std::strlen(text), datagram.data(),
                                       datagram.size()));
        return datagram;
    }

    int32_t udp = -1;
    uint16_t udpPort = 0;
    kartd::MatchedReply match;

private:
    RawConnection m_connection;
    std::array<uint8_t, kartd::kSeedBytes> m_seed{};
    std::vector<uint8_t> m_in;
};

// A member that writes its own datagrams holds the keys of its own pairs
// only: dressed up as the host (to C) or as C (to the host), its datagrams
// are refused and counted, even sent from the very socket of the member it
// names; its own pass.
TEST_F(KartdTest, AMemberCannotSendAsAnotherMember)
{
    TestConsole host(service.Port()), c(service.Port());
    for (TestConsole* console : {&host, &c})
        ASSERT_EQ(console->Login(), DWC_ERROR_NONE);
    ASSERT_TRUE(host.SearchAnyone(3, 0x307));
    ASSERT_TRUE(host.PumpUntil([] { return DWC_GetMyAID() == 0; }));
    HandMadeConsole forger(service.Port());
    ASSERT_TRUE(host.PumpUntil([&] {
        forger.Serve(3, 0x307);
        return forger.match.count == 2;
    }));
    ASSERT_EQ(forger.match.error, 0);
    ASSERT_TRUE(c.SearchAnyone(3, 0x307));
    ASSERT_TRUE(c.PumpUntil(
        [&] {
            forger.Serve(3, 0x307);
            return c.matched && forger.match.count == 3;
        },
        {&host}));
    const uint8_t self = forger.match.ownNode;
    c.Use();
    const uint8_t cNode = DWC_GetMyAID();
    const int32_t cSocket = dwc::Get()->udp;
    ASSERT_NE(forger.Member(cNode), nullptr);
    EXPECT_NE(forger.Member(0)->pairKey, forger.Member(cNode)->pairKey) << "a key for each pair";
    host.Use();
    const int32_t hostSocket = dwc::Get()->udp;

    const auto to = [](TestConsole& console, const std::vector<uint8_t>& datagram, int32_t fromSocket) {
        console.Use();
        SOSockAddrIn address{};
        SOGetSockName(dwc::Get()->udp, &address);
        ASSERT_EQ(SOSendTo(fromSocket, datagram.data(), int32_t(datagram.size()), &address), int32_t(datagram.size()));
    };
    // Its own datagram reaches C.
    to(c, forger.Seal(self, cNode, cNode, "own"), forger.udp);
    ASSERT_TRUE(c.PumpUntil([&] { return !c.received.empty(); }, {&host}));
    EXPECT_EQ(c.received.back(), "own");

    const struct {
        TestConsole* receiver;
        uint8_t node, as;
        int32_t spoofed; // the socket of the member it claims to be
    } forgeries[] = {{&c, cNode, 0, hostSocket}, {&host, 0, cNode, cSocket}};
    for (const auto& f : forgeries)
        for (uint8_t keyOf : {uint8_t{0}, cNode}) {
            const std::vector<uint8_t> forged = forger.Seal(f.as, f.node, keyOf, "KICK");
            f.receiver->Use();
            const uint32_t badTags = DWCHostPeerRejected(PeerTransport::kBadTag);
            const uint32_t wrongAddresses = DWCHostPeerRejected(PeerTransport::kWrongAddress);
            const size_t received = f.receiver->received.size();
            to(*f.receiver, forged, f.spoofed);
            to(*f.receiver, forged, forger.udp);
            EXPECT_TRUE(f.receiver->PumpUntil([&] {
                return DWCHostPeerRejected(PeerTransport::kBadTag) == badTags + 1 &&
                       DWCHostPeerRejected(PeerTransport::kWrongAddress) == wrongAddresses + 1;
            })) << "as node " << int(f.as) << " with the key of the pair with " << int(keyOf);
            EXPECT_EQ(f.receiver->received.size(), received);
        }
}

// The replies in a stream, by type.
std::vector<uint8_t> ReplyTypes(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> types;
    kartd::Frame frame;
    for (size_t at = 0; kartd::PeekFrame(bytes.data() + at, bytes.size() - at, frame) == kartd::FrameStatus::Ready;
         at += frame.frameSize) {
        kartd::Reply reply;
        EXPECT_TRUE(kartd::DecodeReply(frame, reply));
        types.push_back(frame.type);
    }
    return types;
}

// The reason of the last reply in a stream when it says why the service
// closes; -1 when it does not.
int CloseReason(const std::vector<uint8_t>& bytes)
{
    int reason = -1;
    kartd::Frame frame;
    for (size_t at = 0; kartd::PeekFrame(bytes.data() + at, bytes.size() - at, frame) == kartd::FrameStatus::Ready;
         at += frame.frameSize) {
        kartd::Reply reply;
        const auto* closed = kartd::DecodeReply(frame, reply) ? std::get_if<kartd::ClosedReply>(&reply) : nullptr;
        reason = closed != nullptr ? closed->reason : -1;
    }
    return reason;
}

TEST_F(KartdTest, RequestsBeforeLoginAndBrokenFramesCloseTheConnection)
{
    uint8_t frame[kartd::kMaxFrameBytes];
    kartd::RankPutRequest put;
    const size_t putSize = kartd::EncodeRequest(put, frame, sizeof frame);
    ASSERT_GT(putSize, 0u);
    // Each: what is sent after the challenge.
    const std::vector<std::vector<uint8_t>> cases = {
        std::vector<uint8_t>(frame, frame + putSize), // a request before login
        {0x00, 0x00},                                 // an empty frame
        {0x20, 0x00, kartd::kLogin},                  // longer than any frame may be
        {0x00, 0x02, kartd::kSetFriends, 31},         // more friends than a list holds
        {0x00, 0x01, 0x7F},                           // an unknown type
    };
    for (const std::vector<uint8_t>& bytes : cases) {
        RawConnection raw(service.Port());
        ASSERT_TRUE(raw.connected);
        raw.Write(bytes.data(), bytes.size());
        const std::vector<uint8_t> types = ReplyTypes(raw.ReadToClose());
        EXPECT_TRUE(raw.closed);
        ASSERT_EQ(types.size(), 2u);
        EXPECT_EQ(types[0], kartd::kChallenge);
        EXPECT_EQ(types[1], kartd::kRefused);
    }
    // The service still serves the well-behaved.
    TestConsole a(service.Port());
    EXPECT_EQ(a.Login(), DWC_ERROR_NONE);
}

// A connection that never logs in, and one that holds part of a frame, are
// closed once their time is up, while a logged-in console is served
// throughout; a silent connection is not cut off by the frame's time-out.
TEST_F(KartdTest, SilentAndHalfSentConnectionsAreClosedWhileOthersAreServed)
{
    const struct {
        uint32_t loginMs, frameMs;
        bool sendHalf;
    } cases[] = {{60000, 300, true}, {300, 60000, false}};
    for (const auto& c : cases) {
        KartdTestServer quick([&](KartdSettings& s) {
            s.loginTimeoutMs = c.loginMs;
            s.frameTimeoutMs = c.frameMs;
        });
        TestConsole a(quick.Port());
        ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
        RawConnection idle(quick.Port());
        ASSERT_TRUE(idle.connected);
        if (c.sendHalf) {
            const uint8_t half[] = {0x00, 0x10, kartd::kSetFriends, 3}; // 4 of 18 bytes
            idle.Write(half, sizeof half);
            RawConnection silent(quick.Port());
            EXPECT_FALSE(silent.ClosesWithin(600)) << "no part of a frame: only the login's time runs";
        }
        ASSERT_TRUE(a.Update()) << "served while the other waits";
        EXPECT_TRUE(idle.ClosesWithin(5000));
        ASSERT_TRUE(a.Update()) << "and after";
    }
}

// Connections from one address and new accounts from one address in an
// hour are capped; a known account still signs in. At its cap an address's
// oldest connection that has not signed in makes way for a new one; with
// all of them signed in a new one is refused.
TEST_F(KartdTest, ConnectionsAndRegistrationsFromOneAddressAreCapped)
{
    KartdTestServer capped([](KartdSettings& s) {
        s.maxPerAddress = 3;
        s.registrationsPerHour = 2;
    });
    TestConsole a(capped.Port()), b(capped.Port()), c(capped.Port());
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    ASSERT_EQ(b.Login(), DWC_ERROR_NONE);
    EXPECT_EQ(c.Login(), DWC_ERROR_AUTH_ANY) << "a third account in the hour";

    RawConnection third(capped.Port());
    EXPECT_FALSE(third.ClosesWithin(300));
    RawConnection fourth(capped.Port());
    EXPECT_TRUE(third.ClosesWithin(5000)) << "the idle one makes way";
    EXPECT_FALSE(fourth.ClosesWithin(300));
    ASSERT_TRUE(a.Update()) << "a console signed in stays";

    a.Use();
    DWC_ShutdownFriendsMatch();
    EXPECT_EQ(a.Login(), DWC_ERROR_NONE);

    KartdTestServer full([](KartdSettings& s) { s.maxPerAddress = 2; });
    TestConsole d(full.Port()), e(full.Port());
    ASSERT_EQ(d.Login(), DWC_ERROR_NONE);
    ASSERT_EQ(e.Login(), DWC_ERROR_NONE);
    RawConnection refused(full.Port());
    EXPECT_TRUE(refused.ClosesWithin(5000)) << "every connection of the address has signed in";
    ASSERT_TRUE(d.Update());
}

// A crowd of idle connections from many addresses that fills the service,
// and keeps re-opening every connection the service closes, does not keep
// consoles out: each signs in within two seconds, and none that has signed
// in is pushed out.
TEST_F(KartdTest, ACrowdOfIdleConnectionsCannotLockConsolesOut)
{
    constexpr uint32_t kAddresses = 8, kPerAddress = 8;
    KartdTestServer crowded([](KartdSettings& s) {
        s.maxConnections = kAddresses * kPerAddress;
        s.maxPerAddress = kPerAddress;
    });
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> reopened{0};
    std::thread crowd([&] {
        // 127.0.1.a, each address at its cap.
        std::vector<std::pair<int, uint32_t>> sockets;
        const auto open = [&](uint32_t address) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(0x7F000100u + address);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(crowded.Port());
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                close(fd);
                return -1;
            }
            return fd;
        };
        for (uint32_t address = 1; address <= kAddresses; ++address)
            for (uint32_t i = 0; i < kPerAddress; ++i)
                sockets.emplace_back(open(address), address);
        // Whether the service closed it (after saying why): what waits is read
        // up to the end.
        const auto closed = [](int fd) {
            uint8_t chunk[4096];
            for (pollfd poll_fd{fd, POLLIN, 0}; poll(&poll_fd, 1, 0) > 0; poll_fd.revents = 0)
                if (recv(fd, chunk, sizeof chunk, 0) <= 0)
                    return true;
            return false;
        };
        while (!stop) {
            for (auto& [fd, address] : sockets) {
                if (fd >= 0 && !closed(fd))
                    continue;
                if (fd >= 0)
                    close(fd);
                fd = open(address);
                ++reopened;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (const auto& [fd, address] : sockets)
            if (fd >= 0)
                close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::unique_ptr<TestConsole>> consoles;
    for (int i = 0; i < 4; ++i) {
        consoles.push_back(std::make_unique<TestConsole>(crowded.Port()));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(consoles.back()->Login(), DWC_ERROR_NONE) << "console " << i;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "console " << i;
    }
    for (auto& console : consoles)
        EXPECT_TRUE(console->Update()) << "still served";
    // The crowd looks at its connections every few milliseconds.
    for (int i = 0; i < 200 && reopened.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    crowd.join();
    EXPECT_GT(reopened.load(), 0u) << "the crowd made way and came back";
}

// A signed-in connection that says nothing past the idle limit is closed;
// a console that keeps its connection alive while it has nothing to ask is
// served throughout.
TEST_F(KartdTest, ASignedInConnectionSilentPastTheIdleLimitIsClosed)
{
    KartdTestServer quick([](KartdSettings& s) {
        s.idleTimeoutMs = 500;
        // Below the console's keep-alive period, as shipped (25 s against
        // 30 s): at equal periods a keep-alive that arrives a little early
        // is not counted, and the console's silence doubles.
        s.keepAliveCreditMs = 50;
    });
    DWCHostSetKeepAlive(100);
    TestConsole a(quick.Port());
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    SignedInIdler idle(quick.Port(), INADDR_LOOPBACK);
    idle.SendLogin();
    ASSERT_TRUE(idle.SignedIn());
    a.PumpUntil([] { return false; }, {}, std::chrono::milliseconds(1500));
    EXPECT_TRUE(idle.connection.ClosesWithin(5000));
    EXPECT_TRUE(a.Update()) << "the console that kept alive is still signed in";
    DWCHostSetKeepAlive(30000);
}

// kartd as shipped, filled with 4,096 accounts (32 from each of 128
// addresses of one block, within its caps) that sign in and sit idle: a
// console that signs in next is served within two seconds, one of the
// crowd having made way.
TEST_F(KartdTest, SignedInIdlersFillingTheServiceCannotLockAConsoleOut)
{
    constexpr uint32_t kAddresses = 128, kPerAddress = 32;
    std::vector<std::unique_ptr<SignedInIdler>> idlers;
    for (uint32_t address = 0; address < kAddresses; ++address) {
        const size_t first = idlers.size();
        for (uint32_t i = 0; i < kPerAddress; ++i)
            idlers.push_back(std::make_unique<SignedInIdler>(service.Port(), 0x7F020001u + address));
        for (size_t i = first; i < idlers.size(); ++i)
            idlers[i]->SendLogin();
        for (size_t i = first; i < idlers.size(); ++i)
            ASSERT_TRUE(idlers[i]->SignedIn()) << "idler " << i;
    }
    // Those the last sign-ins pushed out have gone by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<uint8_t> bytes;
    const auto closed = [&] {
        uint32_t count = 0;
        for (auto& idler : idlers) {
            idler->connection.ReadAvailable(bytes);
            count += idler->connection.closed ? 1 : 0;
        }
        return count;
    };
    const uint32_t before = closed();
    TestConsole a(service.Port());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(a.Login(), DWC_ERROR_NONE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(a.Update()) << "and served";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(closed(), before + 1) << "one idler made way";
}

// Every connection the service closes of its own accord hears why just
// before, and the service's log says it too: a sign-in too slow, part of a
// request held, a signed-in console silent too long, the account signed in
// on another connection, and the service stopping.
TEST_F(KartdTest, EachConnectionClosedIsToldWhyAndTheLogSaysIt)
{
    TempDir logDir;
    const struct {
        const char* what;
        uint8_t reason;
    } cases[] = {
        {"login", kartd::kCloseLoginTime}, {"half", kartd::kCloseHalfFrame}, {"silent", kartd::kCloseSilent},
        {"elsewhere", kartd::kCloseSignedInElsewhere}, {"stop", kartd::kCloseStopping},
    };
    for (const auto& c : cases) {
        std::FILE* log = std::fopen((logDir / c.what).c_str(), "w");
        ASSERT_NE(log, nullptr);
        std::vector<uint8_t> bytes;
        {
            auto quick = std::make_unique<KartdTestServer>([&](KartdSettings& s) {
                s.loginTimeoutMs = c.reason == kartd::kCloseLoginTime ? 200 : 60000;
                s.frameTimeoutMs = 200;
                s.idleTimeoutMs = 300;
                s.log = log;
            });
            RawConnection raw(quick->Port());
            ASSERT_TRUE(raw.connected);
            std::vector<uint8_t> in;
            kartd::Reply reply;
            ASSERT_TRUE(raw.ReadReply(in, reply));
            const auto& challenge = std::get<kartd::ChallengeReply>(reply);
            std::array<uint8_t, kartd::kSeedBytes> seed{};
            kartd::SecureRandom(seed.data(), seed.size());
            uint8_t frame[kartd::kMaxFrameBytes];
            if (c.reason == kartd::kCloseHalfFrame) {
                raw.Write(frame, kartd::EncodeRequest(SignUp(challenge, seed), frame, sizeof frame) - 1);
            } else if (c.reason != kartd::kCloseLoginTime) {
                raw.Write(frame, kartd::EncodeRequest(SignUp(challenge, seed), frame, sizeof frame));
                ASSERT_TRUE(raw.ReadReply(in, reply));
                const uint32_t profile = std::get<kartd::LoginReply>(reply).profileId;
                if (c.reason == kartd::kCloseSignedInElsewhere) {
                    // The same account from a second connection.
                    RawConnection again(quick->Port());
                    std::vector<uint8_t> againIn;
                    ASSERT_TRUE(again.ReadReply(againIn, reply));
                    kartd::LoginRequest login = SignUp(std::get<kartd::ChallengeReply>(reply), seed);
                    login.profileId = profile;
                    const kartd::LoginMessage message =
                        kartd::MakeLoginMessage(std::get<kartd::ChallengeReply>(reply).nonce, profile);
                    kartd::Ed25519Sign(seed.data(), message.data(), message.size(), login.signature);
                    again.Write(frame, kartd::EncodeRequest(login, frame, sizeof frame));
                    ASSERT_TRUE(again.ReadReply(againIn, reply));
                    EXPECT_EQ(std::get<kartd::LoginReply>(reply).error, 0);
                    bytes = raw.ReadToClose();
                } else if (c.reason == kartd::kCloseStopping) {
                    quick.reset(); // stops it
                }
            }
            if (bytes.empty())
                bytes = raw.ReadToClose();
            EXPECT_TRUE(raw.closed) << c.what;
        }
        std::fclose(log);
        EXPECT_EQ(CloseReason(bytes), c.reason) << c.what;
        std::ifstream written(logDir / c.what);
        const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(std::string(": ") + kartd::CloseReasonText(c.reason) + "\n"), std::string::npos)
            << c.what << ": " << text;
    }
}

// A crowd that signs in from one address and fills the room of sign-ins,
// each of its connections sending keep-alives ten times as fast as a
// console would, never pushes a console out: each console that signs in
// after it is served, and every sign-in past the room closes one of the
// crowd, which hears that it made room. The consoles stay silent longer
// than the crowd throughout.
TEST_F(KartdTest, AKeepAliveCrowdFromOneAddressMakesRoomAndNoConsoleIsPushedOut)
{
    constexpr uint32_t kRoom = 24, kConsoles = 6;
    KartdTestServer crowded([](KartdSettings& s) {
        s.maxConnections = kRoom + 4;
        s.reservedForSignIn = 4;
        s.registrationsPerHour = 100;
        s.keepAliveCreditMs = 200;
    });
    std::vector<std::unique_ptr<SignedInIdler>> crowd;
    for (uint32_t i = 0; i < kRoom; ++i)
        crowd.push_back(std::make_unique<SignedInIdler>(crowded.Port(), 0x7F030001u));
    for (auto& member : crowd)
        member->SendLogin();
    for (auto& member : crowd)
        ASSERT_TRUE(member->SignedIn());
    std::atomic<bool> stop{false};
    std::vector<std::vector<uint8_t>> heard(kRoom);
    std::thread keepAlive([&] {
        uint8_t frame[16];
        const size_t size = kartd::EncodeRequest(kartd::KeepAliveRequest{}, frame, sizeof frame);
        while (!stop) {
            for (uint32_t i = 0; i < kRoom; ++i)
                if (!crowd[i]->connection.closed) {
                    crowd[i]->connection.Send(frame, size);
                    crowd[i]->connection.ReadAvailable(heard[i]);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::vector<std::unique_ptr<TestConsole>> consoles;
    for (uint32_t i = 0; i < kConsoles; ++i) {
        consoles.push_back(std::make_unique<TestConsole>(crowded.Port()));
        EXPECT_EQ(consoles.back()->Login(), DWC_ERROR_NONE) << "console " << i;
        // Silent a while, as a console on a menu is.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (auto& console : consoles)
        EXPECT_TRUE(console->Update()) << "still served";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    keepAlive.join();
    uint32_t madeRoom = 0;
    for (uint32_t i = 0; i < kRoom; ++i)
        if (crowd[i]->connection.closed) {
            EXPECT_EQ(CloseReason(heard[i]), kartd::kCloseMadeRoom) << "crowd " << i;
            ++madeRoom;
        }
    EXPECT_EQ(madeRoom, kConsoles);
}

// A match-anyone host that never answers an attempt to join catches no one
// for long: the console asking is passed over to another open group with
// its filter when there is one, else hosts its own, within a few seconds,
// and the silent group is offered to no later search.
TEST_F(KartdTest, ASilentMatchAnyoneHostIsPassedOverAndTheNewcomerSearchesOn)
{
    for (const bool anotherGroup : {true, false}) {
        KartdTestServer quick([](KartdSettings& s) { s.attemptTimeoutMs = 300; });
        // Opens a group and answers nothing after it.
        HandMadeConsole silent(quick.Port());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (silent.match.matchId == 0 && std::chrono::steady_clock::now() < end) {
            silent.Serve(2, 0x107);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_NE(silent.match.matchId, 0u);
        TestConsole other(quick.Port()), newcomer(quick.Port()), later(quick.Port());
        for (TestConsole* console : {&other, &newcomer, &later})
            ASSERT_EQ(console->Login(), DWC_ERROR_NONE);
        if (anotherGroup) {
            // The search comes after the silent group's: it joins it and
            // waits, so the other console opens a group of its own.
            ASSERT_TRUE(other.SearchAnyone(2, 0x107));
            ASSERT_TRUE(other.PumpUntil([] { return DWC_GetMyAID() == 0; }, {}, std::chrono::seconds(3)));
        }
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(newcomer.SearchAnyone(2, 0x107));
        if (anotherGroup) {
            ASSERT_TRUE(newcomer.PumpUntil([&] { return newcomer.matched; }, {&other}, std::chrono::seconds(3)));
            EXPECT_EQ(newcomer.matchedError, DWC_ERROR_NONE);
            EXPECT_EQ(DWC_GetMyAID(), 1) << "in the other console's group";
        } else {
            ASSERT_TRUE(newcomer.PumpUntil([] { return DWC_GetMyAID() == 0; }, {}, std::chrono::seconds(3)))
                << "hosts its own";
            EXPECT_FALSE(newcomer.matched);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        silent.Serve(2, 0x107);
        // A later search is not offered the silent group: it hosts at once
        // or joins the newcomer's.
        ASSERT_TRUE(later.SearchAnyone(2, 0x107));
        EXPECT_TRUE(later.PumpUntil([&] { return later.matched || DWC_GetMyAID() == 0; }, {&newcomer, &other},
                                    std::chrono::milliseconds(250)));
    }
}

// Ranking reads are bounded whatever the table's size: the top list and the
// window round the own row read only the rows they answer with, and carry
// each row's rank.
TEST(KartdRankings, AViewOfALargeTableReadsOnlyTheRowsItAnswersWith)
{
    TempDir dir;
    KartdStore store;
    std::string error;
    ASSERT_TRUE(store.Open(dir / "kartd.db", error)) << error;
    constexpr uint32_t kRows = 10000;
    const uint8_t record[kartd::kRankDataBytes] = {};
    for (uint32_t id = 1; id <= kRows; ++id)
        ASSERT_EQ(store.CreateAccount(kartd::PublicKey{}), id);
    for (uint32_t id = 1; id <= kRows; ++id)
        ASSERT_TRUE(store.PutScore(3, id, 1, static_cast<int32_t>(id * 7 % kRows), record, sizeof record, 1000));
    const KartdStore::RankView view{3, 255, true, 0, 2000}; // lower is better: profile id 10000 (score 0) first

    uint64_t before = store.RowsRead();
    const std::vector<kartd::RankRow> top = store.Top(view, 31);
    EXPECT_EQ(store.RowsRead() - before, 31u);
    ASSERT_EQ(top.size(), 31u);
    for (uint32_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].order, i + 1);
        EXPECT_EQ(top[i].score, static_cast<int32_t>(i));
    }

    // Profile p scores 7p mod 10000 (p 10000 scores 0) and is ranked one
    // above its score.
    const uint32_t own = 7143; // score 1, ranked 2
    const struct {
        uint32_t profileId, firstOrder; // 0: the window ends at the last row
    } windows[] = {{5000, 5001 - 15}, {own, 1}, {2857, 0}};
    for (const auto& w : windows) {
        before = store.RowsRead();
        const std::vector<kartd::RankRow> near = store.Near(view, w.profileId, 31);
        EXPECT_LE(store.RowsRead() - before, 32u) << w.profileId;
        ASSERT_EQ(near.size(), 31u);
        const auto at = std::find_if(near.begin(), near.end(), [&](const kartd::RankRow& r) { return r.profileId == w.profileId; });
        ASSERT_NE(at, near.end());
        EXPECT_EQ(at->order, static_cast<uint32_t>(at->score) + 1);
        for (size_t i = 1; i < near.size(); ++i)
            EXPECT_EQ(near[i].order, near[i - 1].order + 1);
        if (w.firstOrder != 0)
            EXPECT_EQ(near[0].order, w.firstOrder) << w.profileId;
        else
            EXPECT_EQ(near.back().order, kRows) << "the window stays full at the end";
    }
    const std::vector<kartd::RankRow> friends = store.Rows(view, {own, 10000, 1});
    ASSERT_EQ(friends.size(), 3u);
    EXPECT_EQ(friends[0].order, 1u);
    EXPECT_EQ(friends[1].order, 2u);
    EXPECT_EQ(friends[2].order, 8u);
}

// A store over a table of kLargeRows ranking rows (table 3) written in one
// transaction straight into its file, as a busy service's table would have
// grown: `row` gives profile `id`'s region, score and time.
constexpr uint32_t kLargeRows = 200000;

struct LargeRow {
    int region;
    int score;
    uint32_t updated;
};

void WriteLargeTable(const std::filesystem::path& path, const std::function<LargeRow(uint32_t)>& row)
{
    {
        KartdStore store;
        std::string error;
        ASSERT_TRUE(store.Open(path, error)) << error;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* account = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO accounts (profile_id, public_key) VALUES (?1, zeroblob(32))", -1, &account,
                       nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO rankings VALUES (3, ?1, ?2, ?3, ?4, x'')", -1, &insert, nullptr);
    for (uint32_t id = 1; id <= kLargeRows; ++id) {
        const LargeRow r = row(id);
        sqlite3_bind_int64(account, 1, id);
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_int(insert, 2, r.region);
        sqlite3_bind_int(insert, 3, r.score);
        sqlite3_bind_int64(insert, 4, r.updated);
        ASSERT_EQ(sqlite3_step(account), SQLITE_DONE);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(account);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(account);
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// About a dozen steps a row read: a walk past the rows a read does not
// answer with takes millions.
constexpr uint64_t kStepsPerRead = 50u * 32u;

// A top list of one region of a table of 200,000 rows reads only the rows
// it answers with, wherever the region's rows rank: here the region holds
// the 100 lowest scores of the table, below every other region's.
TEST(KartdRankings, ARegionsTopListOfALargeTableReadsOnlyItsRows)
{
    TempDir dir;
    constexpr uint32_t kRegionRows = 100, kRegion = 5;
    WriteLargeTable(dir / "kartd.db", [](uint32_t id) {
        const bool low = id <= kRegionRows;
        return LargeRow{low ? int{kRegion} : static_cast<int>(id % 4),
                        low ? static_cast<int>(id) : static_cast<int>(kRegionRows + id), 1000};
    });
    if (HasFatalFailure())
        return;
    KartdStore store;
    std::string error;
    ASSERT_TRUE(store.Open(dir / "kartd.db", error)) << error;
    for (const uint8_t region : {uint8_t{kRegion}, uint8_t{255}}) {
        const KartdStore::RankView view{3, region, false, 0, 2000}; // higher is better
        const uint64_t before = store.StepsTaken();
        const std::vector<kartd::RankRow> top = store.Top(view, 31);
        const uint64_t steps = store.StepsTaken() - before;
        ASSERT_EQ(top.size(), 31u);
        for (uint32_t i = 0; i < top.size(); ++i) {
            EXPECT_EQ(top[i].order, i + 1);
            EXPECT_EQ(top[i].profileId, region == kRegion ? kRegionRows - i : kLargeRows - i);
        }
        EXPECT_LT(steps, kStepsPerRead) << "region " << int(region);
    }
}

// Over the same large table, a top list of a time window whose 100 rows
// rank below every older one, and the window round a profile ranked
// 100,000th, read only the rows they answer with.
TEST(KartdRankings, ATimeWindowAndARankDeepInALargeTableReadOnlyTheirRows)
{
    TempDir dir;
    constexpr uint32_t kRecentRows = 100;
    // Profile p scores p (higher is better); the lowest 100 were scored
    // recently, the others long before.
    WriteLargeTable(dir / "kartd.db", [](uint32_t id) {
        return LargeRow{static_cast<int>(id % 4), static_cast<int>(id), id <= kRecentRows ? 90000u : 1000u};
    });
    if (HasFatalFailure())
        return;
    KartdStore store;
    std::string error;
    ASSERT_TRUE(store.Open(dir / "kartd.db", error)) << error;

    const KartdStore::RankView lastDay{3, 255, false, 86400, 100000};
    uint64_t before = store.StepsTaken();
    const std::vector<kartd::RankRow> recent = store.Top(lastDay, 31);
    EXPECT_LT(store.StepsTaken() - before, kStepsPerRead) << "the window's top list";
    ASSERT_EQ(recent.size(), 31u);
    for (uint32_t i = 0; i < recent.size(); ++i) {
        EXPECT_EQ(recent[i].order, i + 1);
        EXPECT_EQ(recent[i].profileId, kRecentRows - i);
    }

    const KartdStore::RankView all{3, 255, false, 0, 100000};
    const uint32_t deep = kLargeRows / 2 + 1; // ranked 100,000th
    before = store.StepsTaken();
    const std::vector<kartd::RankRow> near = store.Near(all, deep, 31);
    EXPECT_LT(store.StepsTaken() - before, kStepsPerRead) << "the window round a deep rank";
    ASSERT_EQ(near.size(), 31u);
    EXPECT_EQ(near[15].profileId, deep);
    EXPECT_EQ(near[15].order, kLargeRows - deep + 1);
    for (size_t i = 1; i < near.size(); ++i) {
        EXPECT_EQ(near[i].order, near[i - 1].order + 1);
        EXPECT_EQ(near[i].profileId, near[i - 1].profileId - 1);
    }
    const std::vector<kartd::RankRow> own = store.Rows(all, {deep, 1});
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].order, 100000u);
    EXPECT_EQ(own[1].order, kLargeRows);
}

TEST_F(KartdTest, UnknownRankingTablesAreRefused)
{
    TestConsole a(service.Port());
    ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
    EXPECT_EQ(PutScore(a, kartd::kRankTables - 1, 5), DWC_RNK_PROCESS_NOTASK);
    EXPECT_NE(PutScore(a, kartd::kRankTables, 5), DWC_RNK_PROCESS_NOTASK);
    EXPECT_NE(PutScore(a, 0xFFFFFFFFu, 5), DWC_RNK_PROCESS_NOTASK);
}

TEST(KartdLibrary, EveryBlockGoesBackToTheAllocator)
{
    KartdTestServer service;
    ASSERT_TRUE(service.started);
    {
        TestConsole a(service.Port());
        ASSERT_EQ(a.Login(), DWC_ERROR_NONE);
        EXPECT_EQ(PutScore(a, 1, 5), DWC_RNK_PROCESS_NOTASK);
        EXPECT_GT(TestConsole::Live(), 0);
    }
    EXPECT_EQ(TestConsole::Live(), 0);
}

} // namespace
