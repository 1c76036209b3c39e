// The Network group's friends: the console's own key, adding and removing
// friends, the friend list, invites, joining a friend's match, friend
// messages, the roster's synchronisation and the player-name check.

#include <cstring>

#include "online/match/NetMatch.h"
#include "online/match/NetMatchFound.h"
#include "online/match/NetNationality.h"
#include "online/NetEvents.h"
#include "online/NetManager.h"
#include "online/natives/VMNetworkGroup.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcFriend.h"
#include "platform/dwc/DWC.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace VM::network {

namespace {

void Network_Wii_GetOwnFriendKey(ScriptVM*, Args* args)
{
    char key[36] = {};
    wfcGetOwnFriendKey(key);
    args->result = VrnScriptVM::CreateRefString(key);
}

// Text arguments: null (read as empty) when not text.
const char* TextArg(const Args* args, int i)
{
    const char* text = Arg<const char*>(args, i);
    return text != nullptr ? text : "";
}

void Network_Wii_FriendIsValidKey(ScriptVM*, Args* args)
{
    args->result = wfcFriendIsValidKey(TextArg(args, 0)) ? 1 : 0;
}

void Network_Wii_FriendAdd(ScriptVM*, Args* args)
{
    args->result = static_cast<int>(wfcFriendAdd(TextArg(args, 0), TextArg(args, 1), Arg<int32_t>(args, 2) != 0));
}

// The roster is synchronised whether or not the deletion went through.
void Network_Wii_FriendDelete(ScriptVM*, Args* args)
{
    const int32_t slot = Arg<int32_t>(args, 0);
    if (slot >= 0 && slot < kWfcFriends)
        wfcFriendDelete(slot);
    wfcFriendSync();
}

void Network_Wii_FriendListRead(ScriptVM*, Args* args)
{
    wfcFriendConstructList();
    args->result = 0;
}

void Network_Wii_FriendListGetCount(ScriptVM*, Args* args) { args->result = static_cast<int>(wfcFriendGetCount()); }

void Network_Wii_FriendListGetData(ScriptVM*, Args* args)
{
    const wfcRos* entry = wfcFriendGetEntry(Arg<int32_t>(args, 0));
    VrnScriptVM::VMValue data;
    if (entry == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&data, 5))
        return;
    SetElement(data, 0, static_cast<int>(entry->RosterIndex));
    SetElement(data, 1, VrnScriptVM::CreateRefString(entry->Name, static_cast<uint32_t>(strnlen(entry->Name, sizeof entry->Name))));
    SetElement(data, 2, VrnScriptVM::CreateRefString(entry->FriendKey, static_cast<uint32_t>(strnlen(entry->FriendKey, sizeof entry->FriendKey))));
    SetElement(data, 3, static_cast<int>(entry->Status));
    SetElement(data, 4, static_cast<int>(entry->Nationality));
    args->result = data;
}

void Network_Wii_FriendInvite(ScriptVM*, Args* args)
{
    args->result = wfcFriendSendMessage(kWfcGameMsgInvite, 0, 0, 0, Arg<int32_t>(args, 0)) ? 1 : 0;
}

// Options a friend's status offers to join, checked before any is used:
// another console wrote them.
// A race of no laps would end at its first line crossing.
bool JoinableOptions(const NetMatchOptions& options)
{
    return options.GetMatchDifficulty() <= NetMatchOptions::MATCH_DIFFICULTY_HARD && options.GetStage() < 10 &&
           options.GetTotalPlayers() >= 1 && options.GetTotalPlayers() <= NetMatchSetup::kMaxPlayers &&
           options.GetTotalUsers() <= NetMatch::kMaxPeers && options.GetLaps() >= 1 &&
           options.GetRoundState() <= NetMatchOptions::ROUND_STATE_PLAY &&
           options.GetNationality() < Net::NATIONALITY_MAX;
}

void Network_Wii_FriendJoin(ScriptVM*, Args* args)
{
    args->result = 0;
    const int32_t slot = Arg<int32_t>(args, 0);
    NetMatch* match = Match();
    if (match == nullptr || slot < 0 || slot >= kWfcFriends || !wfcFriendIsOnline(slot))
        return;
    wfcFri status{};
    wfcFriendGetOnlineStat(&status, slot);
    NetMatchOptions options;
    if (status.StatusDat != DWC_STATUS_MATCH_SC_SV || status.GameStat != kWfcGameStatHosting ||
        !NetReadOptionsGameData(status.GameData, sizeof status.GameData, options) || !JoinableOptions(options))
        return;
    match->Join(slot, options, g_Locals, nullptr, 0);
    args->result = 1;
}

// The next friend message as (kind, sender, a, b, c); 0 when none waits.
void Network_Wii_FriendGetMessage(ScriptVM*, Args* args)
{
    int32_t sender = 0, kind = 0, a = 0, b = 0, c = 0;
    VrnScriptVM::VMValue message;
    // The network events take the messages off the queue every frame and
    // keep those that are not invites for the front end.
    NetEvents* events = g_NetManager.GetEvents();
    const bool taken = events != nullptr ? events->TakeFriendMessage(sender, kind, a, b, c)
                                         : wfcFriendRecvMessage(&sender, &kind, &a, &b, &c);
    if (!taken || !VrnScriptVMArrayTypeHandler::CreateArray(&message, 5)) {
        args->result = 0;
        return;
    }
    const int32_t fields[] = {kind, sender, a, b, c};
    for (uint32_t i = 0; i < 5; ++i)
        SetElement(message, i, static_cast<int>(fields[i]));
    args->result = message;
}

// A game message (kind and three integers) to friend slot `slot`, or to
// every friend with -1; 1 when it was queued.
void Network_Wii_FriendSendMessage(ScriptVM*, Args* args)
{
    args->result = wfcFriendSendMessage(Arg<int32_t>(args, 0), Arg<int32_t>(args, 1), Arg<int32_t>(args, 2),
                                        Arg<int32_t>(args, 3), Arg<int32_t>(args, 4))
                       ? 1
                       : 0;
}

// Latent: waits while the online layer runs the synchronisation.
void Network_Wii_SyncFriendList(ScriptVM* vm, Args* args)
{
    if (args->firstTime)
        wfcFriendSync();
    if (wfcIsBusy(nullptr))
        CallAgainNextTick(vm);
}

// Latent: 1 when the name passed (or there is no service to ask), 0 when
// the layer reports an error.
void Network_Wii_CheckNameProfanity(ScriptVM* vm, Args* args)
{
    if (!wfcIsOnline()) {
        args->result = 1;
        return;
    }
    if (args->firstTime)
        wfcCheckUserNameProfanity();
    int32_t error = 0;
    const bool busy = wfcIsBusy(&error);
    if (error != 0)
        args->result = 0;
    else if (busy)
        CallAgainNextTick(vm);
    else
        args->result = 1;
}

constexpr NativeBinding kFriendNatives[] = {
    {"Network_Wii_GetOwnFriendKey", Network_Wii_GetOwnFriendKey},
    {"Network_Wii_FriendIsValidKey", Network_Wii_FriendIsValidKey},
    {"Network_Wii_FriendAdd", Network_Wii_FriendAdd},
    {"Network_Wii_FriendDelete", Network_Wii_FriendDelete},
    {"Network_Wii_FriendListRead", Network_Wii_FriendListRead},
    {"Network_Wii_FriendListGetCount", Network_Wii_FriendListGetCount},
    {"Network_Wii_FriendListGetData", Network_Wii_FriendListGetData},
    {"Network_Wii_FriendInvite", Network_Wii_FriendInvite},
    {"Network_Wii_FriendJoin", Network_Wii_FriendJoin},
    {"Network_Wii_FriendGetMessage", Network_Wii_FriendGetMessage},
    {"Network_Wii_SyncFriendList", Network_Wii_SyncFriendList},
    {"Network_Wii_CheckNameProfanity", Network_Wii_CheckNameProfanity},
    {"Network_Wii_FriendSendMessage", Network_Wii_FriendSendMessage},
};

} // namespace

void InstallFriendNatives() { InstallNativeFunctions(kFriendNatives); }

} // namespace VM::network
