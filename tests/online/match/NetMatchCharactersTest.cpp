// The racers' setup and who may race with which character: the host's
// grants to its clients, pending grants running out, the player list
// rebuilt from the peers.
#include <gtest/gtest.h>

#include "MatchSwitchboard.h"
#include "TTYCapture.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "online/transport/NetRejectCounters.h"

namespace {

// Plays out character arbitration and roster building between up to three matches in one process,
// where console 0 hosts. A client's SetLocalCharacter opens a request, frames carry it to the host
// and the verdict back, and the client's own player data then shows what it got. The host keeps a
// grant pending in its roster until a refresh either finds the character on a player or lets the
// grant run out. Time and traffic move when the tests run frames, so results are awaited with
// FramesUntil, while setups and rosters are read directly from the match objects.
NetCharacter CharsTestCharacter(const char* name)
{
    NetCharacter character;
    character.SetPlayerHash(Hash(name));
    return character;
}

class MatchCharacters : public MatchSwitchboard {
protected:
    // Has to return void, because ASSERT_TRUE leaves the enclosing function with a plain return.
    void ThreeRunning()
    {
        TTYCapture tty(tty::kNetwork | tty::kGame);
        Host(Options(8));
        Join(1);
        Join(2);
        // Running is not enough: both clients must also list all three peers, since a test may
        // look up one client in the other's peer list.
        ASSERT_TRUE(FramesUntil([&] {
            return Match(0).IsRunning() && Match(1).IsRunning() && Match(2).IsRunning() &&
                   Match(1).GetNumPeers() == 3 && Match(2).GetNumPeers() == 3;
        }));
    }

    // Reads the character from the console's own peer, so it shows what that console believes it
    // holds rather than the host's view of it.
    uint32_t MyHash(uint32_t console) { return Match(console).GetMyPeer()->GetPlayer(0).get_character().GetPlayerHash(); }
};

TEST_F(MatchCharacters, OfTwoClientsAskingForOneCharacterOneIsGrantedAndTheOtherRefused)
{
    ThreeRunning();
    TTYCapture tty(tty::kNetwork | tty::kGame);
    Match(0).UpdatePlayerList();
    const NetCharacter wanted = CharsTestCharacter("sorel");
    // Both requests are made before another frame runs, so neither client can know of the other's
    // wish when it asks.
    Match(1).SetLocalCharacter(0, wanted);
    Match(2).SetLocalCharacter(0, wanted);
    EXPECT_TRUE(Match(1).IsArbitratingChar());
    ASSERT_TRUE(FramesUntil([&] { return !Match(1).IsArbitratingChar() && !Match(2).IsArbitratingChar(); }));

    // Which client wins is left open. Comparing the two flags for inequality accepts true/false
    // and false/true, and fails if both or neither got the character.
    const bool first = MyHash(1) == Hash("sorel");
    const bool second = MyHash(2) == Hash("sorel");
    EXPECT_NE(first, second);
    EXPECT_EQ(Match(0).GetRoster().GetPendingHumanNum(), 1u);
    // The grant already binds while it is pending: the host's own player 0 is refused the
    // character too.
    EXPECT_FALSE(Match(0).IsCharacterAvailable(0, wanted));

    // Once the grantee's player data shows the character, it is held, no
    // longer pending, and still refused to anyone else.
    ASSERT_TRUE(FramesUntil([&] {
        // The refresh sits inside the condition, so it is repeated before each frame until the
        // grantee's new player data has arrived.
        Match(0).UpdateRosterChars();
        // An empty pending list alone would also fit a grant that ran out; the human character
        // count tells a confirmed grant from an expired one.
        return Match(0).GetRoster().GetPendingHumanNum() == 0 && Match(0).GetRoster().GetHumanCharacterNum() > 0;
    }));
    EXPECT_FALSE(Match(0).IsCharacterAvailable(0, wanted));
    // The host's own pick is decided at once.
    Match(0).SetLocalCharacter(0, wanted);
    // No frame runs between the pick and this check, so the refusal must already have taken
    // effect.
    EXPECT_NE(MyHash(0), Hash("sorel"));
    Match(0).SetLocalCharacter(0, CharsTestCharacter("harbourmaster"));
    EXPECT_EQ(MyHash(0), Hash("harbourmaster"));
}

TEST_F(MatchCharacters, AGrantNoPlayerConfirmsRunsOutAndAvatarsAreAlwaysFree)
{
    // Using a bare roster and an idle match lets the test pass in its own times instead of running
    // frames.
    NetMatch idle; // no players: nothing confirms a grant
    NetMatchRosterGenerator roster;
    NetMatchSetup setup;
    const NetCharacter wanted = CharsTestCharacter("sorel");
    ASSERT_TRUE(roster.AddPendingHumanPlayer(wanted, 1000));
    for (const char* avatar : {"mii", "avatar"}) {
        ASSERT_TRUE(roster.AddPendingHumanPlayer(CharsTestCharacter(avatar), 1000));
        // Avatars are entered as pending like other characters and count towards the total, yet
        // being pending does not reserve them.
        EXPECT_TRUE(roster.IsCharacterAvailable(CharsTestCharacter(avatar), setup, NetId(4))) << avatar;
    }
    EXPECT_FALSE(roster.IsCharacterAvailable(wanted, setup, NetId(4)));

    // Granted at 1000 with a limit of 100, the grants are exactly 100 old at 1100 and still stand.
    // At 1101 they are 101 old and may go, so the limit itself is still within the term.
    roster.UpdateChars(setup, idle, 1100, 100);
    EXPECT_EQ(roster.GetPendingHumanNum(), 3u);
    EXPECT_FALSE(roster.IsCharacterAvailable(wanted, setup, NetId(4)));
    // One grant runs out per refresh.
    for (int refresh = 0; refresh < 3; ++refresh)
        roster.UpdateChars(setup, idle, 1101, 100);
    // Three refreshes at 1101 take the count from 3 to 0, one grant each.
    EXPECT_EQ(roster.GetPendingHumanNum(), 0u);
    EXPECT_TRUE(roster.IsCharacterAvailable(wanted, setup, NetId(4)));
}

TEST_F(MatchCharacters, WithSevenGrantsPendingARequestIsRefused)
{
    ThreeRunning();
    TTYCapture tty(tty::kNetwork | tty::kGame);
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g"};
    // One player asks for all seven names in turn. A later grant does not release the earlier
    // ones, so they pile up in the host's pending list.
    for (const char* name : names) {
        Match(1).SetLocalCharacter(0, CharsTestCharacter(name));
        // Each verdict is awaited before the next request, so every name is decided on its own.
        ASSERT_TRUE(FramesUntil([&] { return !Match(1).IsArbitratingChar(); }));
        EXPECT_EQ(MyHash(1), Hash(name));
    }
    EXPECT_EQ(Match(0).GetRoster().GetPendingHumanNum(), NetMatchRosterGenerator::kMaxPending);
    // Nobody holds or has asked for this name, so a refusal can come only from the full pending
    // list.
    Match(2).SetLocalCharacter(0, CharsTestCharacter("h"));
    ASSERT_TRUE(FramesUntil([&] { return !Match(2).IsArbitratingChar(); }));
    EXPECT_NE(MyHash(2), Hash("h"));
    // The settings are one global store shared by all the matches here, so this reads the latest
    // verdict, console 2's, where 0 goes with a refusal.
    EXPECT_EQ(g_GameSettings.Get(Hash("CharArbitrationResult")).get<int32_t>(), 0);
}

TEST_F(MatchCharacters, AResultForALocalPlayerThisConsoleLacksIsIgnored)
{
    ThreeRunning();
    TTYCapture tty(tty::kNetwork | tty::kGame);
    struct Case {
        uint32_t localIndex;
        bool taken;
    };
    // Console 1 joined with one user, so index 0 exists and 1 and 3 do not. The accepted case must
    // come last: once the character is set it stays, and a later case expecting false would fail.
    for (const Case c : {Case{3, false}, Case{1, false}, Case{0, true}}) {
        NetCharacter result = CharsTestCharacter("sorel");
        result.SetLocalPlayerIdx(c.localIndex);
        result.SetAvailable(true);
        NetSizedOutPacket<8> packet;
        result.Write(packet);
        NetInPacket in(packet.GetData(), packet.GetBitSize(), false);
        // The result is handed straight to the match, with the sending peer as an argument, so the
        // same packet form can be tried under different senders.
        Match(1).ProcessCharSelectResult(in, *Match(1).GetHostPeer());
        EXPECT_EQ(MyHash(1) == Hash("sorel"), c.taken) << c.localIndex;
    }
    // Only the host gives verdicts.
    NetCharacter forged = CharsTestCharacter("harbourmaster");
    forged.SetAvailable(true);
    NetSizedOutPacket<8> packet;
    forged.Write(packet);
    NetInPacket in(packet.GetData(), packet.GetBitSize(), false);
    // This is console 1's own record of console 2, looked up by id, and not an object of console
    // 2's match.
    NetMatchPeer* other = Match(1).GetPeer(Match(2).GetMyPeerId());
    ASSERT_NE(other, nullptr);
    Match(1).ProcessCharSelectResult(in, *other);
    EXPECT_EQ(MyHash(1), Hash("sorel"));
}

TEST_F(MatchCharacters, APeerThatLeftLosesItsSlotsToComputerPlayersAtTheEnd)
{
    ThreeRunning();
    TTYCapture tty(tty::kNetwork | tty::kGame);
    Match(0).UpdatePlayerList();
    // A reference to the host's live setup, so the checks after the second UpdatePlayerList see
    // the rebuilt slots.
    const NetMatchSetup& setup = Match(0).GetSetup();
    EXPECT_EQ(setup.GetHumanPlayerNumber(), 3u);
    for (uint32_t slot = 3; slot < NetMatchSetup::kMaxPlayers; ++slot)
        EXPECT_TRUE(setup.IsComPlayer(slot)) << slot;
    // The id is copied before the client leaves, because leaving resets its match.
    const NetId leaving = Match(1).GetMyPeerId();
    const int32_t leavingSlot = setup.GetPlayerIndexFromID(leaving);
    ASSERT_GE(leavingSlot, 0);
    // Picks the client that stays, with the host in slot 0: if the leaver had slot 2 this is slot
    // 1, otherwise slot 2. In the latter case the remaining client has to move down to slot 1, as
    // the checks below want people in slots 0 and 1.
    const NetId after = setup.GetPlayerId(leavingSlot == 2 ? 1 : 2);

    Leave(1);
    // The host drops the peer some frames after the leaver's message; rebuilding the list earlier
    // would still count it.
    ASSERT_TRUE(FramesUntil([&] { return Match(0).GetNumPeers() == 2; }));
    Match(0).UpdatePlayerList();
    EXPECT_EQ(setup.GetHumanPlayerNumber(), 2u);
    EXPECT_EQ(setup.GetPlayerIndexFromID(leaving), -1);
    EXPECT_TRUE(setup.IsHumanPlayer(0));
    EXPECT_TRUE(setup.IsHumanPlayer(1));
    EXPECT_GE(setup.GetPlayerIndexFromID(after), 0);
    for (uint32_t slot = 2; slot < NetMatchSetup::kMaxPlayers; ++slot)
        EXPECT_TRUE(setup.IsComPlayer(slot)) << slot;
    // "None" finds the first slot without a player's id.
    EXPECT_EQ(setup.GetPlayerIndexFromID(NetId()), 2);
    // The clients read the host's setup from its match state.
    ASSERT_TRUE(FramesUntil([&] { return Match(2).GetSetup().GetHumanPlayerNumber() == 2; }));
}

// The automatic roster, built by the host at every update between rounds
// once asked for: every console's players are placed (a console's two in
// one team when teams race together), computer players fill the rest from
// the characters given, in order, skipping one a human holds; a console
// that leaves gives its slot to a computer player. New options set it back.
TEST_F(MatchCharacters, TheAutomaticRosterPlacesThePeersPlayersAndFillsTheRest)
{
    // The host takes marla in every case, so five of these six names are left for computer
    // players.
    const char* const kComs[] = {"blaze", "marla", "sorel", "zed", "wingpod", "sprayline"};
    struct Case {
        const char* what;
        NetMatchRosterGenerator::CoOpType coOp;
        // Their product is the number of slots in play: 3 teams of 2 give 6 slots, and the last
        // two must stay empty.
        uint32_t teams, teamSize;
        uint8_t secondPlayers; // console 1's players
        bool secondLeaves;
        // host, c1, c1b (console 1's second player), c2, a computer's
        // character, or com: a computer player once the characters ran out.
        std::vector<std::string> slots;
    };
    // With three people in eight slots the five free names just suffice; when a console leaves,
    // six computer players need one and the last becomes com. In teams of two, slots 0 and 1 form
    // the first team: console 1's pair does not fit beside the host, so c2 takes that place and
    // the pair gets slots 2 and 3.
    const Case cases[] = {
        {"one a team, anywhere", NetMatchRosterGenerator::CO_OP_ANYWHERE, 8, 1, 1, false,
         {"host", "c1", "c2", "blaze", "sorel", "zed", "wingpod", "sprayline"}},
        {"a console leaves", NetMatchRosterGenerator::CO_OP_ANYWHERE, 8, 1, 1, true,
         {"host", "blaze", "c2", "sorel", "zed", "wingpod", "sprayline", "com"}},
        {"teams of two, a console's two together", NetMatchRosterGenerator::CO_OP_SAME_TEAM, 4, 2, 2, false,
         {"host", "c2", "c1", "c1b", "blaze", "sorel", "zed", "wingpod"}},
        {"teams of two, anywhere", NetMatchRosterGenerator::CO_OP_ANYWHERE, 3, 2, 2, false,
         {"host", "c1", "c1b", "c2", "blaze", "sorel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTYCapture tty(tty::kNetwork | tty::kGame);
        Host(Options(8));
        Join(1, c.secondPlayers);
        Join(2);
        ASSERT_TRUE(FramesUntil([&] {
            return Match(1).IsRunning() && Match(2).IsRunning() && Match(0).GetNumPeers() == 3 &&
                   Match(1).GetNumPeers() == 3 && Match(2).GetNumPeers() == 3;
        }));
        // Picked before the roster is generated, so that marla is already held by a person when
        // computer players are given characters.
        Match(0).SetLocalCharacter(0, CharsTestCharacter("marla"));
        NetMatchRosterGenerator& roster = Match(0).GetRoster();
        roster.SetCoOpType(c.coOp);
        roster.SetTeamNumAndSize(8, c.teams, c.teamSize);
        std::vector<NetCharacter> coms;
        for (const char* name : kComs)
            coms.push_back(CharsTestCharacter(name));
        roster.SetComCharacters(coms.data(), static_cast<uint32_t>(coms.size()));
        Match(0).SetAutoGenerateRoster(true);
        // Three consoles with one person each make 3, and a second player on console 1 makes 4.
        ASSERT_TRUE(FramesUntil([&] { return Match(0).GetSetup().GetHumanPlayerNumber() == 3u + (c.secondPlayers - 1); }));
        if (c.secondLeaves) {
            Leave(1);
            ASSERT_TRUE(FramesUntil([&] { return Match(0).GetSetup().GetHumanPlayerNumber() == 2u; }));
        }
        Frame();
        // Turns a slot into the label used in the case table: a dash for an empty slot and a
        // question mark for an occupant it cannot name.
        const auto who = [&](uint32_t slot) -> std::string {
            const NetMatchSetup& setup = Match(0).GetSetup();
            if (setup.IsHumanPlayer(slot)) {
                const NetId id = setup.GetPlayerId(slot);
                // Only the peer part of the id is compared, and user number 1 then adds the b.
                // IsInitialised is asked first because console 1's match has been reset in the
                // leaving case.
                for (const auto& [name, console] : {std::pair{"host", 0u}, {"c1", 1u}, {"c2", 2u}})
                    if (Match(console).IsInitialised() && id.GetPeerId() == Match(console).GetMyPeerId().GetPeerId())
                        return std::string(name) + (id.GetUserNum() == 1 ? "b" : "");
                return "?";
            }
            if (!setup.IsComPlayer(slot))
                return "-";
            for (const char* name : kComs)
                if (setup.GetCharacter(slot).GetPlayerHash() == Hash(name))
                    return name;
            return setup.GetCharacter(slot).GetPlayerHash() == 0 ? "com" : "?";
        };
        // Slots beyond the expected list are added only when occupied, so a player placed outside
        // the teams makes the list too long and the comparison fail.
        std::vector<std::string> slots;
        for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot)
            if (slot < c.slots.size() || who(slot) != "-")
                slots.push_back(who(slot));
        EXPECT_EQ(slots, c.slots);
        // New options set the roster back: one player a team, anywhere.
        ASSERT_TRUE(Match(0).SetOptions(Options(6)));
        EXPECT_EQ(roster.GetCoOpType(), NetMatchRosterGenerator::CO_OP_ANYWHERE);
        EXPECT_EQ(roster.GetTeamNum(), 6u);
        EXPECT_EQ(roster.GetTeamSize(), 1u);
        for (uint32_t console = 0; console < 3; ++console)
            Match(console).Reset(false);
        // The condition never holds, so exactly five frames run and the result is ignored. They
        // carry what the resets sent before the next case hosts again with the same consoles.
        FramesUntil([] { return false; }, 5);
    }
}

} // namespace
