#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SignedIn.h"
#include "TTYCapture.h"
#include "online/NetManager.h"
#include "online/match/NetMatchFound.h"
#include "online/match/NetMatchSearch.h"
#include "online/wfc/Any.h"
#include "online/wfc/Com.h"
#include "online/wfc/Fri.h"
#include "online/wfc/Mem.h"
#include "online/wfc/WfcContext.h"

namespace {

// Runs `step` on the worker, where the connection functions live; its result.
template <typename Step>
int32_t OnWorker(Step step)
{
    return wfcRunOnWorker([](void* argument) { return (*static_cast<Step*>(argument))(); }, &step);
}

constexpr uint8_t kConnectionUserData[4] = {1, 2, 3, 4};
constexpr uint8_t kGameData[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

struct Outcome {
    int32_t result;
    int32_t state;        // the connection state after
    bool allFreed;        // the second pool as before
};

// Runs `start` on the worker, with a cancel requested first when asked.
template <typename Start>
Outcome Attempt(Start start, bool cancel = false)
{
    Outcome outcome{};
    OnWorker([&] {
        const uint32_t before = memFreeBytes2();
        comSetCancel(cancel);
        outcome.result = start();
        comSetCancel(false);
        outcome.state = comGetSystemState();
        outcome.allFreed = memFreeBytes2() == before;
        return 0;
    });
    return outcome;
}

class Connections : public SignedIn {
protected:
    void SignInOrFail() { ASSERT_EQ(SignInNow(m_signIn), 0); }

    NetSignIn m_signIn;
};

TEST_F(Connections, StartsRefusedByTheirGuardsTakeNothing)
{
    struct Case {
        const char* what;
        int32_t (*start)();
        int32_t offline, online;
    };
    const Case cases[] = {
        {"any, 9 players", [] { return anyStart(9, 0, kConnectionUserData); }, -1, -3},
        {"any, 0 players", [] { return anyStart(0, 0, kConnectionUserData); }, -1, -3},
        {"server, 9 players", [] { return friCreateServer(0, kGameData, sizeof kGameData, 9); }, -1, -3},
        {"join, an empty slot", [] { return friJoinServer(0); }, -1, 1000},
        {"join, a friend not hosting", [] { return friJoinServer(1); }, -1, 1000},
    };
    AddFriend(1, 424242, "Idle");
    for (bool online : {false, true}) {
        if (online)
            SignInOrFail();
        for (const Case& c : cases) {
            const Outcome outcome = Attempt(c.start);
            EXPECT_EQ(outcome.result, online ? c.online : c.offline) << c.what;
            EXPECT_EQ(outcome.state, COM_STATE_IDLE) << c.what;
            EXPECT_TRUE(outcome.allFreed) << c.what;
        }
    }
}

TEST_F(Connections, AServerPublishesItsGameDataRefusesOtherStartsAndTheCleanupEndsIt)
{
    SignInOrFail();
    const Outcome hosted = Attempt([] { return friCreateServer(0, kGameData, sizeof kGameData, 4); });
    EXPECT_EQ(hosted.result, 0);
    EXPECT_EQ(hosted.state, COM_STATE_SERVER);
    EXPECT_EQ(wfcGetMyAid(), 0);
    uint8_t status = 0, data[COM_MAX_GAME_DAT_LEN];
    uint32_t length = 0;
    comGetLocalGameStatus(&status, data, &length);
    EXPECT_EQ(status, kWfcGameStatHosting);
    ASSERT_EQ(length, sizeof kGameData);
    EXPECT_EQ(std::memcmp(data, kGameData, length), 0);

    struct Case {
        const char* what;
        int32_t (*start)();
        int32_t result;
    };
    const Case refused[] = {
        {"any", [] { return anyStart(2, 0, kConnectionUserData); }, -2},
        {"join", [] { return friJoinServer(0); }, -2},
        {"server", [] { return friCreateServer(0, nullptr, 0, 2); }, -2},
        {"leave", [] { return friLeaveServer(); }, -1}, // not a client
    };
    for (const Case& c : refused) {
        const Outcome outcome = Attempt(c.start);
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(outcome.state, COM_STATE_SERVER) << c.what;
    }

    TTYCapture tty(tty::kNetwork);
    wfcCleanup();
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(CountOf(tty.Take(), "***   friDestroyServer()\n"), 1);
    EXPECT_EQ(comGetSystemState(), COM_STATE_IDLE);
    comGetLocalGameStatus(&status, data, &length);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(wfcGetError(), 0);
}

TEST_F(Connections, ACancelledStartClosesFreesAnswers0AndLeavesTheServiceFree)
{
    SignInOrFail();
    struct Case {
        const char* what;
        int32_t (*start)();
        const char* log;
    };
    const Case cases[] = {
        {"match-anyone", [] { return anyStart(2, 0x100, kConnectionUserData); }, "*** anyStart() : Cancelled\n"},
        {"server", [] { return friCreateServer(0, kGameData, sizeof kGameData, 4); },
         "*** friCreateServer() : Cancelled\n"},
    };
    for (const Case& c : cases) {
        TTYCapture tty(tty::kNetwork);
        const Outcome outcome = Attempt(c.start, true);
        EXPECT_EQ(CountOf(tty.Take(), c.log), 1) << c.what;
        EXPECT_EQ(outcome.result, 0) << c.what;
        EXPECT_EQ(outcome.state, COM_STATE_IDLE) << c.what;
        EXPECT_TRUE(outcome.allFreed) << c.what;
        uint8_t status = 0, data[COM_MAX_GAME_DAT_LEN];
        uint32_t length = 0;
        comGetLocalGameStatus(&status, data, &length);
        EXPECT_EQ(status, 0) << c.what;
        // Neither the library nor the service holds on to the withdrawn
        // request: a server can be set up at once.
        EXPECT_EQ(Attempt([] { return friCreateServer(0, nullptr, 0, 2); }).result, 0) << c.what;
        EXPECT_EQ(Attempt([] { return friDestroyServer(); }).result, 0) << c.what;
    }
}

// The roster's view of friend `slot`, as its status record brings it: the
// library's status code, the game status and options as game data.
void Publish(int32_t slot, uint8_t status, uint8_t gameStat, const NetMatchOptions& options, uint64_t unique)
{
    wfcSta record{};
    record.Unique = unique;
    record.MsgFcTo = kWfcToEveryFriend;
    record.MsgId = WFC_MSG_STACHANGE;
    record.MsgLen = static_cast<uint8_t>(wfcMssWrite({"Host", 3}, record.MsgDat));
    record.GameStat = gameStat;
    NetWriteOptionsGameData(options, record.GameData);
    uint8_t bytes[kWfcStaSize];
    wfcStaWrite(record, bytes);
    OnlineProfile::DeliverBytes(slot, status, bytes, sizeof bytes);
}

using MatchSearch = OnlineProfile;

TEST_F(MatchSearch, ListsFriendsHostingAFriendServerForFourHundredFrames)
{
    NetMatchOptions options;
    options.SetLaps(6);
    options.SetLobbyName(u"Six laps");
    for (int32_t slot : {2, 5, 7})
        AddFriend(slot, static_cast<uint32_t>(2000 + slot), "F");
    Publish(2, DWC_STATUS_MATCH_SC_SV, 0, options, 1); // in a server, not hosting one
    Publish(7, DWC_STATUS_MATCH_SC_CL, kWfcGameStatHosting, options, 2); // a client, whatever it says

    NetMatchSearch search;
    EXPECT_TRUE(search.IsDone());
    search.Search(NetMatchFilters{}, NetMatchOptions{}, NetLocals{}, nullptr);
    EXPECT_TRUE(search.IsInitialised());
    for (int frame = 0; frame < 10; ++frame)
        search.Update();
    EXPECT_EQ(search.GetFoundNum(), 0);

    // A friend who starts hosting during the search is listed from that frame.
    Publish(5, DWC_STATUS_MATCH_SC_SV, kWfcGameStatHosting, options, 3);
    search.Update();
    ASSERT_EQ(search.GetFoundNum(), 1);
    const NetMatchFound& found = *search.GetMatchFound(0);
    EXPECT_EQ(found.id, 5);
    EXPECT_EQ(found.uLatency, 0);
    EXPECT_EQ(found.options.GetLaps(), 6u);
    EXPECT_STREQ(found.options.GetLobbyName(), "Six laps");

    for (int frame = 11; frame < 399; ++frame)
        search.Update();
    EXPECT_TRUE(search.IsBusy());
    search.Update();
    EXPECT_TRUE(search.IsDone());
    EXPECT_FALSE(search.IsError());

    // A blocked match is not offered again.
    NetMatchesBlocked blocked;
    blocked.Add(5);
    search.Search(NetMatchFilters{}, NetMatchOptions{}, NetLocals{}, &blocked);
    search.Update();
    EXPECT_EQ(search.GetFoundNum(), 0);
}

TEST(NetManagerSearch, TheSearchExistsOnceCreatedAndASoftResetMakesItAfresh)
{
    NetManager manager;
    manager.SoftReset();
    EXPECT_EQ(manager.GetMatchSearch(), nullptr); // not before it is created
    manager.CreateMatchSearch();
    NetMatchSearch* search = manager.GetMatchSearch();
    ASSERT_NE(search, nullptr);
    search->Search(NetMatchFilters{}, NetMatchOptions{}, NetLocals{}, nullptr);
    manager.SoftReset();
    ASSERT_NE(manager.GetMatchSearch(), nullptr);
    EXPECT_FALSE(manager.GetMatchSearch()->IsInitialised());
    EXPECT_TRUE(manager.GetMatchSearch()->IsDone());
}

} // namespace
