/*
 * Signs in to a service running on a thread of the test process and checks what the console holds,
 * reports and logs afterwards. A sign-in only starts a command; wfcUpdate has to be pumped until
 * the layer is idle, and then the latched error tells the result. That error stays until
 * wfcClrError, so a test that goes on after a failure clears it first. Service address, time-outs
 * and key options are set through free functions and outlive a NetSignIn, so tests that change
 * them set them again before the end. The last tests need no service: user data, friend code text
 * and the stopped layer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OnlineProfile.h"
#include "SignedIn.h"
#include "TTYCapture.h"
#include "TempDir.h"
#include "online/NetLocalsWfc.h"
#include "online/NetSignIn.h"
#include "platform/dwc/DWCHost.h"
#include "platform/dwc/KartdMessages.h"
#include "platform/host/HostOptions.h"
#include "platform/so/SO.h"
#include "progress/SaveData.h"

namespace {

using SignIn = SignedIn;

TEST_F(SignIn, WithoutAProfileTheLoginFailsWith21)
{
    wfcSetOnlineSaveDataLoc(nullptr);
    NetSignIn signIn;
    // 21 is the layer's own code. NetSignIn reports it to the game only as ERROR_WFC_ERROR, so the
    // exact cause has to be read from wfcGetError.
    EXPECT_EQ(SignInNow(signIn), 21);
    EXPECT_FALSE(signIn.IsInitialised());
    EXPECT_TRUE(signIn.IsError());
    EXPECT_EQ(signIn.GetError(), NetSignIn::ERROR_WFC_ERROR);
}

// No key is built in: without a usable key file the sign-in is refused at
// once, naming what is missing, and nothing reaches the service.
TEST_F(SignIn, WithoutAUsableKeyFileTheSignInIsRefusedAndSaysWhy)
{
    // Holds the right key, so that the file's mode, readable by group and others, is the only
    // reason left to refuse it.
    m_keys.Write("open", "game_key=" + m_kartd.settings.gameKey + "\n");
    chmod((m_keys / "open").c_str(), 0644);
    const struct {
        std::vector<std::string> options;
        const char* said;
    } cases[] = {
        {{}, "online: sign-in refused: no online key file: give --online-keys FILE\n"},
        {{"--online-keys", m_keys / "open"}, "only its owner may read"},
        {{"--online-keys", m_keys / "missing"}, "cannot open key file"},
    };
    for (const auto& c : cases) {
        // Replaces the options the fixture took. The empty first case thereby takes away its good
        // key file as well.
        TakeHostOptions(c.options);
        NetSignIn signIn;
        TTYCapture tty(tty::kSystem);
        EXPECT_NE(SignInNow(signIn), 0);
        EXPECT_TRUE(signIn.IsError());
        EXPECT_NE(tty.Take().find(c.said), std::string::npos) << c.said;
    }
    // The service never saw an account.
    KartdStore store;
    // Asks the service's database directly, so the result does not rest on what the console
    // reports.
    std::string error;
    ASSERT_TRUE(store.Open(m_kartd.settings.database, error)) << error;
    kartd::PublicKey key{};
    EXPECT_FALSE(store.FindAccount(1, key));
}

// A service that takes the connection and never answers: listens on a
// loopback port of its own, and nobody accepts.
class FrozenService {
public:
    // The port is left 0 for bind, which makes the system pick a free one, and getsockname then
    // reads back which. The connection still succeeds without an accept, because the system
    // completes it for a listening socket and keeps it in the backlog; the client therefore waits
    // for a reply, not for a connection.
    FrozenService()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname reads this as the room in `address` before it writes the real length, so it
        // must be set beforehand.
        socklen_t length = sizeof address;
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_fd, 4);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~FrozenService() { close(m_fd); }
    uint16_t port = 0;

private:
    int m_fd = -1;
};

// Waits (bounded by `limit`) until the layer has no command outstanding.
bool IdleWithin(std::chrono::seconds limit)
{
    // A steady clock, so that a change of the system time cannot stretch or cut the wait. The
    // limit is looked at between updates and does not interrupt one that is running.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (wfcIsBusy(nullptr)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // The answer of a finished command is taken in by an update, so sleeping alone would not
        // end the wait.
        wfcUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A frozen service: the sign-in ends with the time-out's error and says
// so; and a program that ends while a sign-in waits on it ends the worker.
TEST_F(SignIn, AFrozenServiceEndsTheSignInAndDoesNotHoldTheWorker)
{
    // Declared before both sign-ins, so the socket stays open until they are gone.
    FrozenService frozen;
    DWCHostSetService("127.0.0.1", frozen.port);
    DWCHostSetReplyTimeout(300);
    {
        NetSignIn signIn;
        TTYCapture tty(tty::kSystem);
        signIn.SignIn(0);
        ASSERT_TRUE(IdleWithin(std::chrono::seconds(20)));
        EXPECT_EQ(wfcGetError(), DWC_ECODE_TIMEOUT);
        EXPECT_NE(tty.Take().find("online: sign-in failed: the online service did not answer\n"), std::string::npos);
    }
    // Far longer than the test may take: if wfcExit waited for the reply to time out, the test
    // would hang here instead of passing slowly.
    DWCHostSetReplyTimeout(600000);
    wfcClrError();
    NetSignIn signIn;
    signIn.SignIn(0);
    // Makes sure the login is still outstanding; otherwise wfcExit would have nothing to break
    // off.
    ASSERT_TRUE(wfcIsBusy(nullptr));
    wfcExit();
    EXPECT_FALSE(wfcIsStarted()) << "the worker ended";
    // The fixture does not reset the reply time-out, so a later test would inherit the long one.
    DWCHostSetReplyTimeout(10000);
    wfcInit(); // for the fixture's own end
}

TEST_F(SignIn, ASignedInConsoleHasItsCodeAndASecondSignInReturnsAtOnce)
{
    wfcSetLocalPlayerName("Zoe");
    wfcSetLocalNationality(31);
    NetSignIn signIn;
    ASSERT_EQ(SignInNow(signIn), 0);
    EXPECT_TRUE(signIn.IsInitialised());
    char code[kComFriendCodeText];
    const uint64_t own = wfcGetOwnFriendKey(code);
    EXPECT_NE(own, 0u);
    EXPECT_EQ(comStrToU64(code), own);

    // Captures only the second sign-in. Its login command runs but finds the console online, so it
    // ends with error 0 and without starting DWC_LoginAsync again.
    TTYCapture tty(tty::kNetwork);
    EXPECT_EQ(SignInNow(signIn), 0);
    const std::string log = tty.Take();
    EXPECT_EQ(CountOf(log, "*** wfcLoginCmd()\n"), 1);
    EXPECT_EQ(CountOf(log, "*** DWC_LoginAsync() update in...\n"), 0);

    NetLocalsWfc locals;
    NetLocals::Local local;
    // The pad index is the one passed in; the id, name and nationality come from the signed-in
    // profile.
    ASSERT_TRUE(locals.SetupLocal(2, local));
    EXPECT_EQ(local.uPadIndex, 2);
    EXPECT_EQ(local.onlineId, own);
    EXPECT_STREQ(local.name, "Zoe");
    EXPECT_EQ(local.uNationality, 31);
    TTYCapture asked(tty::kNetwork);
    EXPECT_TRUE(locals.CanUsersReceiveContent());
    EXPECT_EQ(asked.Take(), "NetLocals::CanUsersReceiveContent\n");
}

// A console whose link the service drops (for its silence, or because the
// service stopped and started again) is offline at once, says why, and its
// next sign-in logs in afresh.
TEST_F(SignIn, AConsoleWhoseLinkIsDroppedIsOfflineSaysWhyAndSignsInAgain)
{
    // Keeps the console from sending anything by itself during the test, so that the service with
    // the short idle time-out really sees silence.
    DWCHostSetKeepAlive(600000);
    for (const uint8_t reason : {kartd::kCloseSilent, kartd::kCloseStopping}) {
        // Both rounds and the restarted service share one database and the fixture's game key, so
        // the console's account and key file stay valid. Port 0 lets the system choose; a restart
        // passes the port the console already uses. The stopping round gets the long idle
        // time-out, so silence cannot be what drops the link.
        const auto start = [&](uint16_t port) {
            return std::make_unique<KartdTestServer>([&](KartdSettings& s) {
                s.port = port;
                s.database = m_keys / "restarted.db";
                s.gameKey = m_kartd.settings.gameKey;
                s.idleTimeoutMs = reason == kartd::kCloseSilent ? 300 : 60000;
            });
        };
        auto service = start(0);
        ASSERT_TRUE(service->started);
        const uint16_t port = service->Port();
        DWCHostSetService("127.0.0.1", port);
        // A sign-in starts afresh, as the menus' does: the silent service of
        // the round before may have dropped its second sign-in too, and that
        // error has been said.
        wfcClrError();
        NetSignIn signIn;
        ASSERT_EQ(SignInNow(signIn), 0);
        ASSERT_TRUE(signIn.IsInitialised());

        TTYCapture tty(tty::kSystem);
        if (reason == kartd::kCloseStopping) {
            // The old service must be gone before the new one starts, since both use the same
            // port. Assigning directly would build the new one while the old still held it.
            service.reset();
            service = start(port);
            ASSERT_TRUE(service->started);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Leaves as soon as the link is seen to be down. The 5 seconds only bound a failure, after
        // which the checks below report it.
        while (wfcIsOnline() && std::chrono::steady_clock::now() < end) {
            wfcUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        wfcUpdate(); // the update that went offline is answered
        EXPECT_FALSE(wfcIsOnline()) << int(reason);
        EXPECT_FALSE(signIn.IsInitialised());
        EXPECT_NE(wfcGetError(), 0);
        char why[160];
        wfcGetOfflineReason(why, sizeof why);
        EXPECT_STREQ(why, kartd::CloseReasonText(reason));
        EXPECT_NE(tty.Take().find(std::string("online: signed out: ") + why + "\n"), std::string::npos);

        // The drop has latched an error, which SignInNow would return as if the new sign-in had
        // failed.
        wfcClrError();
        EXPECT_EQ(SignInNow(signIn), 0) << "signs in again";
        EXPECT_TRUE(signIn.IsInitialised());
        // Logs out while this round's service is still there; it is destroyed at the end of the
        // loop body.
        signIn.Reset();
        EXPECT_TRUE(PumpUntilIdle());
    }
    DWCHostSetKeepAlive(30000);
    DWCHostSetService("127.0.0.1", m_kartd.Port());
}

TEST_F(SignIn, ALogoutLeavesOtherUsersSocketsOpen)
{
    // Another user of the socket library, as the script debugger would be.
    ASSERT_EQ(SOStartup(), 0);
    // Opened before the sign-in and used again after the logout. If the logout shut down the whole
    // library and not just the layer's own use of it, the SOGetSockName below would fail.
    const int32_t socket = SOSocket(SO_PF_INET, SO_SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    NetSignIn signIn;
    ASSERT_EQ(SignInNow(signIn), 0);
    signIn.Reset();
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_FALSE(wfcIsOnline());
    SOSockAddrIn address{};
    EXPECT_EQ(SOGetSockName(socket, &address), 0);
    EXPECT_EQ(SOClose(socket), 0);
}

TEST_F(SignIn, LogoutWhileOfflineDoesNothing)
{
    TTYCapture tty(tty::kNetwork);
    wfcLogout();
    EXPECT_TRUE(PumpUntilIdle());
    const std::string log = tty.Take();
    // The command is run, but it stops before changing the online state and leaves no error.
    EXPECT_EQ(CountOf(log, "*** wfcLogoutCmd()\n"), 1);
    EXPECT_EQ(CountOf(log, "*** set online"), 0);
    EXPECT_EQ(wfcGetError(), 0);
}

TEST_F(SignIn, AFriendTheServiceNoLongerHoldsIsEmptyAfterLogin)
{
    // The game's record of slot 5 without the library's friend data.
    usrFri stale{};
    stale.FriendKey = 123456789012;
    std::strcpy(stale.PlayerName, "Gone");
    // Fills in only one half of the friend. The login compares the two halves and empties a slot
    // whose other half is missing.
    ASSERT_TRUE(usrSetFriendData(&stale, 5));
    NetSignIn signIn;
    ASSERT_EQ(SignInNow(signIn), 0);
    // Slot 5 starts at 432 + 5 * 48 = 672 and ends at 719. The whole record must be zero, not just
    // its key.
    constexpr size_t kRecords = 432, kRecordBytes = 48;
    const uint8_t* record = block + kRecords + 5 * kRecordBytes;
    EXPECT_TRUE(std::all_of(record, record + kRecordBytes, [](uint8_t b) { return b == 0; }));
}

TEST_F(SignIn, FriendsAreAddedOnceNeverTheOwnCodeAndNotBeyondThirty)
{
    NetSignIn signIn;
    ASSERT_EQ(SignInNow(signIn), 0);
    char own[kComFriendCodeText];
    wfcGetOwnFriendKey(own);
    EXPECT_EQ(wfcFriendAdd(own, "Me", 0), -3);
    EXPECT_EQ(wfcFriendAdd("0000-0000-0001", "Nobody", 0), -1); // fails the code's check
    EXPECT_EQ(wfcFriendAdd("12ab", "Nobody", 0), -1);
    for (int32_t slot = 0; slot < kUsrFriends; ++slot) {
        DWCFriendData data{};
        data.bytes[0] = 2;
        // A different number for each slot gives each friend a code of its own.
        host_bytes::Store32(data.bytes + 8, static_cast<uint32_t>(5000 + slot));
        char code[kComFriendCodeText];
        // Even slots use the grouped form and odd ones plain digits; wfcFriendAdd takes both.
        comU64ToStr(code, DWC_GetFriendKey(&data), slot % 2 == 0);
        ASSERT_EQ(wfcFriendAdd(code, "F", 0), 0) << slot;
        if (slot == 0) {
            // A known code returns 1 and uses no slot. If it did use one, the list would be full
            // one friend early and the last add of this loop would fail.
            EXPECT_EQ(wfcFriendAdd(code, "F", 0), 1);
        }
    }
    DWCFriendData extra{};
    extra.bytes[0] = 2;
    host_bytes::Store32(extra.bytes + 8, 6000);
    char code[kComFriendCodeText];
    comU64ToStr(code, DWC_GetFriendKey(&extra), true);
    EXPECT_EQ(wfcFriendAdd(code, "F", 0), -4);
    // The code itself is good, so the -4 above can only mean that the list is full.
    EXPECT_TRUE(wfcFriendIsValidKey(code));

    // The slots run from 0 to kUsrFriends - 1, so this is the first index past them.
    EXPECT_EQ(usrDeleteFriend(kUsrFriends), -1);
    wfcFriendDelete(3);
    EXPECT_FALSE(usrIsValidFriendData(3));
    EXPECT_EQ(wfcFriendAdd(code, "F", 0), 0); // into the freed slot
}

TEST_F(SignIn, TheNameCheckRefusesANameOnTheServicesList)
{
    NetSignIn signIn;
    ASSERT_EQ(SignInNow(signIn), 0);
    for (const auto& [name, result] : {std::pair{"Polite", 0}, std::pair{"Very Rude", 20}}) {
        wfcSetLocalPlayerName(name);
        // The check is a command like the login: its verdict, 0 or 20, is in the latched error
        // once the layer is idle. It is cleared after each name so that the next starts from 0.
        wfcCheckUserNameProfanity();
        EXPECT_TRUE(PumpUntilIdle());
        EXPECT_EQ(wfcGetError(), result) << name;
        wfcClrError();
    }
}

using OnlineUserData = WfcLayer;

TEST_F(OnlineUserData, ABlankBlockIsSetUpWithTheLicencesNameAndOnlyDamagedUserDataIsMadeAgain)
{
    g_SaveData.GetCurrentLicence().SetLicenceName("Dana");
    static uint8_t block[kWfcSavSize];
    // The block is static, so a repeated run in the same process would otherwise find the profile
    // of the run before.
    std::fill(std::begin(block), std::end(block), 0);
    wfcSetOnlineSaveDataLoc(block);
    EXPECT_EQ(host_bytes::Load32(block), kUsrHeader);
    EXPECT_TRUE(DWC_CheckUserData(usrGetDwcUserdata()));
    char name[kUsrNameChars];
    wfcGetLocalPlayerName(name);
    EXPECT_STREQ(name, "Dana");

    wfcSetLocalPlayerName("Eve");
    const uint32_t unique = host_bytes::Load32(block + 4);
    // Flipping all bits is certain to change the byte, whatever it held, and so to break the check
    // on the user data.
    usrGetDwcUserdata()->bytes[10] ^= 0xFF;
    const DWCUserData damaged = *usrGetDwcUserdata();
    wfcSetOnlineSaveDataLoc(block);
    EXPECT_TRUE(DWC_CheckUserData(usrGetDwcUserdata()));
    EXPECT_NE(std::memcmp(damaged.bytes, usrGetDwcUserdata()->bytes, sizeof damaged.bytes), 0);
    // Only the damaged part is made again: the word at offset 4 and the name set before the damage
    // both survive.
    EXPECT_EQ(host_bytes::Load32(block + 4), unique);
    wfcGetLocalPlayerName(name);
    EXPECT_STREQ(name, "Eve");
    // Detaches the layer from the block and empties the licence name, as the save data is global
    // and outlives this test.
    wfcSetOnlineSaveDataLoc(nullptr);
    g_SaveData.GetCurrentLicence().SetLicenceName("");
}

TEST(FriendCodes, ReadOnlyAsDigitsOrGroupsOfFour)
{
    // Hyphens count only when they split twelve digits into three groups of four, and without them
    // up to twelve digits are read. Everything else gives 0, so 0 doubles as the mark of an
    // unreadable code.
    const struct {
        const char* text;
        uint64_t value;
    } cases[] = {
        {"1234-5678-9012", 123456789012}, {"123456789012", 123456789012}, {"42", 42},
        {"0000-0000-0042", 42},           {"", 0},                        {"1234567890123", 0},
        {"12-34", 0},                     {"1234-5678-901a", 0},          {"12345678-9012", 0},
        {"1234 5678 9012", 0},            {"-123", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(comStrToU64(c.text), c.value) << c.text;
    EXPECT_EQ(comStrToU64(nullptr), 0u);
    char text[kComFriendCodeText];
    comU64ToStr(text, 42, true);
    EXPECT_STREQ(text, "0000-0000-0042");
    comU64ToStr(text, 123456789012, false);
    EXPECT_STREQ(text, "123456789012");
    // Five bytes hold 40 bits, enough for the largest twelve-digit code, as 999999999999 is below
    // 2^40 = 1099511627776. The lowest byte goes first.
    uint8_t packed[5];
    comPackFriendCode(packed, 0x0102030405);
    EXPECT_EQ(packed[0], 0x05);
    EXPECT_EQ(comUnpackFriendCode(packed), 0x0102030405u);
}

} // namespace

namespace {

TEST(OnlineLayerStopped, EveryQueryAnswersEmpty)
{
    ASSERT_FALSE(wfcIsStarted());
    // Starts as "x" so that a call which left the buffer alone would be noticed: a stopped layer
    // must still write an empty string. The name below is set up the same way.
    char text[kComFriendCodeText] = "x";
    EXPECT_EQ(wfcGetOwnFriendKey(text), 0u);
    EXPECT_STREQ(text, "");
    char name[kUsrNameChars] = "x";
    wfcGetLocalPlayerName(name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(wfcGetLocalNationality(), 0);
    EXPECT_EQ(wfcFriendAdd("123456789012", "F", 0), -1);
    EXPECT_FALSE(wfcFriendSendMessage(1, 0, 0, 0, -1));
    // Calls without a result only have to return, here also with no data and a length of 0; the
    // empty list shows that building it found nothing.
    wfcSetLocalGameStatus(1, nullptr, 0);
    wfcFriendConstructList();
    EXPECT_EQ(wfcFriendGetCount(), 0);
    EXPECT_FALSE(wfcFriendIsOnline(0));
}

} // namespace
