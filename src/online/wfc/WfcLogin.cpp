#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/DebugTTY.h"
#include "online/NetLog.h"
#include "online/wfc/Com.h"
#include "online/wfc/Mem.h"
#include "online/wfc/Rnk.h"
#include "online/wfc/Soc.h"
#include "online/wfc/Usr.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcContext.h"
#include "platform/dwc/DWCHost.h"
#include "platform/dwc/KartdCodec.h"
#include "platform/dwc/OnlineKeys.h"
#include "platform/host/HostOptions.h"

namespace {

constexpr int32_t kProductId = 11635;
constexpr int32_t kSettleSteps = 10;
// The first ranking request waits this long after a login.
constexpr int32_t kRankingDelaySeconds = 10;
constexpr int kNameAccepted = 1;
constexpr uint32_t kNameUnits = 63;

enum : int32_t { WFC_ERROR_NAME_REFUSED = 20, WFC_ERROR_NO_PROFILE = 21 };

// Why the console is not signed in: written by the worker (a login that
// failed, a link that was lost), read by the game at any time; common lock
// 0 guards it.
char s_offlineReason[160] = "";

void SetOfflineReason(const char* text)
{
    comMutexLock(0);
    std::snprintf(s_offlineReason, sizeof s_offlineReason, "%s", text);
    comMutexUnlock(0);
}

// `how`: "refused" where the console's own set-up is wrong, "failed" where
// the network or the service is.
void SayLoginFailure(const char* how, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SayLoginFailure(const char* how, const char* format, ...)
{
    char reason[sizeof s_offlineReason];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    SetOfflineReason(reason);
    DebugTTYPrint(tty::kSystem | tty::kNetwork, "online: sign-in %s: %s\n", how, reason);
}

// The service this console signs in to: --online's, else the default.
void SayUnreachable()
{
    const host_options::Options& options = host_options::Get();
    const bool given = options.onlinePort != 0;
    SayLoginFailure("failed", "the online service at %s:%u cannot be reached",
                    given ? options.onlineAddress : "127.0.0.1", given ? options.onlinePort : kartd::kDefaultPort);
}

// The key file's game key; no key is built in, so without the file online
// play is refused before anything is sent. Said on the system channel too:
// it is the player's set-up, not the network, that is wrong.
std::string GameKey()
{
    const char* path = host_options::Get().onlineKeys;
    OnlineKeys keys;
    std::string error;
    if (!path)
        error = "no online key file: give --online-keys FILE";
    else if (LoadOnlineKeys(path, keys, error))
        return keys.gameKey;
    SayLoginFailure("refused", "%s", error.c_str());
    return {};
}

void wfcLoginCb(DWCError error, int, void*)
{
    wfcContext->CbError = error;
    wfcContext->CbDone = true;
}

// Everything the login set up, undone.
void TearDown()
{
    DWC_ShutdownFriendsMatch();
    wfcFriendClearStatus();
    socDisconnectAp();
}

// A failed login step: the library's error code, or, when it has none, the
// login-refused code, so that a failure never reads as success.
int32_t Fail()
{
    int code = 0;
    DWC_GetLastError(&code);
    DWC_ClearError();
    TearDown();
    if (code == DWC_ECODE_TIMEOUT)
        SayLoginFailure("failed", "the online service did not answer");
    else if (code == DWC_ECODE_NETWORK || code == DWC_ECODE_DISCONNECTED)
        SayUnreachable();
    else if (code == 0 || code == DWC_ECODE_LOGIN_REFUSED)
        SayLoginFailure("refused", "the online service refused the sign-in");
    else
        SayLoginFailure("failed", "the online service failed (error %d)", code);
    return code != 0 ? code : DWC_ECODE_LOGIN_REFUSED;
}

int32_t Login(wfcCtx& ctx)
{
    net_printf("*** wfcLoginCmd()\n");
    if (comIsOnline())
        return 0;
    SetOfflineReason("");
    wfcFriendFlushMessages();
    ctx.ProfileDat = usrGetProfile();
    if (!ctx.ProfileDat) {
        SayLoginFailure("refused", "no player profile to sign in with");
        return WFC_ERROR_NO_PROFILE;
    }
    const std::string gameKey = GameKey();
    if (gameKey.empty())
        return DWC_ECODE_LOGIN_REFUSED;
    ctx.BackOffCount = 0;
    wfcFriendClearStatus();
    if (const int32_t startup = socConnectAp()) {
        SayLoginFailure("failed", "the network could not be started (error %d)", startup);
        return startup;
    }

    DWC_InitFriendsMatch(usrGetDwcUserdata(), kProductId, kWfcGameName, gameKey.c_str(), 0, 0, usrGetDwcFriendList(),
                         kWfcFriends);
    ctx.CbDone = false;
    ctx.CbError = 0;
    if (!DWC_LoginAsync(nullptr, nullptr, wfcLoginCb, nullptr))
        return Fail();
    net_printf("*** DWC_LoginAsync() update in...\n");
    while (!ctx.CbDone) {
        int code = 0;
        if (DWC_GetLastError(&code) != DWC_ERROR_NONE) {
            ctx.CbDone = true;
            ctx.CbError = code;
        } else {
            DWC_ProcessFriendsMatch();
            comDelay(kWfcPollMs);
        }
    }
    net_printf("*** DWC_LoginAsync() update out...\n");
    if (ctx.CbError != 0)
        return Fail();

    DWC_SetConnectionClosedCallback(wfcClosedCb, nullptr);
    DWC_SetUserSendCallback(wfcSendCb, nullptr);
    DWC_SetUserRecvCallback(wfcRecvCb, nullptr);
    DWC_SetBuddyFriendCallback(wfcBuddyFriendCb, nullptr);
    DWC_ClearDirtyFlag(usrGetDwcUserdata());
    usrCreateNewFriendCode();

    if (DWC_GetIngamesnCheckResult() != kNameAccepted) {
        DWC_ShutdownFriendsMatch();
        wfcFriendClearStatus();
        socDisconnectAp();
        SayLoginFailure("refused", "the online service refused the player's name");
        return WFC_ERROR_NAME_REFUSED;
    }
    if (!wfcSyncRoster())
        return Fail();
    // A friend the service removed while this console was away reads as
    // empty, and so is stored empty.
    for (int32_t slot = 0; slot < kWfcFriends; ++slot) {
        usrFri record{};
        usrGetFriendData(&record, slot);
        usrSetFriendData(&record, slot);
    }
    for (int32_t i = 0; i < kSettleSteps; ++i) {
        DWC_ProcessFriendsMatch();
        comDelay(kWfcPollMs);
    }
    wfcQueueLoginMessage();
    rnkDelayNextRequest(kRankingDelaySeconds);
    comSetOnline(true);
    return 0;
}

} // namespace

void wfcLoginCmd(wfcCtx& ctx, wfcPrm& record) { record.Ret = Login(ctx); }

void wfcGetOfflineReason(char* out, size_t size)
{
    if (size == 0)
        return;
    comMutexLock(0);
    std::snprintf(out, size, "%s", s_offlineReason);
    comMutexUnlock(0);
}

int32_t wfcCheckSignedOut(wfcCtx& ctx)
{
    // The link went while online (the service closed it, stopped or did
    // not answer): offline at once, so that the next sign-in logs in anew,
    // and a match that ran on the link fails.
    const char* why = DWCHostLinkLost();
    if (!comIsOnline() || why == nullptr)
        return 0;
    // The library's error is this update's: taken now, it is not left to
    // fail the next login.
    const int32_t error = wfcCheckSystemError(nullptr);
    comSetOnline(false);
    TearDown();
    SetOfflineReason(why);
    DebugTTYPrint(tty::kSystem | tty::kNetwork, "online: signed out: %s\n", why);
    ctx.ServerClosed.store(true);
    return error != 0 ? error : DWC_ECODE_DISCONNECTED;
}

void wfcLogoutCmd(wfcCtx&, wfcPrm& record)
{
    net_printf("*** wfcLogoutCmd()\n");
    if (comIsOnline()) {
        comSetOnline(false);
        TearDown();
        DWC_ClearError();
    }
    record.Ret = 0;
}

void wfcFriendSyncCmd(wfcCtx&, wfcPrm& record)
{
    wfcSyncRoster();
    record.Ret = 0;
}

void wfcCheckUserNameProfanityCmd(wfcCtx&, wfcPrm& record)
{
    net_printf("*** wfcCheckUserNameProfanityCmd()\n");
    char name[kUsrNameChars];
    usrGetLocalPlayerName(name);
    char16_t copied[kNameUnits + 1] = {};
    if (char16_t* decoded = comUtfDec(name)) {
        comStrnCopy16(copied, decoded, kNameUnits);
        memFree2(decoded);
    }
    uint16_t word[kNameUnits + 1] = {};
    for (uint32_t i = 0; i < kNameUnits && copied[i]; ++i)
        word[i] = copied[i];
    const uint16_t* words[] = {word};
    char result[1] = {};
    int badWords = 0;
    record.Ret = 0;
    if (!DWC_CheckProfanityExAsync(words, 1, nullptr, 0, result, &badWords, DWC_RNK_REGION_ALL))
        return;
    net_printf("*** valid\n");
    for (;;) {
        const DWCProfState state = DWC_CheckProfanityProcess();
        if (state == DWC_PROF_STATE_SUCCESS) {
            net_printf("*** succeed\n");
            if (badWords > 0) {
                net_printf("*** rude\n");
                record.Ret = WFC_ERROR_NAME_REFUSED;
            }
            return;
        }
        if (state != DWC_PROF_STATE_OPERATING) {
            // A failed check without a library code still refuses the name.
            const int32_t error = wfcErrorTail(0);
            record.Ret = error != 0 ? error : WFC_ERROR_NAME_REFUSED;
            return;
        }
        comDelay(kWfcPollMs);
    }
}
