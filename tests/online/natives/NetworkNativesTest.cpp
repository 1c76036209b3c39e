// The Network natives over the console's network manager, signed in to the
// service on a thread: error names, the search's order, hosting, the
// round's lifecycle and the match options.
#include <gtest/gtest.h>

#include <vector>

#include "../../scripthost/NativeCall.h"
#include "../wfc/SignedIn.h"
#include "foundation/VornHash.h"
#include "online/NetEvents.h"
#include "online/NetManager.h"
#include "online/boards/BKTBoards.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchSearch.h"
#include "online/match/NetNationality.h"
#include "online/natives/VMBoards.h"
#include "online/natives/VMNetwork.h"
#include "online/natives/VMNetworkGroup.h"
#include "online/wfc/WfcContext.h"
#include "online/wfc/WfcFriend.h"
#include "platform/dwc/DWC.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

VM::NativeFunction Native(const char* name)
{
    const NativeFunctionRow* row = FindNativeFunctionRow(name);
    EXPECT_NE(row, nullptr) << name;
    return row != nullptr ? g_native_function_groups[row->group].p_functions[row->position] : nullptr;
}

VMValue Call(const char* name, std::vector<VMValue> arguments = {})
{
    NativeCall call(Native(name));
    for (const VMValue& a : arguments)
        call.Value(a);
    return call.Run();
}

VMValue Int(int32_t v)
{
    VMValue value;
    value = static_cast<int>(v);
    return value;
}

VMValue Uint(uint32_t v)
{
    VMValue value;
    value = static_cast<unsigned>(v);
    return value;
}

VMValue Array(std::vector<int32_t> elements)
{
    VMValue array;
    VrnScriptVMArrayTypeHandler::CreateArray(&array, static_cast<int>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i)
        VM::SetElement(array, static_cast<uint32_t>(i), static_cast<int>(elements[i]));
    return array;
}

int32_t Element(const VMValue& array, int i) { return VrnScriptVMArrayTypeHandler::Get(array, i)->get<int32_t>(); }

class NetworkNatives : public SignedIn {
protected:
    NetworkNatives()
    {
        InstallNetworkNatives();
        InstallBoardsNatives();
        g_NetManager.Init();
        g_NetManager.CreateMatchSearch();
    }
    ~NetworkNatives() override
    {
        g_NetManager.GetMatch()->Reset(false);
        g_NetManager.Release(); // stops the layer...
        wfcInit();              // ...which the fixture's own clean-up stops again
    }

    static uint32_t CheckLastError(const char* context)
    {
        return Call("Network_CheckLastError", {Uint(Hash(context))}).get<uint32_t>();
    }

    // Signs in, registers pad 0 and hosts with `options`; frames until the
    // match runs.
    void HostRunning(std::vector<int32_t> options)
    {
        ASSERT_EQ(SignInNow(*g_NetManager.GetSignIn()), 0);
        Call("Network_SetupLocalUsers");
        ASSERT_EQ(Call("Network_CreateMatchHost", {Array(std::move(options))}).get<int32_t>(), 1);
        for (int frame = 0; frame < 50 && !g_NetManager.GetMatch()->IsRunning(); ++frame)
            g_NetManager.Update();
        ASSERT_TRUE(g_NetManager.GetMatch()->IsRunning());
    }
};

TEST_F(NetworkNatives, TheServiceErrorComesFirstAndCodesWithoutANameReadAsOk)
{
    for (const char* context : {"FRONTEND", "NETWORK_LOBBY", "NETWORK_GAME", "TIMETRIAL_GAME", "ELSEWHERE"})
        EXPECT_EQ(CheckLastError(context), Hash("NETWORK_ERROR_OK")) << context;

    struct Case {
        int32_t error;
        const char* name;
    };
    const Case cases[] = {
        {1001, "NETWORK_ERROR_JOINING_MATCH_FULL"}, // even in the front end
        {1000, "NETWORK_ERROR_LOBBY"},
        {25, "WFC_DWC_ERROR_CODE_25"},
        {-20100, "WFC_DWC_ERROR_CODE_6"},
        {-80432, "WFC_DWC_ERROR_CODE_9"},
        {-24000, "WFC_DWC_ERROR_CODE_10a"}, // a server-side error's second message
        {-1, "NETWORK_ERROR_OK"},           // the service has no message for it
        {7, "NETWORK_ERROR_OK"},
    };
    for (const Case& c : cases) {
        wfcContext->Error = c.error;
        EXPECT_EQ(CheckLastError("FRONTEND"), Hash(c.name)) << c.error;
        // The error stays until the scripts clear it.
        EXPECT_EQ(Call("Network_GetLastWfcErrorCode").get<int32_t>(), c.error);
        Call("Network_ClearLastWfcErrorCode");
        EXPECT_EQ(Call("Network_GetLastWfcErrorCode").get<int32_t>(), 0);
    }
}

TEST_F(NetworkNatives, EventsAndNotificationsAnswerTheirDefaultsWhenThereAreNone)
{
    EXPECT_EQ(Call("Network_IsResetEvent").get<int32_t>(), 0);
    EXPECT_EQ(Call("Network_GetResetPadIndex").get<int32_t>(), -1);
    g_NetManager.GetEvents()->SetResetMatchInvite(2, 5);
    EXPECT_EQ(Call("Network_IsResetEvent").get<int32_t>(), 1);
    EXPECT_EQ(Call("Network_GetResetPadIndex").get<int32_t>(), 2);
    Call("Network_ClearResetEvent");
    EXPECT_EQ(Call("Network_IsResetEvent").get<int32_t>(), 0);

    // No notification yet: id 0 is not one, though empty records hold 0.
    const VMValue none = Call("Network_GetNotificationInfoFromID", {Int(0)});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Element(none, i), -1) << i;
    g_NetManager.GetMatch()->GetNotifications().AddNotification(kNotify_HostChanged, "Ann");
    const VMValue info = Call("Network_GetNotificationInfoFromID", {Int(0)});
    EXPECT_EQ(Element(info, 0), 0);
    EXPECT_EQ(Element(info, 1), static_cast<int32_t>(kNotify_HostChanged));
    EXPECT_STREQ(VrnScriptVMArrayTypeHandler::Get(info, 2)->AsString(), "Ann");
    EXPECT_EQ(Call("Network_GetLatestNotificationID").get<int32_t>(), 0);
}

TEST_F(NetworkNatives, FoundMatchesOrderByLatencyBandThenByTheHostsMiles)
{
    NetMatchSearch& search = *g_NetManager.GetMatchSearch();
    search.InitCommon(NetMatchFilters{}, NetMatchOptions{}, NetLocals{}, nullptr);
    const uint16_t latencies[] = {40, 320, 60, 45};
    const uint32_t miles[] = {900, 10, 5, 100};
    for (int i = 0; i < 4; ++i) {
        NetMatchFound found;
        found.id = i + 1;
        found.uLatency = latencies[i];
        found.options.SetVexaMiles(miles[i]);
        search.AddMatchFound(found);
    }
    Call("Network_SortMatches");
    ASSERT_EQ(Call("Network_GetNumMatchesFound").get<int32_t>(), 4);
    std::vector<int32_t> order;
    for (int i = 0; i < 4; ++i)
        order.push_back(Element(Call("Network_SearchGetMatchInfo", {Int(i)}), 5));
    EXPECT_EQ(order, (std::vector<int32_t>{45, 40, 60, 320}));
    // Past the found count the result is left as it was.
    EXPECT_EQ(Call("Network_SearchGetMatchInfo", {Int(4)}).m_type, SCVT_NULL);
    EXPECT_EQ(Call("Network_JoinMatch", {Int(4)}).get<uint32_t>(), 0u);
}

TEST_F(NetworkNatives, SearchesSetTheFiltersTheyAskFor)
{
    ASSERT_EQ(SignInNow(*g_NetManager.GetSignIn()), 0);
    Call("Network_SetupLocalUsers");

    EXPECT_EQ(Call("Network_SearchQuickMatch", {Int(5)}).get<uint32_t>(), 1u);
    EXPECT_TRUE(VM::network::g_searchFilters.GetMatchMode());
    EXPECT_FALSE(VM::network::g_searchOptions.IsRanked());
    EXPECT_EQ(VM::network::g_searchFilters.GetMinSlotsFree(), 1);
    EXPECT_EQ(VM::network::g_searchFilters.GetSlotType(), NetMatchFilters::SLOT_USER_PLAYER);
    EXPECT_EQ(Call("Network_IsSearching").get<int32_t>(), 1);
    // A search under way refuses another and keeps its results' order.
    EXPECT_EQ(Call("Network_SearchJoinMatch", {Array({0, 4, 2})}).get<uint32_t>(), 0u);
    g_NetManager.GetMatchSearch()->Reset();

    struct Case {
        std::vector<int32_t> request;
        bool matchMode, friends, ranked;
    };
    for (const Case& c : {Case{{0, 4, 2}, false, false, true}, Case{{1, 2, 1}, true, true, false},
                          Case{{0, 3, 0}, true, false, true}}) {
        g_NetManager.GetMatchSearch()->Reset();
        EXPECT_EQ(Call("Network_SearchJoinMatch", {Array(c.request)}).get<uint32_t>(), 1u);
        EXPECT_EQ(VM::network::g_searchFilters.GetMatchMode(), c.matchMode) << c.request[1];
        EXPECT_EQ(VM::network::g_searchFilters.GetFriends(), c.friends) << c.request[2];
        EXPECT_EQ(VM::network::g_searchOptions.IsRanked(), c.ranked);
        EXPECT_EQ(VM::network::g_searchOptions.GetMatchMode(), static_cast<uint32_t>(c.request[1] & 3));
    }
}

TEST_F(NetworkNatives, TracksTravelAsStageAndDifficulty)
{
    TrackSetup* track = SetupManager::RegisterTrackSetup("netnatives_track", "netnatives_track");
    ASSERT_NE(track, nullptr);
    track->SetTrackName("netnatives_track");
    track->m_uNetworkId = 37;
    const VMValue id = Call("Network_GetNetworkIDFromTrackHash", {Uint(Hash("netnatives_track"))});
    EXPECT_EQ(Element(id, 0), 7);
    EXPECT_EQ(Element(id, 1), 3);
    EXPECT_EQ(Call("Network_GetTrackHashFromNetworkID", {Int(7), Int(3)}).get<uint32_t>(), Hash("netnatives_track"));
    EXPECT_EQ(Call("Network_GetTrackHashFromNetworkID", {Int(8), Int(3)}).get<uint32_t>(), 0u);
    const VMValue unknown = Call("Network_GetNetworkIDFromTrackHash", {Uint(Hash("no such track"))});
    EXPECT_EQ(Element(unknown, 0), 0);
    EXPECT_EQ(Element(unknown, 1), 0);
}

TEST_F(NetworkNatives, AHostFillsItsSetupChangesItsOptionsAndRunsARound)
{
    HostRunning({6, 2, 0, 3, 1, 1, 0});
    NetMatch& match = *g_NetManager.GetMatch();
    EXPECT_EQ(Call("Network_IsHost").get<int32_t>(), 1);
    EXPECT_EQ(Call("Network_IsMatchCreated").get<int32_t>(), 1);
    // Hosting again while one runs is refused.
    EXPECT_EQ(Call("Network_CreateMatchHost", {Array({6, 2, 0, 3, 1, 1, 0})}).get<int32_t>(), -1);

    const VMValue options = Call("Network_GetMatchOptions");
    EXPECT_EQ((std::vector<int32_t>{Element(options, 0), Element(options, 1), Element(options, 3),
                                    Element(options, 4), Element(options, 5), Element(options, 6)}),
              (std::vector<int32_t>{6, 2, 3, 1, 1, 0}));
    Call("Network_SetMatchOptions", {Array({5, 1, 0, 4, 0, 0, 1})});
    EXPECT_EQ(match.GetOptions().GetTotalPlayers(), 5u);
    EXPECT_EQ(match.GetOptions().GetLaps(), 4u);
    EXPECT_TRUE(match.GetOptions().GetCatchupEnabled());
    // A short array changes nothing.
    Call("Network_SetMatchOptions", {Array({2, 0, 0})});
    EXPECT_EQ(match.GetOptions().GetTotalPlayers(), 5u);

    // Modes wrap; the ranked flag is the match's own.
    for (int i = 0; i < 3; ++i)
        Call("Network_IncrementMatchMode");
    EXPECT_EQ(match.GetOptions().GetMatchMode(), NetMatchOptions::MATCH_MODE_TIME_TRIAL);
    Call("Network_IncrementMatchMode");
    EXPECT_EQ(match.GetOptions().GetMatchMode(), NetMatchOptions::MATCH_MODE_SINGLE_RACE);
    Call("Network_DecrementMatchMode");
    EXPECT_EQ(match.GetOptions().GetMatchMode(), NetMatchOptions::MATCH_MODE_TIME_TRIAL);
    Call("Network_ToggleMatchType");
    EXPECT_FALSE(match.GetOptions().IsRanked());

    // One local player: slot 0 is this console's, the rest computer players
    // (no id); no character is chosen yet.
    EXPECT_EQ(Call("Network_SetupHost").get<int32_t>(), 1);
    EXPECT_EQ(match.GetSetup().GetPlayerId(0), match.GetMyPeer()->GetPlayer(0).GetId());
    EXPECT_TRUE(match.GetSetup().GetPlayerId(0).IsInitialised());
    for (uint32_t slot = 1; slot < NetMatchSetup::kMaxPlayers; ++slot)
        EXPECT_FALSE(match.GetSetup().GetPlayerId(slot).IsInitialised()) << slot;

    // Alone, there is nobody to hand the match to.
    Call("Network_StartMigration", {Uint(Hash("Manual"))});
    EXPECT_EQ(Call("Network_IsMigration").get<int32_t>(), 0);

    EXPECT_EQ(Call("Network_IsMatchStarted").get<int32_t>(), 0);
    EXPECT_EQ(Call("Network_StartMatchHost").get<int32_t>(), 1);
    EXPECT_EQ(Call("Network_IsMatchStarted").get<int32_t>(), 1);
    EXPECT_EQ(Call("Network_IsMatchEnded").get<int32_t>(), 0);
    const uint32_t seed = match.GetOptions().GetRandomSeed();
    EXPECT_EQ(Call("Network_EndMatch").get<int32_t>(), 1);
    EXPECT_NE(match.GetOptions().GetRandomSeed(), seed);

    // A failed match is reset by the next host call, which reports 0.
    match.TriggerError();
    EXPECT_EQ(Call("Network_IsJoinedMatch").get<int32_t>(), -1);
    EXPECT_EQ(Call("Network_StartMatchHost").get<int32_t>(), -1);
    EXPECT_EQ(Call("Network_CreateMatchHost", {Array({6, 2, 0, 3, 1, 1, 0})}).get<int32_t>(), 0);
    EXPECT_FALSE(match.IsError());
}

// In the game, the host hears that the players have gone once fewer than
// two people race on, and only while its race is under way.
TEST_F(NetworkNatives, InTheGameAHostRacingAloneHearsThePlayersLeft)
{
    HostRunning({6, 2, 0, 3, 1, 1, 0});
    ASSERT_EQ(Call("Network_SetupHost").get<int32_t>(), 1); // this console's one person
    RaceHandler::Construct();
    RaceHandler::SetGameType(kGameType_NetworkRace, 0);
    EXPECT_EQ(CheckLastError("NETWORK_GAME"), Hash("NETWORK_ERROR_OK")) << "no race under way";
    RaceHandler::SetTo(STATE_Racing);
    ASSERT_EQ(RaceHandler::GetCurrentState(), STATE_Racing);
    EXPECT_EQ(CheckLastError("NETWORK_GAME"), Hash("NETWORK_ERROR_PLAYERS_LEFT"));
    EXPECT_EQ(CheckLastError("NETWORK_LOBBY"), Hash("NETWORK_ERROR_OK")) << "the lobby does not count racers";
    // A failed match reports its own failure first.
    g_NetManager.GetMatch()->TriggerError();
    EXPECT_EQ(CheckLastError("NETWORK_GAME"), Hash("NETWORK_ERROR_GAME"));
    RaceHandler::Destroy();
    RaceHandler::Cleanup(false);
}

TEST_F(NetworkNatives, WithoutARunningMatchThePeerNativesGiveTheirDefaults)
{
    EXPECT_EQ(Call("Network_IsMyPeerDying").get<int32_t>(), 1); // the match does not run
    EXPECT_EQ(Call("Network_GetNumPeers").get<int32_t>(), 0);
    EXPECT_EQ(Call("Network_GetNumPlayersOnPeer", {Int(-1)}).get<int32_t>(), 0);
    EXPECT_EQ(Call("Network_ToggleReadyState", {Int(0), Int(1)}).get<int32_t>(), 0);
    EXPECT_EQ(Call("Network_GetLobbyPlayerInfo", {Int(0)}).m_type, SCVT_NULL);
    // Offline, the name check passes at once; an empty friend list reads
    // nothing.
    EXPECT_EQ(Call("Network_Wii_CheckNameProfanity").get<int32_t>(), 1);
    EXPECT_EQ(Call("Network_Wii_FriendListRead").get<int32_t>(), 0);
    EXPECT_EQ(Call("Network_Wii_FriendListGetCount").get<int32_t>(), 0);
    EXPECT_EQ(Call("Network_Wii_FriendListGetData", {Int(0)}).m_type, SCVT_NULL);
    EXPECT_EQ(Call("Network_Wii_FriendGetMessage").get<int32_t>(), 0);
}

TEST_F(NetworkNatives, APeerReadsItsOwnAndOthersPlayersAndTheReadyFlagsFollowTheArguments)
{
    HostRunning({6, 2, 0, 3, 1, 1, 0});
    NetMatch& match = *g_NetManager.GetMatch();
    EXPECT_EQ(Call("Network_IsMyPeerDying").get<int32_t>(), 0);
    // Peer -1 and peers past the count read as my own.
    EXPECT_EQ(Call("Network_GetNumPlayersOnPeer", {Int(-1)}).get<int32_t>(), 1);
    EXPECT_EQ(Call("Network_GetNumPlayersOnPeer", {Int(5)}).get<int32_t>(), 1);

    struct Case {
        std::vector<VMValue> arguments;
        bool ready;
    };
    const Case cases[] = {
        {{Int(0), Int(1)}, true}, {{Int(0), Int(0)}, false}, {{Int(0)}, true}, {{Int(0)}, false},
        {{Int(0), Int(1), Int(1)}, false}, // more than two clears it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("Network_ToggleReadyState", c.arguments).get<int32_t>(), 0);
        EXPECT_EQ(Call("Network_IsLocalPeerReady").get<int32_t>(), c.ready ? 1 : 0) << c.arguments.size();
    }

    // Another console's peer, still joining: not made ready. Its id comes
    // after mine, as the host gives joiners theirs.
    NetMatchPeer& joining = *match.AddPeer();
    joining.SetId(NetId::GetPeerNetId());
    joining.SetStatus(PEER_JOINING);
    match.SortPeerList();
    EXPECT_EQ(Call("Network_SetReadyStateAllPlayers", {Int(1)}).get<int32_t>(), 0);
    EXPECT_FALSE(joining.IsLobbyReady());
    EXPECT_EQ(Call("Network_IsLocalPeerReady").get<int32_t>(), 1);

    // The roster: my player in slot 0; another console's slot shows the
    // default avatar, mine my selection.
    Call("Network_SetupHost");
    Call("Network_Wii_SetMiiSelection", {Int(3), Int(1)});
    const VMValue mine = Call("Network_Wii_GetMiiInfo", {Int(0)});
    EXPECT_EQ(Element(mine, 0), 1);
    EXPECT_EQ(Element(mine, 1), 3);
    const VMValue other = Call("Network_Wii_GetMiiInfo", {Int(1)});
    EXPECT_EQ(Element(other, 0), 2);
    EXPECT_EQ(Element(other, 1), 0);
    const VMValue racers = Call("Network_GetMyPeersRacers");
    EXPECT_EQ(Element(racers, 0), 0);
    EXPECT_EQ(VrnScriptVMArrayTypeHandler::Get(racers, 1)->m_type, SCVT_NULL);
}

TEST_F(NetworkNatives, AFriendsMatchIsJoinedOnlyFromSoundOptions)
{
    AddFriend(4, 4004, "Host");
    NetMatchOptions options;
    options.SetTotalUsers(4);
    options.SetTotalPlayers(4);
    options.SetLaps(3);
    // In a server but not hosting one: nothing to join.
    Publish(4, DWC_STATUS_MATCH_SC_SV, 0, options, 1);
    EXPECT_EQ(Call("Network_Wii_FriendJoin", {Int(4)}).get<int32_t>(), 0);
    EXPECT_FALSE(g_NetManager.GetMatch()->IsInitialised());

    // Hostile options: a difficulty past hard, more players than a race has,
    // a race of no laps, a round state and a nationality past the last.
    NetMatchOptions hard = options;
    hard.SetMatchDifficulty(static_cast<NetMatchOptions::MatchDifficulty>(3));
    NetMatchOptions crowded = options;
    crowded.SetTotalPlayers(15);
    NetMatchOptions lapless = options;
    lapless.SetLaps(0);
    NetMatchOptions unknownRound = options;
    unknownRound.SetRoundState(static_cast<NetMatchOptions::RoundStateType>(NetMatchOptions::ROUND_STATE_PLAY + 1));
    NetMatchOptions stateless = options;
    stateless.SetNationality(Net::NATIONALITY_MAX);
    uint64_t unique = 2;
    for (const NetMatchOptions& hostile : {hard, crowded, lapless, unknownRound, stateless}) {
        Publish(4, DWC_STATUS_MATCH_SC_SV, kWfcGameStatHosting, hostile, unique++);
        EXPECT_EQ(Call("Network_Wii_FriendJoin", {Int(4)}).get<int32_t>(), 0);
        EXPECT_FALSE(g_NetManager.GetMatch()->IsInitialised());
    }

    Publish(4, DWC_STATUS_MATCH_SC_SV, kWfcGameStatHosting, options, unique);
    EXPECT_EQ(Call("Network_Wii_FriendJoin", {Int(4)}).get<int32_t>(), 1);
    EXPECT_TRUE(g_NetManager.GetMatch()->IsInitialised());
}

// The leaderboards natives over the run's one boards object.
TEST_F(NetworkNatives, BoardsAnswerFromTheirObjectAndUploadsWaitAtLeastOneTick)
{
    BKTBoards boards;
    Call("Boards_Init");
    struct Case {
        int32_t selector;
        int32_t boards;
    };
    for (const Case& c : {Case{0, 28}, Case{1, 1}, Case{5, 1}})
        EXPECT_EQ(Call("Boards_GetNumBoards", {Int(c.selector)}).get<int32_t>(), c.boards) << c.selector;

    // No recording loaded: no clip, size 0.
    EXPECT_EQ(Call("Boards_GetGhostGameClipExists").get<int32_t>(), 0);
    EXPECT_EQ(Call("Boards_GetGhostGameClipSize").get<uint32_t>(), 0u);

    // A missing entry reads as rank 0, score 0 and no name.
    const VMValue info = Array({7, 7, 7, 7, 7, 7});
    Call("Boards_GetInfo", {Int(0), Int(29), info});
    EXPECT_EQ(Element(info, 0), 0);
    EXPECT_STREQ(VrnScriptVMArrayTypeHandler::Get(info, 1)->AsString(), "");
    EXPECT_EQ(Element(info, 2), 0);

    // An upload yields on its first call even when it is done at once, then
    // reports the progress call's answer.
    ScriptVM vm;
    NativeCall upload(Native("Boards_UploadScore"));
    upload.Int(0).Int(3).Value(Array({0, 0, static_cast<int32_t>(Hash("marla")), 5000}));
    upload.Run(&vm);
    EXPECT_EQ(vm.m_yielded, VrnScriptVM::YT_FUNCTION);
    vm.m_yielded = VrnScriptVM::YT_FINISHED;
    const VMValue done = upload.Again().Run(&vm);
    EXPECT_NE(vm.m_yielded, VrnScriptVM::YT_FUNCTION);
    EXPECT_EQ(done.get<int32_t>(), 1);

    // Without a race, a racer's records are all empty.
    const VMValue records = Call("Boards_GetRaceRecords", {Int(0)});
    EXPECT_EQ(Element(records, 0), 0);
    EXPECT_EQ(Element(records, 5), 0);
    Call("Boards_Release");
}

} // namespace
