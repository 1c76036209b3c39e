// The Network group's sign-in, status, error check, console events and
// notifications, and the rows that only keep another console's places.

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/RunFailure.h"
#include "framework/StateID.h"
#include "online/NetEvents.h"
#include "online/NetManager.h"
#include "online/NetSignIn.h"
#include "online/NetGameLogic.h"
#include "online/transport/NetUsageTracker.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchSearch.h"
#include "online/natives/VMNetworkGroup.h"
#include "online/wfc/Rnk.h"
#include "online/wfc/Wfc.h"
#include "platform/dwc/DWC.h"
#include "platform/host/SC.h"
#include "platform/os/OSReport.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace VM::network {

namespace {

// Turns the state of the online service, the sign-in, the match and the console's reset event into
// values scripts can poll, and passes script requests to sign in, sign out or reset on to those
// objects. CheckLastError asks the service first, then the sign-in, then the match, and answers
// with a hashed name; kErrorOk is the name for nothing wrong. For the lobby and front-end contexts
// Network_CheckLastError also hands a failure to SayLobbyError, which keeps s_saidError so as not
// to repeat itself. InstallStatusNatives registers the table that ties script names to these
// functions.
constexpr uint32_t kErrorOk = Hash("NETWORK_ERROR_OK");

// The online service's errors by the number of the message the front end
// shows for them (library codes) or by the game's own code.
struct ErrorName {
    // Matched exactly by NameOf. In kMessageNames it is the number wfcTranslateError gives, in
    // kGameNames the positive value wfcGetError returns.
    int32_t code;
    uint32_t name;
};
// The numbers and the names part ways after 9: messages 10, 11 and 12 are named 10a, 10b and 10c,
// so a name cannot be built from its number.
constexpr ErrorName kMessageNames[] = {
    {1, Hash("WFC_DWC_ERROR_CODE_1")},    {2, Hash("WFC_DWC_ERROR_CODE_2")},
    {3, Hash("WFC_DWC_ERROR_CODE_3")},    {4, Hash("WFC_DWC_ERROR_CODE_4")},
    {5, Hash("WFC_DWC_ERROR_CODE_5")},    {6, Hash("WFC_DWC_ERROR_CODE_6")},
    {7, Hash("WFC_DWC_ERROR_CODE_7")},    {8, Hash("WFC_DWC_ERROR_CODE_8")},
    {9, Hash("WFC_DWC_ERROR_CODE_9")},    {10, Hash("WFC_DWC_ERROR_CODE_10a")},
    {11, Hash("WFC_DWC_ERROR_CODE_10b")}, {12, Hash("WFC_DWC_ERROR_CODE_10c")},
    {20, Hash("WFC_DWC_ERROR_CODE_20")},  {21, Hash("WFC_DWC_ERROR_CODE_21")},
    {22, Hash("WFC_DWC_ERROR_CODE_22")},  {23, Hash("WFC_DWC_ERROR_CODE_23")},
    {24, Hash("WFC_DWC_ERROR_CODE_24")},  {25, Hash("WFC_DWC_ERROR_CODE_25")},
};
// Codes 20 to 25 stand in both tables under the same names, because they can arrive here as
// positive codes without passing through the translation.
constexpr ErrorName kGameNames[] = {
    {20, Hash("WFC_DWC_ERROR_CODE_20")},         {21, Hash("WFC_DWC_ERROR_CODE_21")},
    {22, Hash("WFC_DWC_ERROR_CODE_22")},         {23, Hash("WFC_DWC_ERROR_CODE_23")},
    {24, Hash("WFC_DWC_ERROR_CODE_24")},         {25, Hash("WFC_DWC_ERROR_CODE_25")},
    {1000, Hash("NETWORK_ERROR_LOBBY")},         {1001, Hash("NETWORK_ERROR_JOINING_MATCH_FULL")},
};

// The table's length is deduced from the array, so rows can be added to either table without
// touching the lookup.
template <size_t N>
uint32_t NameOf(const ErrorName (&table)[N], int32_t code)
{
    for (const ErrorName& row : table)
        if (row.code == code)
            return row.name;
    OSReport("*** unknown error code?\n");
    // An unlisted code yields kErrorOk, which CheckLastError takes as no service error; it then
    // goes on to the sign-in and match checks, and the log line is the only trace.
    return kErrorOk;
}

// The online service's error as a name. The error stays until the scripts
// clear it.
uint32_t Network_Update()
{
    const int32_t error = wfcGetError();
    if (error == 0)
        return kErrorOk;
    // Asked for again on every call while the error stands, since nothing here clears it;
    // Network_ClearLastWfcErrorCode does that.
    rnkDelayNextRequest(30); // the service is in trouble: rankings wait
    // The sign picks the table. A negative library code is translated first, so one that
    // translates to 10 becomes the name ending in 10a; a positive code such as 1000 is looked up
    // as it is and becomes NETWORK_ERROR_LOBBY.
    if (error < 0)
        return NameOf(kMessageNames, wfcTranslateError(error, 1));
    return NameOf(kGameNames, error);
}

// Why a failed match failed: kicked, host gone, or `otherwise`.
uint32_t MatchFailure(const NetMatch& match, uint32_t otherwise)
{
    // The kick is tested before the host's peer, so a kicked console is told so even when the
    // host's peer is also gone.
    if (match.GetError() == NetMatch::ERROR_HOST_KICK)
        return Hash("NETWORK_ERROR_HOST_KICK");
    const NetMatchPeer* host = match.GetHostPeer();
    // A missing host peer counts the same as a dying one. Callers ask only once the match is in
    // error, so a match without a host peer but without an error is not reported as abandoned.
    if (host == nullptr || host->GetStatus() == PEER_DYING)
        return Hash("NETWORK_ERROR_HOST_LEFT");
    return otherwise;
}

// The states in which a lost opponent matters to the NETWORK_GAME check; it runs on past the
// finish, while others are still driving.
bool RaceUnderWay()
{
    const StateID state = RaceHandler::GetCurrentState();
    return state == STATE_Racing || state == STATE_RaceOver || state == STATE_NetRace_WaitingForFinishers;
}

// The host's humans still racing: setup players whose peer is there and has
// not asked for the lobby.
uint32_t HumansStillRacing(const NetMatch& match)
{
    const NetMatchSetup& setup = match.GetSetup();
    uint32_t count = 0;
    // A slot is mapped to a player id before the peer is looked up. With three slots, one peer
    // gone and one that asked for the lobby, the count is 1.
    for (uint32_t slot = 0; slot < setup.GetHumanPlayerNumber(); ++slot)
        if (const NetMatchPeer* peer = match.GetPeer(setup.GetPlayerId(slot));
            peer != nullptr && !peer->IsLobbyReturnRequested())
            ++count;
    return count;
}

// The order of the tests sets which error wins when several hold: service, sign-in, match, then
// players who left. A context that is neither lobby, game nor front end, such as TIMETRIAL_GAME,
// gets only the service and sign-in errors.
uint32_t CheckLastError(uint32_t context)
{
    if (const uint32_t service = Network_Update(); service != kErrorOk)
        return service;
    NetMatch* match = Match();
    // The front end stops here, so it hears of service errors only, and its checks do not update
    // the sign-in below.
    if (match == nullptr || context == Hash("FRONTEND"))
        return kErrorOk;
    if (NetSignIn* signIn = g_NetManager.GetSignIn(); signIn != nullptr) {
        // This check also drives the sign-in, and does so before reading its error, so the answer
        // reflects the state after the update.
        signIn->Update();
        if (signIn->IsError())
            return context == Hash("TIMETRIAL_GAME") && RaceHandler::GetCurrentState() == STATE_Racing
                       ? Hash("NETWORK_ERROR_PLAYER_SIGNED_OUT_TT")
                       : Hash("NETWORK_ERROR_PLAYER_SIGNED_OUT");
    }
    if (context == Hash("NETWORK_LOBBY"))
        return match->IsError() ? MatchFailure(*match, Hash("NETWORK_ERROR_LOBBY")) : kErrorOk;
    if (context != Hash("NETWORK_GAME"))
        return kErrorOk;
    // A failed match is reported whatever the race state; the tests for players leaving come after
    // it and need a running match and a race under way.
    if (match->IsError())
        return MatchFailure(*match, Hash("NETWORK_ERROR_GAME"));
    if (!RaceUnderWay() || !match->IsRunning())
        return kErrorOk;
    // The host and the guests watch for different things. The host needs at least two humans left:
    // a count of 1 gives NETWORK_ERROR_PLAYERS_LEFT, a count of 2 gives no error.
    if (match->IsHost())
        return HumansStillRacing(*match) < 2 ? Hash("NETWORK_ERROR_PLAYERS_LEFT") : kErrorOk;
    // A guest only looks at whether the host asked for the lobby. A null host is no error at this
    // point, unlike in MatchFailure.
    const NetMatchPeer* host = match->GetHostPeer();
    return host != nullptr && host->IsLobbyReturnRequested() ? Hash("NETWORK_ERROR_PLAYER_RETURNED_TO_LOBBY")
                                                             : kErrorOk;
}

// The error last said, so that one polled every frame is said once.
uint32_t s_saidError = kErrorOk;

// An error before the race, in words: the console cannot go on to a race.
void SayLobbyError(uint32_t error)
{
    // The same error polled frame after frame stops here. A different one is said, and so is the
    // same one again after a check that returned kErrorOk, because Network_CheckLastError then
    // resets s_saidError.
    if (error == s_saidError)
        return;
    s_saidError = error;
    // The raw code is read again because the name in `error` does not tell a lost connection from
    // a timeout. Any service error is worded before the match errors, in line with the order in
    // CheckLastError.
    if (const int32_t service = wfcGetError(); service == DWC_ECODE_DISCONNECTED || service == DWC_ECODE_NETWORK) {
        char why[160];
        wfcGetOfflineReason(why, sizeof why);
        RefuseRun(kFailedLoadStatus, "online: the connection to the online service was lost%s%s", *why != '\0' ? ": " : "",
                  why);
    } else if (service == DWC_ECODE_TIMEOUT)
        RefuseRun(kFailedLoadStatus, "online: the online service stopped answering");
    else if (service != 0)
        RefuseRun(kFailedLoadStatus, "online: the online service failed (error %d)", service);
    else if (error == Hash("NETWORK_ERROR_HOST_KICK"))
        RefuseRun(kFailedLoadStatus, "online: the host removed this console from the match");
    else if (error == Hash("NETWORK_ERROR_HOST_LEFT"))
        RefuseRun(kFailedLoadStatus, "online: the host left the match");
    else
        RefuseRun(kFailedLoadStatus, "online: the match failed before the race");
}

void Network_CheckLastError(ScriptVM*, Args* args)
{
    // The context is the hash of a name such as NETWORK_LOBBY, not a string; it decides both which
    // checks run and whether the error is put into words.
    const uint32_t context = Arg<uint32_t>(args, 0);
    const uint32_t error = CheckLastError(context);
    // In the race the race's own end says what was lost.
    if (error == kErrorOk)
        s_saidError = kErrorOk;
    else if (context == Hash("NETWORK_LOBBY") || context == Hash("FRONTEND"))
        SayLobbyError(error);
    args->result = error;
}

void Network_SoftReset(ScriptVM*, Args*)
{
    DebugTTYPrint(kLogChannels, "-->Called Network_SoftReset\n");
    g_NetManager.SoftReset();
}

void Network_ResetMatch(ScriptVM*, Args*)
{
    DebugTTYPrint(kLogChannels, "-->Called Network_ResetMatch\n");
    // The game logic is reset unconditionally, while the search and the match are each reset only
    // if they exist.
    g_NetGameLogic.Reset(true);
    if (NetMatchSearch* search = Search())
        search->Reset();
    if (NetMatch* match = Match())
        match->Reset(false);
}

// The console's reset event (an invite taken from the system menu).
const NetEvents* ResetEvent()
{
    // Gives the events object only while an event is waiting, so the queries built on it need a
    // single null test for both "no events object" and "nothing waiting".
    const NetEvents* events = g_NetManager.GetEvents();
    return events != nullptr && events->IsResetEvent() ? events : nullptr;
}

void Network_IsResetEvent(ScriptVM*, Args* args) { args->result = ResetEvent() != nullptr ? 1 : 0; }

void Network_IsMatchInviteIdChanged(ScriptVM*, Args* args)
{
    const NetEvents* events = ResetEvent();
    args->result = events != nullptr && events->IsMatchInviteIdChanged() ? 1 : 0;
}

void Network_GetResetPadIndex(ScriptVM*, Args* args)
{
    const NetEvents* events = ResetEvent();
    // -1 stands for no waiting event, as 0 is a possible pad index.
    args->result = events != nullptr ? static_cast<int>(events->GetResetPadIndex()) : -1;
}

void Network_ClearResetEvent(ScriptVM*, Args*)
{
    // Fetched directly because ResetEvent returns a const object; no test for a waiting event is
    // made before clearing.
    if (NetEvents* events = g_NetManager.GetEvents())
        events->ClearResetEvent();
}

// The person took the waiting invitation in the game's own menu, as from
// HOME: the application leaves for the title and the menus join its race.
// 1 when an invitation waited.
void Network_AcceptResetEvent(ScriptVM*, Args* args)
{
    NetEvents* events = g_NetManager.GetEvents();
    // Read before the event is accepted, so the result tells what was waiting when the script
    // called, whatever accepting does to the flag.
    const bool waiting = events != nullptr && events->IsResetEvent();
    if (waiting)
        events->AcceptResetEvent();
    args->result = waiting ? 1 : 0;
}

void Network_RenderNotifications(ScriptVM*, Args*)
{
    if (NetMatch* match = Match())
        match->GetNotifications().Render();
}

void Network_GetUsageStats(ScriptVM*, Args* args)
{
    VrnScriptVM::VMValue stats;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&stats, 8))
        return;
    // Elements 0 and 1 hold upstream and downstream usage.
    SetElement(stats, 0, gNetUsageUpstream.usage_kbps(3));
    SetElement(stats, 1, gNetUsageDownstream.usage_kbps(3));
    // The four service counters go to elements 4 to 7: counter 0 to element 4, counter 3 to
    // element 7. Elements 2 and 3 are not written here.
    for (int32_t i = 0; i < 4; ++i)
        SetElement(stats, static_cast<uint32_t>(4 + i), static_cast<int>(wfcGetStat(i)));
    args->result = stats;
}

void Network_IsWfcBusy(ScriptVM*, Args* args) { args->result = wfcIsBusy(nullptr) ? 1 : 0; }

// The untranslated code, so library errors come out negative; Network_CheckLastError gives the
// named form.
void Network_GetLastWfcErrorCode(ScriptVM*, Args* args) { args->result = static_cast<int>(wfcGetError()); }

void Network_ClearLastWfcErrorCode(ScriptVM*, Args* args)
{
    wfcClrError();
    args->result = 0;
}

// Why the console is not signed in, in words (the online layer keeps the
// text the console's own error screens would show); 0 when there is none.
void Network_GetLastWfcErrorString(ScriptVM*, Args* args)
{
    char why[160];
    wfcGetOfflineReason(why, sizeof why);
    // The result changes type: a string when there is a reason, the integer 0 when the text is
    // empty.
    if (why[0] != '\0')
        args->result = VrnScriptVM::CreateRefString(why);
    else
        args->result = 0;
}

void Network_SignIn_IsSignedIn(ScriptVM*, Args* args)
{
    const NetSignIn* signIn = g_NetManager.GetSignIn();
    // Stricter than Network_SignIn_Is_Active, which tests only IsInitialised and still answers 1
    // if the sign-in is initialised but in error.
    args->result = signIn != nullptr && signIn->IsInitialised() && !signIn->IsError() ? 1 : 0;
}

// Latent: waits until the sign-in is no longer busy.
void Network_SignIn(ScriptVM* vm, Args* args)
{
    NetSignIn* signIn = g_NetManager.GetSignIn();
    if (signIn == nullptr)
        return;
    // The native is entered again each tick while it waits, so the request is made on the first
    // entry only; later entries just go on to the busy test.
    if (args->firstTime) {
        DebugTTYPrint(kLogChannels, "-->Called Network_SignIn\n");
        const int32_t pad = RaceManager::ms_pfnMasterController != nullptr ? RaceManager::ms_pfnMasterController() : 0;
        // The pad becomes a one-bit mask: pad 2 gives 4, and pad 0, also used when no controller
        // callback is set, gives 1. The range test keeps the shift defined, and a pad outside 0 to
        // 31 gives an empty mask.
        signIn->SignIn(pad >= 0 && pad < 32 ? 1u << pad : 0u);
    }
    // Tested on the first entry too, so a sign-in that is not busy after the request finishes
    // within the same call.
    if (signIn->IsBusy()) {
        signIn->Update();
        CallAgainNextTick(vm);
        return;
    }
    // Without the service there is no online play: an automatic run ends
    // here with the reason rather than waiting for a match that never comes.
    if (!signIn->IsInitialised() || signIn->IsError()) {
        char why[160];
        wfcGetOfflineReason(why, sizeof why);
        RefuseRun(kFailedLoadStatus, "online: not signed in%s%s", *why != '\0' ? ": " : "", why);
    }
}

// The sign-in object's flags, each logging its call.
template <bool (NetSignIn::*query)() const>
void SignInFlag(const char* log, Args* args)
{
    // The text goes through "%s" so that a percent sign in it would not be read as a format.
    DebugTTYPrint(kLogChannels, "%s", log);
    const NetSignIn* signIn = g_NetManager.GetSignIn();
    args->result = signIn != nullptr && (signIn->*query)() ? 1 : 0;
}

void Network_SignIn_Is_Active(ScriptVM*, Args* args)
{
    SignInFlag<&NetSignIn::IsInitialised>("-->Called Network_SignIn_Is_Active\n", args);
}

void Network_SignIn_Is_Busy(ScriptVM*, Args* args)
{
    SignInFlag<&NetSignIn::IsBusy>("-->Called Network_SignIn_Is_Busy\n", args);
}

void Network_SignIn_Is_Error(ScriptVM*, Args* args)
{
    SignInFlag<&NetSignIn::IsError>("-->Called Network_SignIn_Is_Error\n", args);
}

void Network_SignIn_Get_Error(ScriptVM*, Args* args)
{
    DebugTTYPrint(kLogChannels, "-->Called Network_SignIn_Get_Error\n");
    // Without a sign-in object the result is left untouched rather than set to 0.
    if (const NetSignIn* signIn = g_NetManager.GetSignIn())
        args->result = static_cast<int>(signIn->GetError());
}

void Network_SignOut(ScriptVM*, Args*)
{
    DebugTTYPrint(kLogChannels, "-->Called Network_SignOut\n");
    if (NetSignIn* signIn = g_NetManager.GetSignIn())
        signIn->Reset();
}

void Network_GetLatestNotificationID(ScriptVM*, Args* args)
{
    if (NetMatch* match = SoundMatch())
        args->result = static_cast<int>(match->GetNotifications().GetCurrentID());
}

void Network_GetNotificationInfoFromID(ScriptVM*, Args* args)
{
    VrnScriptVM::VMValue info;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&info, 3))
        return;
    // Every element starts at -1, so a script always gets three elements and can tell an unknown
    // id by them.
    for (uint32_t i = 0; i < 3; ++i)
        SetElement(info, i, -1);
    // Records never filled hold id 0 as well: only ids given out are asked.
    const NetMatch* match = SoundMatch();
    const uint32_t id = Arg<uint32_t>(args, 0);
    const NetNotifications* notices = match != nullptr ? &match->GetNotifications() : nullptr;
    // The sign is tested before the cast: a current id of -1 would turn into 4294967295 and let
    // every id pass. With a current id of 5, ids 0 to 5 are looked up and 6 is refused.
    const bool given = notices != nullptr && notices->GetCurrentID() >= 0 &&
                       id <= static_cast<uint32_t>(notices->GetCurrentID());
    // The lookup may still return null for an id in range, in which case the -1 values stay.
    if (const sNotification* notification = given ? notices->GetNotificationFromID(id) : nullptr) {
        SetElement(info, 0, static_cast<int>(notification->iNotificationID));
        SetElement(info, 1, static_cast<int>(notification->kType));
        SetElement(info, 2, VrnScriptVM::CreateRefString(notification->mName));
    }
    args->result = info;
}

void Network_ParentalControlsDisableNetwork(ScriptVM*, Args* args)
{
    args->result = SCCheckPCMessageRestriction() ? 1 : 0;
}

// A function above can be reached by scripts only through its row here. Network_Update has no row
// despite its name: it is a helper of CheckLastError.
constexpr NativeBinding kStatusNatives[] = {
    {"Network_CheckLastError", Network_CheckLastError},
    {"Network_SoftReset", Network_SoftReset},
    {"Network_ResetMatch", Network_ResetMatch},
    {"Network_IsResetEvent", Network_IsResetEvent},
    {"Network_IsMatchInviteIdChanged", Network_IsMatchInviteIdChanged},
    {"Network_GetResetPadIndex", Network_GetResetPadIndex},
    {"Network_ClearResetEvent", Network_ClearResetEvent},
    {"Network_AcceptResetEvent", Network_AcceptResetEvent},
    {"Network_RenderNotifications", Network_RenderNotifications},
    {"Network_GetUsageStats", Network_GetUsageStats},
    {"Network_IsWfcBusy", Network_IsWfcBusy},
    {"Network_GetLastWfcErrorCode", Network_GetLastWfcErrorCode},
    {"Network_ClearLastWfcErrorCode", Network_ClearLastWfcErrorCode},
    {"Network_GetLastWfcErrorString", Network_GetLastWfcErrorString},
    {"Network_SignIn_IsSignedIn", Network_SignIn_IsSignedIn},
    {"Network_SignIn", Network_SignIn},
    {"Network_SignIn_Is_Active", Network_SignIn_Is_Active},
    {"Network_SignIn_Is_Busy", Network_SignIn_Is_Busy},
    {"Network_SignIn_Is_Error", Network_SignIn_Is_Error},
    {"Network_SignIn_Get_Error", Network_SignIn_Get_Error},
    {"Network_SignOut", Network_SignOut},
    {"Network_GetLatestNotificationID", Network_GetLatestNotificationID},
    {"Network_GetNotificationInfoFromID", Network_GetNotificationInfoFromID},
    {"Network_ParentalControlsDisableNetwork", Network_ParentalControlsDisableNetwork},
    // Rows kept for other consoles' scripts.
    {"Network_NetProfile_Show", DoesNothing},
    {"Network_ShowSearchProfile", DoesNothing},
    {"Network_ShowProfileForFinisher", DoesNothing},
    {"Network_NetProfile_GetHasMultiplayerPrivilege", IntResult<1>},
    {"Network_NetProfile_GetHasViewProfilePrivilege", IntResult<1>},
    {"Network_Other_NetProfile_GetHasViewProfileFriendsOnlyPrivilege", IntResult<1>},
    {"Network_Other_NetProfile_GetHasViewProfileFriendsOnlyPrivilegeForFinisher", IntResult<1>},
    {"Network_New_Other_Set_Invitation_Text", DoesNothing},
    {"Network_New_Other_Is_Invitation_To_Send", DoesNothing},
    {"Network_New_Other_Send_Invitation", DoesNothing},
    {"Network_New_Other_Send_Invitation_Dialog", DoesNothing},
    {"Network_New_Other_Read_Invitations", DoesNothing},
    {"Network_Other_IsInActivePartySession", DoesNothing},
    {"Network_Other_GetNumPartySessionPlayers", DoesNothing},
    {"Network_Other_ShowPartyUI", DoesNothing},
    {"Network_Other_ShowInvitesUI", DoesNothing},
    {"Network_Other_ShowCommunitySessionsUI", DoesNothing},
    {"Network_Other_CheckIsMultipleSignIn", DoesNothing},
    {"Network_Other_IsChatRestricted", DoesNothing},
    {"Network_Other_IsParentalRestricted", DoesNothing},
    {"Network_Other_StartDialog", IntResult<1>},
};

} // namespace

// The only function here visible to other source files, as the rest sits in the unnamed namespace.
void InstallStatusNatives() { InstallNativeFunctions(kStatusNatives); }

} // namespace VM::network
