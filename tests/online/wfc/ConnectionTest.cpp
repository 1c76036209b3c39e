#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "SignedIn.h"
#include "TTYCapture.h"
#include "TestConsole.h"
#include "online/NetManager.h"
#include "online/match/NetMatchFound.h"
#include "online/match/NetMatchSearch.h"
#include "online/match/NetMatchesBlocked.h"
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

// Standard error read on a thread of its own while it lives, so that a test
// can act on a line the worker prints while the main thread waits for it:
// once `count` lines hold `part` (or after 10 s), `then` runs.
class StderrWatch {
public:
    StderrWatch(const char* part, int count, void (*then)()) : m_saved(dup(2))
    {
        std::fflush(stderr);
        if (pipe(m_pipe) != 0)
            return;
        dup2(m_pipe[1], 2);
        m_reader = std::thread([this, part, count, then] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            bool done = false;
            for (;;) {
                pollfd fd{m_pipe[0], POLLIN, 0};
                const bool ready = poll(&fd, 1, 50) > 0;
                char chunk[4096];
                const ssize_t got = ready ? read(m_pipe[0], chunk, sizeof chunk) : 0;
                if (ready && got <= 0)
                    return;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_text.append(chunk, static_cast<size_t>(got > 0 ? got : 0));
                if (!done && (CountOf(m_text, part) >= count || std::chrono::steady_clock::now() > end)) {
                    done = true;
                    then();
                }
            }
        });
    }
    ~StderrWatch() { Take(); }

    // Everything printed; ends the watch.
    std::string Take()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            close(m_pipe[1]);
            m_saved = -1;
            if (m_reader.joinable())
                m_reader.join();
            close(m_pipe[0]);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

private:
    int m_saved;
    int m_pipe[2] = {-1, -1};
    std::thread m_reader;
    std::mutex m_mutex;
    std::string m_text;
};

// Other consoles' libraries in this process, driven on the main thread while
// the worker is idle: the layer's own library state is set aside meanwhile.
class OtherConsoles {
public:
    explicit OtherConsoles(uint16_t port) : m_port(port) {}
    ~OtherConsoles()
    {
        Run([&] { m_consoles.clear(); });
    }

    TestConsole& Add()
    {
        Run([&] { m_consoles.push_back(std::make_unique<TestConsole>(m_port)); });
        return *m_consoles.back();
    }

    // Runs `step` with the layer's library state set aside.
    template <typename Step>
    void Run(Step step)
    {
        OnWorker([] { return 0; }); // the worker idle: every record it had is answered
        DWCHostState* layer = DWCHostDetach();
        step();
        DWCHostDetach();
        DWCHostAttach(layer);
    }

private:
    uint16_t m_port;
    std::vector<std::unique_ptr<TestConsole>> m_consoles;
};

TEST_F(Connections, MatchAnyoneRefusesAGroupWithAnotherFilterAndAsksTheEqualOne)
{
    SignInOrFail();
    OtherConsoles others(m_kartd.Port());
    TestConsole& other = others.Add();
    TestConsole& equal = others.Add();
    others.Run([&] {
        // Two open groups: one of another filter, one of this console's
        // (0x100 with its three low bits set).
        for (auto [console, filter] : {std::pair{&other, 0x207}, std::pair{&equal, 0x107}}) {
            ASSERT_EQ(console->Login(), DWC_ERROR_NONE);
            ASSERT_TRUE(console->SearchAnyone(2, filter));
            ASSERT_TRUE(console->PumpUntil([] { return DWC_GetMyAID() == 0; }));
        }
    });
    if (HasFatalFailure())
        return;

    const uint32_t saved = g_activeTTYOutputTypes;
    g_activeTTYOutputTypes = tty::kNetwork;
    std::string log;
    {
        // Both groups rated, the search is called off.
        StderrWatch watch("*** Eval: ", 2, [] { comSetCancel(true); });
        EXPECT_EQ(OnWorker([] { return anyStart(2, 0x100, kConnectionUserData); }), 0);
        log = watch.Take();
    }
    g_activeTTYOutputTypes = saved;
    comSetCancel(false);
    EXPECT_EQ(CountOf(log, "*** Eval: 00000207 : 00000107\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "*** Eval: 00000107 : 00000107\n"), 1) << log;

    // The layer's choice reaches the service with its next processing: only
    // the group of the equal filter is asked to take this console.
    wfcUpdate();
    others.Run([&] {
        EXPECT_TRUE(equal.PumpUntil([&] { return equal.attempts > 0; }, {&other}));
        other.PumpUntil([] { return false; }, {}, std::chrono::milliseconds(50));
        EXPECT_EQ(other.attempts, 0);
    });
}

TEST_F(Connections, JoiningAFullFriendServerGives1001)
{
    SignInOrFail();
    const uint64_t ownKey = wfcGetOwnFriendKey(nullptr);
    OtherConsoles others(m_kartd.Port());
    TestConsole& host = others.Add();
    TestConsole& guest = others.Add();
    uint64_t hostKey = 0;
    others.Run([&] {
        // A server for two, its second place taken by another friend.
        ASSERT_EQ(host.Login(), DWC_ERROR_NONE);
        ASSERT_EQ(guest.Login(), DWC_ERROR_NONE);
        hostKey = host.FriendKey();
        host.AddFriend(0, ownKey);
        host.AddFriend(1, guest.FriendKey());
        guest.AddFriend(0, hostKey);
        ASSERT_TRUE(host.Update());
        ASSERT_TRUE(guest.Update());
        ASSERT_TRUE(host.Host(2));
        ASSERT_EQ(guest.Join(0, {&host}), DWC_ERROR_NONE);
    });
    if (HasFatalFailure())
        return;
    char code[kComFriendCodeText];
    comU64ToStr(code, hostKey, true);
    ASSERT_EQ(wfcFriendAdd(code, "Host", 0), 0);
    wfcFriendSync();
    ASSERT_TRUE(PumpUntilIdle());

    TTYCapture tty(tty::kNetwork);
    const Outcome full = Attempt([] { return friJoinServer(0); });
    EXPECT_EQ(CountOf(tty.Take(), "Lobby Full Error\n"), 1);
    EXPECT_EQ(full.result, FRI_ERROR_SERVER_FULL);
    EXPECT_EQ(full.state, COM_STATE_IDLE);
    EXPECT_TRUE(full.allFreed);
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
