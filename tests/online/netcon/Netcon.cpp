// netcon: one console's network manager on the real-time clock, over its own
// profile file, following a short list of commands and printing what it sees.
//   netcon [host options] -profile FILE -name NAME [-nationality N]
//          [-timeout SECONDS] COMMAND...
// Commands:
//   signin             signs in ("signed in", or "sign-in error N" and stop)
//   code               prints "code dddd-dddd-dddd"
//   add CODE           stores a friend and syncs the roster ("added CODE R")
//   wait-online CODE   waits until that friend is listed online with a name
//                      ("online NAME CODE")
//   list               prints "friend NAME CODE STATUS" for each friend
//   wait-event         waits for a reset event (a friend's match invite):
//                      "event invite SLOT"
//   wait-file PATH     waits until PATH exists
//   any PLAYERS FILTER matches with anyone whose filter is equal, in groups of
//                      PLAYERS: "any node N" (N: this console's node id), or
//                      "any error N" and stop
//   exchange TEXT PATH sends TEXT to the other console of the connection
//                      every few frames and prints "recv NODE TEXT" for the
//                      first datagram it receives; ends once it has received
//                      one and PATH exists
//   host NAME LAPS     hosts a friend server whose options carry the lobby
//                      name and laps: "hosting", or "host error N" and stop
//   wait-host SLOT     waits until the friend of SLOT is seen hosting
//                      ("sees host SLOT")
//   search             searches for hosting friends for the search's 400
//                      frames, then prints "found SLOT LAPS NAME" for each
//                      match found and "searched N"
//   join SLOT          joins the friend server of SLOT: "joined node N", or
//                      "join error N" (the error cleared, the commands go on)
//   invite SLOT        sends a match invite to the friend of SLOT ("invited
//                      SLOT", or "invite refused" and stop)
//   leave              ends the connection that runs ("left")
//   match-any USERS GROUP
//                      enters a match with anyone, in groups of GROUP
//                      consoles, allowing USERS users: "match host ID" or
//                      "match client ID" once it runs; "match error E" ends
//                      the commands (a console turned away)
//   quick-match USERS  a quick match among friends, hosting when none is
//                      found: "quick host ID" or "quick client ID", or
//                      "quick error" and stop
//   peers N            waits until N peers are in the lobby and prints
//                      "peers ID..." (largest first)
//   character NAME     a client asks its host for that character:
//                      "character NAME granted" or "... refused"; the host
//                      prints "character host"
//   migrate            starts a host migration and waits for the election:
//                      "new host ID"
//   setup              prints "slot N ID HASH" for each slot of the setup
//   leave-match        leaves the match ("left match")
//   score TABLE TIME CHARACTER
//                      stores a time-trial time (stored complemented, as
//                      the time trials do) as that table's local best and
//                      waits until the service has it ("uploaded TABLE")
//   select ORDER TABLE reads that table for the order (0 top, 1 near the
//                      player, 2 friends) through the boards' reader and
//                      waits for its download ("selected ORDER TABLE")
//   entries ORDER      prints "entry INDEX NAME TIME RANK" for each record
//                      the order's reader read
//   play N             attaches the online event manager to the match once
//                      its setup lists N players ("play")
//   turn               starts the turn and waits until it runs ("turn SEED")
//   events STEPS EVERY sends its player's racer's result (its time the step)
//                      every EVERY synchronised steps for STEPS steps, then
//                      runs 45 steps more ("events done"); every
//                      synchronised delivery prints "sync WINDOW SENDER TYPE
//                      TIME"
//   signout            signs out
//   script FILE RELEASE
//                      compiles the script FILE and runs it one update a
//                      frame, with the Network and debug-print natives (its
//                      prints go to the script channel, on standard error),
//                      until it ends or RELEASE exists: "script ran N
//                      updates"; "script error ..." and stop when it does not
//                      compile
// The profile file holds the online block of the save data; it is read at
// start and written back at the end. Each wait gives up after the timeout
// (wall seconds), printing "timeout: ..." and exiting with 1.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "online/NetEvents.h"
#include "online/transport/NetAddr.h"
#include "online/NetManager.h"
#include "online/NetSignIn.h"
#include "online/transport/NetSocket.h"
#include "foundation/DebugTTY.h"
#include "online/boards/NetBoards.h"
#include "foundation/VornHash.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/GameplayEvents.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchFound.h"
#include "online/match/NetMatchSearch.h"
#include "online/match/NetMatchesBlocked.h"
#include "online/match/NetQuickMatch.h"
#include "online/natives/VMNetwork.h"
#include "online/play/DeterministicEventManagerOnline.h"
#include "online/wfc/Rnk.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcFriend.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSThread.h"
#include "progress/SaveData.h"
#include "script/VrnScriptVM.h"
#include "scripthost/VMDebugPrint.h"
#include "scripthost/core/KoScriptMachine.h"
#include "scripthost/core/VrnScriptPackage.h"
#include "VrnScriptAssembler.h"
#include "VrnScriptCompiler.h"

namespace {

constexpr int kLogicStepMs = 20;
constexpr int kExchangeEveryFrames = 5;
// Match-anyone's connection user data, as the match's presence passes it.
constexpr uint8_t kAnyUserData[4] = {1, 2, 3, 4};
constexpr int32_t kHostMaxPlayers = 8;

struct Settings {
    std::string profile;
    std::string name;
    uint32_t nationality = 0;
    int timeoutSeconds = 30;
    std::vector<std::string> commands;
};

uint8_t* OnlineBlock() { return g_SaveData.m_Licence[0].GetLicenceData()->m_OnlineId; }
constexpr size_t kBlockBytes = LicenceStruct::kOnlineIdBytes;

void LoadProfile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (file)
        file.read(reinterpret_cast<char*>(OnlineBlock()), kBlockBytes);
}

bool SaveProfile(const std::string& path)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(OnlineBlock()), kBlockBytes);
        if (!file)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

// The online event manager once attached, and its synchronised steps.
DeterministicEventFactory g_eventFactory;
std::unique_ptr<DeterministicEventManagerOnline> g_play;
uint32_t g_syncSteps = 0;

void PrintDelivery(Determinism::EventCallbackType type, const DeterministicEvent* event, const NetId& source,
                   const void*)
{
    if (type != Determinism::EVENT_CALLBACK_SYNCHRONISED || event == nullptr ||
        event->GetType() != Determinism::EVENT_RACER_FINISHED)
        return;
    const auto& finished = static_cast<const NetworkRacerFinishedEvent&>(*event);
    Say("sync %u %04x %d %u", g_play->GetIntervalNum(), static_cast<unsigned>(static_cast<uint16_t>(source)),
        static_cast<int>(event->GetType()), static_cast<unsigned>(finished.m_uiTotalRaceTime));
}

// One network frame, then the rest of the logic step: the gameplay events'
// step once a play is attached; a host keeps its setup's players current
// between rounds, as the race logic does.
void Frame()
{
    g_NetManager.Update();
    if (NetMatch& match = *g_NetManager.GetMatch(); match.IsRunning() && match.IsHost() && !match.HasRoundStarted())
        match.UpdatePlayerList();
    if (g_play && g_play->UpdateEvents() == Determinism::EVENTS_SYNCHRONISED)
        ++g_syncSteps;
    OSSleepTicks(OSMillisecondsToTicks(kLogicStepMs));
}

uint32_t SetupHumans(const NetMatch& match)
{
    uint32_t humans = 0;
    for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot)
        humans += match.GetSetup().IsHumanPlayer(slot) ? 1 : 0;
    return humans;
}

// Runs frames until `done`; false (reported) when the timeout passes first.
bool RunUntil(const Settings& settings, const char* what, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(settings.timeoutSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            Say("timeout: %s", what);
            return false;
        }
        Frame();
    }
    return true;
}

bool Idle(const Settings& settings, const char* what)
{
    Frame(); // the command's reply comes in a frame of its own
    return RunUntil(settings, what, [] { return !wfcIsBusy(nullptr); });
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The other console of a two-console connection.
uint8_t PeerNode() { return wfcGetMyAid() == 0 ? 1 : 0; }

// Sends `text` to the peer every few frames until a datagram has come in
// and `release` exists.
bool Exchange(const Settings& settings, NetSocket& socket, const std::string& text, const std::string& release)
{
    bool received = false;
    int frame = 0;
    NetAddr peer;
    peer.SetAid(PeerNode());
    return RunUntil(settings, "a datagram from the peer", [&] {
        if (frame++ % kExchangeEveryFrames == 0)
            socket.Send(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), peer);
        uint8_t buffer[1500];
        uint32_t length = 0;
        NetAddr from;
        while (socket.Recv(buffer, sizeof buffer, &length, &from)) {
            if (!received)
                Say("recv %d %.*s", from.GetAid(), static_cast<int>(length), reinterpret_cast<const char*>(buffer));
            received = true;
        }
        return received && FileExists(release);
    });
}

// Compiles the script at `path` and runs it one update a frame until it
// ends or `release` exists.
bool RunScript(const Settings& settings, const std::string& path, const std::string& release)
{
    std::ifstream file(path);
    const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const VrnScriptCompilation compiled = VrnScriptCompile(source, path);
    const VrnScriptAssembly assembled = compiled.ok ? VrnScriptAssemble(compiled.assembly) : VrnScriptAssembly{};
    if (!compiled.ok || !assembled.ok) {
        Say("script error %s", compiled.ok ? assembled.error.c_str() : compiled.error.c_str());
        return false;
    }
    std::vector<uint8_t> image = assembled.image;
    auto* header = reinterpret_cast<VrnScriptVM_ScriptBinaryHeader*>(image.data());
    if (!VrnScriptVM::RelocateScript(header, static_cast<uint32_t>(image.size()))) {
        Say("script error: the image does not load");
        return false;
    }
    VrnScriptPackageScript record{};
    record.pScript = header;
    KoScriptMachine machine;
    machine.SetScript(&record, true);
    int owner = 0;
    uint32_t updates = 0;
    bool ended = machine.Init(&owner);
    const bool ran = ended || RunUntil(settings, "the script's end", [&] {
        ++updates;
        ended = machine.Update(&owner);
        return ended || FileExists(release);
    });
    machine.Clear(&owner);
    Say("script ran %u updates", updates);
    return ran;
}

// Waits for the command just posted; its error (0 for none).
int32_t CommandResult(const Settings& settings, const char* what)
{
    if (!Idle(settings, what))
        return -1000;
    const int32_t error = wfcGetError();
    wfcClrError();
    return error;
}

bool HostingFriend(int32_t slot)
{
    wfcFri status{};
    wfcFriendGetOnlineStat(&status, slot);
    return wfcFriendIsOnline(slot) && status.StatusDat == DWC_STATUS_MATCH_SC_SV &&
           status.GameStat == kWfcGameStatHosting;
}

const wfcRos* ListedFriend(const std::string& code)
{
    wfcFriendConstructList();
    for (int32_t i = 0; i < wfcFriendGetCount(); ++i) {
        const wfcRos* entry = wfcFriendGetEntry(i);
        if (code == entry->FriendKey)
            return entry;
    }
    return nullptr;
}

NetLocals FirstUser()
{
    NetLocals locals;
    locals.Add(0);
    return locals;
}

NetMatchOptions MatchOptions(int users, int group)
{
    NetMatchOptions options;
    options.SetTotalUsers(static_cast<uint32_t>(users));
    options.SetTotalPlayers(static_cast<uint32_t>(group));
    return options;
}

// Frames until the match runs or fails; "PREFIX host|client ID" once it runs.
bool MatchEntered(const Settings& settings, const char* prefix)
{
    NetMatch& match = *g_NetManager.GetMatch();
    if (!RunUntil(settings, "the match", [&] { return match.IsRunning() || match.IsError(); }))
        return false;
    if (match.IsError()) {
        Say("%s error %d", prefix, static_cast<int>(match.GetError()));
        return false;
    }
    Say("%s %s %d", prefix, match.IsHost() ? "host" : "client", static_cast<int>(static_cast<uint16_t>(match.GetMyPeerId())));
    return true;
}

bool InLobby(const NetMatchPeer* peer) { return peer->GetStatus() == PEER_LOBBY || peer->GetStatus() == PEER_IN_ROUND; }

// Runs the commands in order; false at the first that fails.
bool Run(const Settings& settings)
{
    NetSignIn& signIn = *g_NetManager.GetSignIn();
    NetSocket socket;
    NetBoardsLocalStore store;
    NetBoardsReadRanks ranks(&store);
    NetBoardsReadFriends friends;
    const std::vector<std::string>& commands = settings.commands;
    for (size_t i = 0; i < commands.size(); ++i) {
        const std::string& command = commands[i];
        const bool hasArgument = i + 1 < commands.size();
        if (command == "signin") {
            signIn.SignIn(0);
            if (!Idle(settings, "sign-in"))
                return false;
            if (!signIn.IsInitialised()) {
                Say("sign-in error %d", wfcGetError());
                return false;
            }
            Say("signed in");
        } else if (command == "code") {
            char text[16];
            wfcGetOwnFriendKey(text);
            Say("code %s", text);
        } else if (command == "add" && hasArgument) {
            const std::string& code = commands[++i];
            const int32_t result = wfcFriendAdd(code.c_str(), "", 0);
            wfcFriendSync();
            if (!Idle(settings, "roster sync"))
                return false;
            Say("added %s %d", code.c_str(), result);
        } else if (command == "wait-online" && hasArgument) {
            const std::string& code = commands[++i];
            const std::string what = "friend " + code + " online";
            if (!RunUntil(settings, what.c_str(), [&] {
                    const wfcRos* entry = ListedFriend(code);
                    return entry && entry->Status != 0 && entry->Name[0] != '\0';
                }))
                return false;
            Say("online %s %s", ListedFriend(code)->Name, code.c_str());
        } else if (command == "list") {
            wfcFriendConstructList();
            for (int32_t f = 0; f < wfcFriendGetCount(); ++f) {
                const wfcRos* entry = wfcFriendGetEntry(f);
                Say("friend %s %s %d", entry->Name, entry->FriendKey, entry->Status);
            }
        } else if (command == "wait-event") {
            NetEvents& events = *g_NetManager.GetEvents();
            if (!RunUntil(settings, "a reset event", [&] { return events.IsResetEvent(); }))
                return false;
            Say("event invite %d", events.GetResetMatchInviteId());
            events.ClearResetEvent();
        } else if (command == "wait-file" && hasArgument) {
            const std::string& path = commands[++i];
            const std::string what = "file " + path;
            if (!RunUntil(settings, what.c_str(), [&] { return FileExists(path); }))
                return false;
        } else if (command == "any" && i + 2 < commands.size()) {
            const int32_t players = std::atoi(commands[++i].c_str());
            const int32_t filter = std::atoi(commands[++i].c_str());
            wfcAnyStart(players, filter, kAnyUserData);
            if (const int32_t error = CommandResult(settings, "match-anyone")) {
                Say("any error %d", error);
                return false;
            }
            socket.Init(0, nullptr);
            Say("any node %d", wfcGetMyAid());
        } else if (command == "exchange" && i + 2 < commands.size()) {
            const std::string& text = commands[++i];
            const std::string& release = commands[++i];
            if (!Exchange(settings, socket, text, release))
                return false;
        } else if (command == "host" && i + 2 < commands.size()) {
            const std::string& name = commands[++i];
            NetMatchOptions options;
            const std::u16string name16(name.begin(), name.end());
            options.SetLobbyName(name16.c_str());
            options.SetLaps(static_cast<uint32_t>(std::atoi(commands[++i].c_str())));
            uint8_t data[kNetMatchOptionsGameDataBytes];
            NetWriteOptionsGameData(options, data);
            wfcCreateServer(0, data, sizeof data, kHostMaxPlayers);
            if (const int32_t error = CommandResult(settings, "hosting")) {
                Say("host error %d", error);
                return false;
            }
            socket.Init(0, nullptr);
            Say("hosting");
        } else if (command == "wait-host" && hasArgument) {
            const int32_t slot = std::atoi(commands[++i].c_str());
            if (!RunUntil(settings, "a hosting friend", [&] { return HostingFriend(slot); }))
                return false;
            Say("sees host %d", slot);
        } else if (command == "search") {
            NetMatchSearch& search = *g_NetManager.GetMatchSearch();
            NetMatchFilters filters;
            filters.SetFriends(true);
            NetLocals locals;
            locals.Add(0);
            search.Search(filters, NetMatchOptions{}, locals, g_NetManager.GetMatchesBlocked());
            if (!RunUntil(settings, "the search", [&] { return search.IsDone(); }))
                return false;
            for (uint32_t m = 0; m < search.GetFoundNum(); ++m) {
                const NetMatchFound& found = *search.GetMatchFound(m);
                Say("found %d %u %s", found.id, found.options.GetLaps(), found.options.GetLobbyName());
            }
            Say("searched %u", search.GetFoundNum());
        } else if (command == "join" && hasArgument) {
            wfcJoinServer(std::atoi(commands[++i].c_str()));
            if (const int32_t error = CommandResult(settings, "joining")) {
                Say("join error %d", error);
                continue;
            }
            socket.Init(0, nullptr);
            Say("joined node %d", wfcGetMyAid());
        } else if (command == "invite" && hasArgument) {
            const int32_t slot = std::atoi(commands[++i].c_str());
            if (!wfcFriendSendMessage(kWfcGameMsgInvite, 0, 0, 0, slot)) {
                Say("invite refused");
                return false;
            }
            Say("invited %d", slot);
        } else if (command == "leave") {
            wfcCleanup();
            if (!Idle(settings, "leaving"))
                return false;
            Say("left");
        } else if (command == "match-any" && i + 2 < commands.size()) {
            const int users = std::atoi(commands[++i].c_str());
            const int group = std::atoi(commands[++i].c_str());
            g_NetManager.GetMatch()->JoinAnyone(MatchOptions(users, group), FirstUser(), nullptr, 0);
            if (!MatchEntered(settings, "match"))
                return g_NetManager.GetMatch()->IsError(); // turned away: nothing more to do
        } else if (command == "quick-match" && hasArgument) {
            const int users = std::atoi(commands[++i].c_str());
            NetQuickMatch& quick = *g_NetManager.CreateQuickMatch();
            NetMatchFilters filters;
            filters.SetFriends(true);
            if (!quick.Start(filters, MatchOptions(users, users), FirstUser()))
                return false;
            if (!RunUntil(settings, "the quick match", [&] {
                    return quick.GetState() == NetQuickMatch::STATE_DONE || quick.GetState() == NetQuickMatch::STATE_ERROR;
                }))
                return false;
            if (quick.GetState() == NetQuickMatch::STATE_ERROR) {
                Say("quick error");
                return false;
            }
            if (!MatchEntered(settings, "quick"))
                return false;
        } else if (command == "peers" && hasArgument) {
            const uint32_t count = static_cast<uint32_t>(std::atoi(commands[++i].c_str()));
            NetMatch& match = *g_NetManager.GetMatch();
            if (!RunUntil(settings, "the peers", [&] {
                    if (!match.IsRunning() || match.GetNumPeers() != count)
                        return false;
                    for (uint32_t p = 0; p < count; ++p)
                        if (!InLobby(match.GetPeer(p)))
                            return false;
                    return true;
                }))
                return false;
            std::string line = "peers";
            for (uint32_t p = 0; p < count; ++p)
                line += " " + std::to_string(static_cast<uint16_t>(match.GetPeer(p)->GetId()));
            Say("%s", line.c_str());
        } else if (command == "character" && hasArgument) {
            const std::string& name = commands[++i];
            NetMatch& match = *g_NetManager.GetMatch();
            if (match.IsHost()) {
                Say("character host");
                continue;
            }
            NetCharacter character;
            character.SetPlayerHash(Hash(name.c_str()));
            match.SetLocalCharacter(0, character);
            if (!RunUntil(settings, "the character's verdict", [&] { return !match.IsArbitratingChar(); }))
                return false;
            const bool granted = match.GetMyPeer()->GetPlayer(0).get_character().GetPlayerHash() == Hash(name.c_str());
            Say("character %s %s", name.c_str(), granted ? "granted" : "refused");
        } else if (command == "migrate") {
            NetMatch& match = *g_NetManager.GetMatch();
            if (!match.StartMigration(1, false))
                return false;
            if (!RunUntil(settings, "the election", [&] {
                    return match.GetMyPeer() != nullptr && match.GetMyPeer()->GetStatus() == PEER_MIGRATING;
                }))
                return false;
            Say("new host %d", static_cast<int>(static_cast<uint16_t>(match.GetNewHost()->GetId())));
        } else if (command == "setup") {
            const NetMatchSetup& setup = g_NetManager.GetMatch()->GetSetup();
            for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot)
                Say("slot %u %d %08x", static_cast<unsigned>(slot),
                    static_cast<int>(static_cast<uint16_t>(setup.GetPlayerId(slot))),
                    static_cast<unsigned>(setup.GetCharacter(slot).GetPlayerHash()));
        } else if (command == "leave-match") {
            g_NetManager.GetMatch()->Reset(true);
            Say("left match");
        } else if (command == "script" && i + 2 < commands.size()) {
            const std::string path = commands[++i];
            if (!RunScript(settings, path, commands[++i]))
                return false;
        } else if (command == "score" && i + 3 < commands.size()) {
            const int32_t table = std::atoi(commands[++i].c_str());
            const int32_t time = std::atoi(commands[++i].c_str());
            const uint32_t character = Hash(commands[++i].c_str());
            wfcSetScore(table, ~time, static_cast<int32_t>(character));
            if (!RunUntil(settings, "the upload", [&] { return rnkIsUploaded(table); }))
                return false;
            Say("uploaded %d", table);
        } else if (command == "select" && i + 2 < commands.size()) {
            const int32_t order = std::atoi(commands[++i].c_str());
            const int32_t table = std::atoi(commands[++i].c_str());
            NetBoardsTableRead& reader = order == 2 ? static_cast<NetBoardsTableRead&>(friends) : ranks;
            rnkClearUpdated(order, table);
            const bool started = order == 2 ? friends.Read(table) : ranks.Read(table, order == 1);
            if (!started || !RunUntil(settings, "the download", [&] {
                    reader.Update();
                    return !reader.IsBusy() && rnkHasUpdated(order, table);
                }))
                return false;
            Say("selected %d %d", order, table);
        } else if (command == "entries" && hasArgument) {
            const NetBoardsTableRead& reader = std::atoi(commands[++i].c_str()) == 2
                                                   ? static_cast<const NetBoardsTableRead&>(friends)
                                                   : ranks;
            for (uint32_t e = 0; e < reader.GetNumRecords(); ++e) {
                const NetBoardRecord& record = reader.GetRecord(e);
                Say("entry %u %s %d %u", e, record.name, ~static_cast<int32_t>(record.iScore), record.uRank);
            }
        } else if (command == "play" && hasArgument) {
            const uint32_t players = static_cast<uint32_t>(std::atoi(commands[++i].c_str()));
            NetMatch& match = *g_NetManager.GetMatch();
            if (!RunUntil(settings, "the setup", [&] { return SetupHumans(match) >= players; }))
                return false;
            g_play = std::make_unique<DeterministicEventManagerOnline>(&g_eventFactory, PrintDelivery, nullptr);
            match.SetPlay(g_play.get());
            Say("play");
        } else if (command == "turn" && g_play) {
            g_play->StartTurn(50);
            if (!RunUntil(settings, "the turn", [] { return g_play->IsTurnRunning(); }))
                return false;
            Say("turn %u", static_cast<unsigned>(g_play->GetRandomSeed()));
        } else if (command == "events" && i + 2 < commands.size() && g_play) {
            const uint32_t steps = static_cast<uint32_t>(std::atoi(commands[++i].c_str()));
            const uint32_t every = static_cast<uint32_t>(std::max(1, std::atoi(commands[++i].c_str())));
            constexpr uint32_t kSettleSteps = 45;
            const uint32_t first = g_syncSteps;
            uint32_t sentAt = ~0u;
            if (!RunUntil(settings, "the events", [&] {
                    const uint32_t step = g_syncSteps - first;
                    if (step < steps && step % every == 0 && step != sentAt) {
                        sentAt = step;
                        // Its own player's racer's: an event only this
                        // console may send.
                        const NetMatch& match = *g_NetManager.GetMatch();
                        auto* event = static_cast<NetworkRacerFinishedEvent*>(
                            g_eventFactory.Create(Determinism::EVENT_RACER_FINISHED));
                        event->m_uRacerID =
                            static_cast<uint8_t>(match.GetSetup().GetPlayerIndexFromID(match.GetMyPeerId()));
                        event->m_uiTotalRaceTime = step;
                        g_play->SendEvent(event);
                    }
                    return step >= steps + kSettleSteps;
                }))
                return false;
            Say("events done");
        } else if (command == "signout") {
            signIn.Reset();
            if (!Idle(settings, "sign-out"))
                return false;
            Say("signed out");
        } else {
            Say("unknown command %s", command.c_str());
            return false;
        }
    }
    return true;
}

int Usage(const char* message)
{
    std::fprintf(stderr, "netcon: %s\nusage: netcon [host options] -profile FILE -name NAME [-nationality N] "
                         "[-timeout SECONDS] COMMAND...\n",
                 message);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    char error[256] = "";
    if (!host_options::Take(&argc, argv, error, sizeof error))
        return Usage(error);
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "-profile" && hasValue)
            settings.profile = argv[++i];
        else if (option == "-name" && hasValue)
            settings.name = argv[++i];
        else if (option == "-nationality" && hasValue)
            settings.nationality = static_cast<uint32_t>(std::atoi(argv[++i]));
        else if (option == "-timeout" && hasValue)
            settings.timeoutSeconds = std::atoi(argv[++i]);
        else
            settings.commands.push_back(option);
    }
    if (settings.profile.empty() || settings.name.empty())
        return Usage("-profile and -name are required");

    LoadProfile(settings.profile);
    RegisterGameplayEvents();
    Licence& licence = g_SaveData.m_Licence[0];
    licence.SetLicenceName(settings.name.c_str());
    licence.SetLicenceNationality(settings.nationality);
    InstallNetworkNatives();
    InstallDebugPrintNatives();
    EnableTTYOutput(tty::kScript);
    g_NetManager.Init();
    g_NetManager.CreateMatchSearch();
    g_SaveData.SetCurrentLicence(0); // the online layer takes the profile's block
    const bool ok = Run(settings);
    if (g_play) {
        g_play->Reset();
        g_NetManager.GetMatch()->SetPlay(nullptr);
    }
    g_NetManager.Release();
    if (!SaveProfile(settings.profile)) {
        std::fprintf(stderr, "netcon: cannot write %s\n", settings.profile.c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
