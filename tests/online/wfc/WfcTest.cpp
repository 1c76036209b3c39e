#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "TTYCapture.h"
#include "WfcLayer.h"
#include "online/wfc/Com.h"
#include "online/wfc/Sta.h"
#include "platform/dwc/DWCHost.h"
#include "platform/os/OSClock.h"

namespace {

using Wfc = WfcLayer;

TEST_F(Wfc, CommandsPostedInOneFrameRunInOrderAndBusyLastsUntilBothReplies)
{
    TTYCapture tty(tty::kNetwork);
    EXPECT_FALSE(wfcIsBusy(nullptr));
    EXPECT_EQ(wfcLogout(), 0);
    EXPECT_EQ(wfcFriendSync(), 0);
    EXPECT_TRUE(wfcIsBusy(nullptr));
    wfcUpdate(); // the logout's reply
    EXPECT_TRUE(wfcIsBusy(nullptr));
    wfcUpdate(); // the second command's reply
    EXPECT_FALSE(wfcIsBusy(nullptr));
    const std::string log = tty.Take();
    const size_t logout = log.find("*** wfcLogoutCmd()\n");
    ASSERT_NE(logout, std::string::npos);
    const size_t sync = log.find("*** wfcSyncRoster() failed to start.\n"); // offline
    ASSERT_NE(sync, std::string::npos);
    EXPECT_GT(sync, logout);
    EXPECT_EQ(wfcGetError(), 0);
}

TEST_F(Wfc, ASeventeenthCommandIsRefused)
{
    TTYCapture tty(tty::kNetwork);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(wfcGetScores(0, i), 0);
    EXPECT_EQ(wfcGetScores(0, 16), -1);
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(wfcGetScores(0, 17), 0); // the slots are free again
    EXPECT_TRUE(PumpUntilIdle());
    const std::string log = tty.Take();
    EXPECT_EQ(CountOf(log, "command 10 refused"), 1);
    // Each download run starts the ranking client, which without a ranking
    // key refuses.
    EXPECT_EQ(CountOf(log, "failed: DWC_RnkInitialize()\n"), 17);
}

TEST(WfcRealTime, AnUpdateStillRunningIsNotPostedAgainAndTheSkippedFramesAreLogged)
{
    host_clock::SetMode(host_clock::Mode::RealTime);
    wfcInit();
    static std::atomic<bool> gate{false};
    static std::atomic<int> runs{0};
    gate = false;
    runs = 0;
    staAdd(
        [](void*) -> int32_t {
            ++runs;
            while (!gate.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        },
        nullptr);
    TTYCapture tty(tty::kNetwork);
    wfcUpdate(); // posts the first update, which blocks on the gate
    for (int i = 0; i < 3; ++i)
        wfcUpdate();
    gate = true;
    // The reply arrives in its own time; the pump takes it, then posts again.
    for (int i = 0; i < 5000 && runs.load() < 2; ++i) {
        wfcUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string log = tty.Take();
    wfcExit();
    host_clock::SetMode(host_clock::Mode::Virtual);
    EXPECT_GE(runs.load(), 2);
    // At least the three frames while the gate was shut were skipped.
    const size_t at = log.find("*** Warning: Update on thread took ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(std::atoi(log.c_str() + at + 35), 3);
    EXPECT_EQ(CountOf(log, "*** Warning: Update on thread took "), 1);
}

// A loopback port that refuses connections: bound, never listening.
struct RefusingPort {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    uint16_t port = 0;
    RefusingPort()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(fd); }
};

// A login whose service refuses the connection: the library's processing on
// the worker finds it and leaves a network error pending, which the next
// update takes. Starts while the worker waits for a command.
void FailALogin()
{
    static DWCUserData user;
    static DWCFriendData friends[30];
    DWC_CreateUserData(&user, 0);
    DWC_InitFriendsMatch(&user, 11635, "davozevazozod", "key", 0, 0, friends, 30);
    DWC_LoginAsync(nullptr, nullptr, nullptr, nullptr);
    for (int frame = 0; frame < 20; ++frame) {
        wfcUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(Wfc, TheLatchKeepsTheFirstErrorUntilCleared)
{
    RefusingPort refusing;
    ASSERT_TRUE(DWCHostSetService("127.0.0.1", refusing.port));
    comSetOnline(true); // the update's online half looks at the library's errors
    TTYCapture tty(tty::kNetwork);
    FailALogin();
    EXPECT_EQ(wfcGetError(), DWC_ECODE_NETWORK);
    FailALogin(); // dropped: the first is still latched
    int32_t error = 0;
    wfcIsBusy(&error);
    EXPECT_EQ(error, DWC_ECODE_NETWORK);
    wfcClrError();
    EXPECT_EQ(wfcGetError(), 0);
    FailALogin();
    EXPECT_EQ(wfcGetError(), DWC_ECODE_NETWORK);
    wfcUpdate();
    const std::string log = tty.Take();
    // Two latched (before and after the clear), the one between dropped.
    EXPECT_EQ(CountOf(log, "*** WFC Error from thread: -52000\n"), 2);
    EXPECT_EQ(CountOf(log, "DwcErrCode:-52000, DwcErrType:3\n*** DWC_ETYPE_SHUTDOWN_FM\n"), 3);
    comSetOnline(false);
    DWCHostSetService("127.0.0.1", 47610);
}

TEST_F(Wfc, ARemovedDiscIsAnErrorOnlyWhileOnline)
{
    wfcGameDiskRemoved();
    EXPECT_EQ(wfcGetError(), 0);
    comSetOnline(true);
    wfcSetDiscErrorDisconnect(false);
    wfcGameDiskRemoved();
    EXPECT_EQ(wfcGetError(), 0);
    wfcSetDiscErrorDisconnect(true);
    wfcGameDiskRemoved();
    EXPECT_EQ(wfcGetError(), WFC_ERROR_DISC_REMOVED);
    comSetOnline(false);
}

TEST_F(Wfc, AHostLeavingOnTheWorkerReachesTheMainThreadOnTheNextPump)
{
    static std::thread::id calledOn;
    static int calls = 0;
    calls = 0;
    wfcSetHostLeftHandler([] {
        calledOn = std::this_thread::get_id();
        ++calls;
    });
    std::thread worker([] {
        wfcClosedCb(DWC_ERROR_DISCONNECTED, false, false, 3, 1, nullptr); // a client left: only logged
        wfcClosedCb(DWC_ERROR_DISCONNECTED, false, true, 0, 0, nullptr);
    });
    worker.join();
    EXPECT_EQ(calls, 0);
    wfcUpdate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    wfcUpdate();
    EXPECT_EQ(calls, 1);
    wfcSetHostLeftHandler(nullptr);
}

// Offline, the worker is woken for an update only when a function that acts
// offline is registered; then it steps every function.
TEST_F(Wfc, AnOfflineUpdateWakesTheWorkerOnlyForAFunctionThatActsOffline)
{
    static std::atomic<int> onlineRuns{0};
    static std::atomic<int> offlineRuns{0};
    onlineRuns = offlineRuns = 0;
    const int32_t online = staAdd([](void*) -> int32_t { return ++onlineRuns, 0; }, nullptr, true);
    for (int i = 0; i < 3; ++i)
        wfcUpdate();
    EXPECT_EQ(onlineRuns.load(), 0);
    const int32_t offline = staAdd([](void*) -> int32_t { return ++offlineRuns, 0; }, nullptr);
    for (int i = 0; i < 3; ++i)
        wfcUpdate(); // each waits for the one before, and posts one
    wfcExit();       // the worker runs what was posted, then stops
    EXPECT_EQ(offlineRuns.load(), 3);
    EXPECT_EQ(onlineRuns.load(), 3);
    staRemove(offline);
    staRemove(online);
}

TEST(WfcSlots, FifteenUpdateFunctionsFitAndRunInSlotOrder)
{
    staInit();
    static int order[16];
    static int runs = 0;
    runs = 0;
    auto record = [](void* p) -> int32_t {
        order[runs++] = static_cast<int>(reinterpret_cast<intptr_t>(p));
        return 0;
    };
    for (intptr_t i = 1; i <= 15; ++i)
        EXPECT_EQ(staAdd(record, reinterpret_cast<void*>(i)), i);
    EXPECT_EQ(staAdd(record, nullptr), -1);
    staRemove(4);
    staRemove(4); // already free: nothing
    staRemove(0);
    EXPECT_EQ(staAdd(record, reinterpret_cast<void*>(40)), 4);
    staUpdate();
    ASSERT_EQ(runs, 15);
    EXPECT_EQ(order[2], 3);
    EXPECT_EQ(order[3], 40);
    EXPECT_EQ(order[14], 15);
    staInit();
}

TEST(WfcTranslateError, MapsLibraryCodesToTheGamesMessages)
{
    const struct {
        int32_t code, kind, result;
    } cases[] = {
        {5, 1, 5},          {0, 0, 0},          {1000, 1, 1000},    {-20100, 1, 6},     {-20101, 1, 2},
        {-20102, 1, 1},     {-20109, 1, 1},     {-20110, 1, 3},     {-20111, 1, 1},     {-20999, 1, 1},
        {-23500, 1, 2},     {-29000, 1, 4},     {-29001, 1, 5},     {-52000, 1, 6},     {-80430, 1, 7},
        {-80431, 1, 8},     {-80432, 1, 9},     {-24500, 0, 11},    {-24500, 1, 10},    {-24500, 2, 12},
        {-24500, 3, 0},     {-25000, 1, 10},    {-31999, 2, 12},    {-60000, 0, 11},    {-99999, 1, 10},
        {-20000, 1, 0},     {-100000, 1, 0},    {INT32_MIN, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wfcTranslateError(c.code, c.kind), c.result) << c.code << "," << c.kind;
    TTYCapture tty(tty::kNetwork);
    wfcTranslateError(-24500, 3);
    EXPECT_EQ(tty.Take(), "*** Can't determine error code? -24500,3\n");
}

} // namespace
