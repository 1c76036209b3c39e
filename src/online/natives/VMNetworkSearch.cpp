// The Network group's match search, the order of what it found, and joining
// a found match.

#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "online/NetEvents.h"
#include "online/NetManager.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchInviteJoin.h"
#include "online/match/NetMatchSearch.h"
#include "online/match/NetQuickMatch.h"
#include "online/natives/VMNetworkGroup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace VM::network {

namespace {

// Set while the console joins a match through an invite: only the integer
// 1 counts.
bool JoiningThroughInvite()
{
    const VrnScriptVM::VMValue& value = g_GameSettings.Get(Hash("Net_JoiningGameInvite"));
    return (value.m_type == SCVT_INT || value.m_type == SCVT_UINT) && value.m_data.valu == 1;
}

// The checks every search begins with: a search in error is only reset (the
// next call may search), offline users or a search under way change
// nothing. The search to start, or null.
NetMatchSearch* SearchToStart()
{
    NetMatchSearch* search = Search();
    if (search == nullptr)
        return nullptr;
    if (search->IsError()) {
        search->Reset();
        return nullptr;
    }
    return NetLocals::AreOffline() || search->IsBusy() ? nullptr : search;
}

// Filters for a free place for every local user as a player.
void FilterForLocals(bool matchMode, bool friends)
{
    g_searchFilters.SetMinSlotsFree(static_cast<int32_t>(g_Locals.GetNumLocals()));
    g_searchFilters.SetSlotType(NetMatchFilters::SLOT_USER_PLAYER);
    g_searchFilters.SetMatchMode(matchMode);
    g_searchFilters.SetFriends(friends);
}

void StartSearch(NetMatchSearch& search)
{
    search.Reset();
    search.Search(g_searchFilters, g_searchOptions, g_Locals, Blocked());
}

void Network_SearchQuickMatch(ScriptVM*, Args* args)
{
    args->result = 0u;
    NetMatchSearch* search = SearchToStart();
    if (search == nullptr)
        return;
    g_searchFilters = NetMatchFilters{};
    g_searchFilters.SetMinSlotsFree(1);
    g_searchOptions.Reset();
    FilterForLocals(true, false);
    g_searchOptions.SetRoundState(NetMatchOptions::ROUND_STATE_LOBBY);
    g_searchOptions.SetRanked(Arg<int32_t>(args, 0) == 0);
    g_searchOptions.SetMatchMode(NetMatchOptions::MATCH_MODE_SINGLE_RACE);
    StartSearch(*search);
    args->result = 1u;
}

// Element 0 the ranked selector, 1 the mode (4: any), 2 friends only (1).
void Network_SearchJoinMatch(ScriptVM*, Args* args)
{
    args->result = 0u;
    NetMatchSearch* search = SearchToStart();
    if (search == nullptr)
        return;
    if (JoiningThroughInvite()) {
        const NetEvents* events = g_NetManager.GetEvents();
        search->Reset();
        search->Search(events != nullptr ? events->GetResetMatchInviteId() : 0, g_Locals);
        args->result = 1u;
        return;
    }
    int32_t request[3] = {};
    if (!ArrayArg(args, 0, request, 3))
        return;
    FilterForLocals(request[1] != 4, request[2] == 1);
    g_searchOptions.SetRoundState(NetMatchOptions::ROUND_STATE_LOBBY);
    g_searchOptions.SetRanked(request[0] == 0);
    // Two bits hold the mode: "any" (4) stores 0.
    g_searchOptions.SetMatchMode(static_cast<NetMatchOptions::MatchMode>(request[1] & 3));
    StartSearch(*search);
    args->result = 1u;
}

void Network_IsSearching(ScriptVM*, Args* args)
{
    const NetMatchSearch* search = Search();
    args->result = search != nullptr && search->IsBusy() ? 1 : 0;
}

// The search's results once it has finished without error; null otherwise.
const NetMatchSearch* FinishedSearch()
{
    const NetMatchSearch* search = Search();
    return search != nullptr && !search->IsError() && !search->IsBusy() ? search : nullptr;
}

// Found match `index` of a finished search; null past the found count.
const NetMatchFound* FoundMatch(const Args* args)
{
    const NetMatchSearch* search = FinishedSearch();
    const uint32_t index = Arg<uint32_t>(args, 0);
    return search != nullptr && index < search->GetFoundNum() ? search->GetMatchFound(index) : nullptr;
}

void Network_GetNumMatchesFound(ScriptVM*, Args* args)
{
    const NetMatchSearch* search = FinishedSearch();
    args->result = search != nullptr ? static_cast<int>(search->GetFoundNum()) : 0;
}

void Network_SearchGetMatchInfo(ScriptVM*, Args* args)
{
    const NetMatchFound* found = FoundMatch(args);
    VrnScriptVM::VMValue info;
    if (found == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&info, 6))
        return;
    SetElement(info, 0, static_cast<int>(found->options.GetNationality()));
    SetElement(info, 1, VrnScriptVM::CreateRefString(found->options.GetLobbyName()));
    SetElement(info, 2, static_cast<int>(found->uUserNum));
    SetElement(info, 3, static_cast<int>(found->options.GetTotalPlayers()));
    SetElement(info, 4, static_cast<int>(found->options.GetRoundState()));
    SetElement(info, 5, static_cast<int>(found->uLatency));
    args->result = info;
}

void Network_SortMatches(ScriptVM*, Args*)
{
    NetMatchSearch* search = Search();
    if (search != nullptr && !search->IsBusy())
        search->GroupSort(NetMatchFoundGroupFunctor_Latency{}, NetMatchFoundSortFunctor_VexaMiles{});
}

void Network_JoinMatch(ScriptVM*, Args* args)
{
    args->result = 0u;
    const NetMatchFound* found = FoundMatch(args);
    NetMatch* match = Match();
    if (found == nullptr || match == nullptr)
        return;
    match->Join(found->id, found->options, g_Locals, nullptr, JoiningThroughInvite() ? uint32_t{NetMatch::kFlagPrivate} : 0u);
    args->result = 1u;
}

// The driver the scripts last started to enter a match.
enum class EntryDriver { None, QuickMatch, InviteJoin };
EntryDriver s_entryDriver = EntryDriver::None;

// A match the scripts may enter now: one in error is left first; null
// while one is under way or the local users are offline.
NetMatch* MatchToEnter()
{
    NetMatch* match = Match();
    if (match == nullptr || match->IsBusy() || match->IsRunning() || NetLocals::AreOffline())
        return nullptr;
    if (match->IsError())
        match->Reset(false);
    return match;
}

// A quick match among friends through its driver: the first race a friend
// hosts is joined, else one is hosted with the options of argument 0 (the
// hosting natives' array); 1 when it started.
void Network_StartQuickMatch(ScriptVM*, Args* args)
{
    args->result = 0;
    if (MatchToEnter() == nullptr || !OfferOptionsArg(args, 0))
        return;
    NetMatchFilters filters;
    filters.SetMinSlotsFree(static_cast<int32_t>(g_Locals.GetNumLocals()));
    filters.SetSlotType(NetMatchFilters::SLOT_USER_PLAYER);
    filters.SetFriends(true);
    NetQuickMatch* quick = g_NetManager.CreateQuickMatch();
    if (quick == nullptr || !quick->Start(filters, g_MatchOptions, g_Locals))
        return;
    s_entryDriver = EntryDriver::QuickMatch;
    args->result = 1;
}

// The race of the invitation waiting joined through its driver; 1 when it
// started.
void Network_StartInviteJoin(ScriptVM*, Args* args)
{
    args->result = 0;
    const NetEvents* events = g_NetManager.GetEvents();
    if (events == nullptr || !events->IsResetEvent() || MatchToEnter() == nullptr)
        return;
    NetMatchInviteJoin* invite = g_NetManager.CreateInviteJoin();
    if (invite == nullptr || !invite->Start(events->GetResetMatchInviteId(), g_Locals))
        return;
    s_entryDriver = EntryDriver::InviteJoin;
    args->result = 1;
}

// How the driver last started is doing: 0 while it works, 1 once its match
// runs, -1 when it failed, -2 when the invited race was not found.
void Network_GetMatchEntryState(ScriptVM*, Args* args)
{
    args->result = -1;
    if (s_entryDriver == EntryDriver::QuickMatch) {
        const NetQuickMatch* quick = g_NetManager.GetQuickMatch();
        if (quick != nullptr && quick->GetState() != NetQuickMatch::STATE_ERROR)
            args->result = quick->GetState() == NetQuickMatch::STATE_DONE ? 1 : 0;
    } else if (s_entryDriver == EntryDriver::InviteJoin) {
        const NetMatchInviteJoin* invite = g_NetManager.GetInviteJoin();
        if (invite != nullptr && invite->GetState() == NetMatchInviteJoin::STATE_ERROR)
            args->result = invite->GetError() == NetMatchInviteJoin::ERROR_MATCH_NOT_FOUND ? -2 : -1;
        else if (invite != nullptr)
            args->result = invite->GetState() == NetMatchInviteJoin::STATE_DONE ? 1 : 0;
    }
}

void Network_IsJoinedMatch(ScriptVM*, Args* args)
{
    const NetMatch* match = Match();
    if (match == nullptr || match->IsError())
        args->result = -1;
    else
        args->result = match->IsInitialised() && !match->IsBusy() ? 1 : 0;
}

constexpr NativeBinding kSearchNatives[] = {
    {"Network_SearchQuickMatch", Network_SearchQuickMatch},
    {"Network_SearchJoinMatch", Network_SearchJoinMatch},
    {"Network_IsSearching", Network_IsSearching},
    {"Network_GetNumMatchesFound", Network_GetNumMatchesFound},
    {"Network_SearchGetMatchInfo", Network_SearchGetMatchInfo},
    {"Network_SortMatches", Network_SortMatches},
    {"Network_JoinMatch", Network_JoinMatch},
    {"Network_IsJoinedMatch", Network_IsJoinedMatch},
    {"Network_StartQuickMatch", Network_StartQuickMatch},
    {"Network_StartInviteJoin", Network_StartInviteJoin},
    {"Network_GetMatchEntryState", Network_GetMatchEntryState},
};

} // namespace

void InstallSearchNatives() { InstallNativeFunctions(kSearchNatives); }

} // namespace VM::network
