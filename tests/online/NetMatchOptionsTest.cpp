/*
 * Pins down the bit layout and wire form of the match options and the player's character, and the
 * order of calls a team of two accepts. The options pack most settings into one 64-bit word, which
 * the tests look at in two halves, and keep the miles and the lobby name beside it. Writing and
 * reading back must give the same values, and a failed read must leave the target as it was. A
 * team goes from start to lobby, character lock and match, and a step out of turn puts it in
 * error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/match/NetCharacter.h"
#include "online/match/NetMatchOptions.h"
#include "online/match/NetNationality.h"
#include "online/match/NetTeam.h"

namespace {

uint32_t High(const NetMatchOptions& o) { return static_cast<uint32_t>(o.GetPackedWord() >> 32); }
uint32_t Low(const NetMatchOptions& o) { return static_cast<uint32_t>(o.GetPackedWord()); }

TEST(NetMatchOptions, DefaultsAndFieldsPackIntoTheirBits)
{
    NetMatchOptions options;
    // Set first so that Reset has something to undo.
    options.SetRanked(true);
    options.Reset();
    EXPECT_EQ(High(options), 0x68000200u);
    EXPECT_EQ(Low(options), 0x19800000u);
    EXPECT_EQ(options.GetTotalUsers(), 8u);
    EXPECT_EQ(options.GetTotalPlayers(), 8u);
    EXPECT_EQ(options.GetLaps(), 3u);
    EXPECT_TRUE(options.GetItemsEnabled());
    EXPECT_TRUE(options.GetCatchupEnabled());
    EXPECT_FALSE(options.IsRanked());
    EXPECT_EQ(options.GetRoundState(), NetMatchOptions::ROUND_STATE_LOBBY);
    EXPECT_STREQ(options.GetLobbyName(), "?");

    // The difficulty straddles the two halves: high bit 32, low bit 31.
    options.SetMatchDifficulty(NetMatchOptions::MATCH_DIFFICULTY_HARD);
    EXPECT_EQ(High(options), 0x68000201u);
    EXPECT_EQ(Low(options), 0x19800000u);
    EXPECT_EQ(options.GetMatchDifficulty(), NetMatchOptions::MATCH_DIFFICULTY_HARD);
    // Hard was 2, binary 10, which sets bit 32 and leaves bit 31 clear. Medium is 1 and does the
    // reverse, so the setter has to clear the old bit in the other half as well.
    options.SetMatchDifficulty(NetMatchOptions::MATCH_DIFFICULTY_MEDIUM);
    EXPECT_EQ(High(options), 0x68000200u);
    EXPECT_EQ(Low(options), 0x99800000u);

    // Each setter keeps only its field's width and touches nothing else.
    options.Reset();
    // The stage has 8 bits, so 300 less 256 leaves 44. The seed has 15, so 32,768 + 5 leaves 5.
    // The seed starts at bit 0 and the stage right above it at bit 15.
    options.SetStage(300);
    options.SetRandomSeed((1u << 15) + 5);
    EXPECT_EQ(options.GetStage(), 44u);
    EXPECT_EQ(options.GetRandomSeed(), 5u);
    EXPECT_EQ(Low(options), 0x19800000u | 44u << 15 | 5u);
    options.SetTotalUsers(17);
    options.SetNationality(112);
    options.SetRoundState(NetMatchOptions::ROUND_STATE_PLAY);
    options.SetMatchMode(NetMatchOptions::MATCH_MODE_TIME_TRIAL);
    // The top four bits hold the users less 2: the default 8 is stored as 6, and 17 as 15, the
    // most that fits. That turns the leading 0x6 into 0xF.
    EXPECT_EQ(High(options), 0xF8000200u | 112u << 11 | 4u << 4 | 3u << 1);
    EXPECT_EQ(options.GetTotalUsers(), 17u);
    EXPECT_EQ(options.GetNationality(), 112u);
}

TEST(NetMatchOptions, Texts)
{
    NetMatchOptions options;
    EXPECT_STREQ(options.GetMatchTypeString(), "Unranked");
    options.SetMatchMode(NetMatchOptions::MATCH_MODE_MISSIONS);
    EXPECT_STREQ(options.GetMatchModeString(), "Mission Challenge");
    // 3 fits the two-bit field but has no text, so callers must be ready for null.
    options.SetMatchDifficulty(static_cast<NetMatchOptions::MatchDifficulty>(3));
    EXPECT_EQ(options.GetMatchDifficultyString(), nullptr);
    options.SetStage(200); // no track set-up is loaded
    EXPECT_STREQ(options.GetStageString(), "*Unavailable*");

    const struct {
        uint32_t code;
        const char* name;
    } nationalities[] = {{0, "MISC"}, {1, "UNITED_ARAB_EMIRATES"}, {17, "FLAG"}, {35, "GREAT_BRITAIN"},
                         {94, "FLAG"}, {110, "ZIMBABWE"}, {111, "FLAG"}, {127, "FLAG"}};
    // A code without a country of its own gives FLAG, whether it is a gap such as 17 and 94 or
    // lies past the last country, 110.
    for (const auto& n : nationalities) {
        options.SetNationality(n.code);
        EXPECT_STREQ(options.GetNationalityString(), n.name) << n.code;
    }
}

TEST(NetMatchOptions, LobbyNameKeepsWholeCharactersOfAtMost21Bytes)
{
    NetMatchOptions options;
    options.SetLobbyName(u"abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_STREQ(options.GetLobbyName(), "abcdefghijklmnopqrstu");
    // Twenty bytes, then a three-byte euro sign that no longer fits.
    options.SetLobbyName(u"abcdefghijklmnopqrst\u20AC");
    // 20 bytes and 3 make 23, so the sign is dropped whole. Cutting at 21 would leave a broken
    // UTF-8 sequence.
    EXPECT_STREQ(options.GetLobbyName(), "abcdefghijklmnopqrst");
}

TEST(NetMatchOptions, TheWireFormIsTheWordMilesPaddingAndName)
{
    NetMatchOptions sent;
    sent.SetMatchMode(NetMatchOptions::MATCH_MODE_GRAND_PRIX);
    sent.SetRandomSeed(0x1234);
    sent.SetVexaMiles(0xA1B2C3D4u);
    sent.SetLobbyName(u"Lobby");
    NetSizedOutPacket<64> out;
    sent.write(out);
    ASSERT_EQ(out.GetByteSize(), NetMatchOptions::kWireBytes);
    const uint8_t* bytes = out.GetData();
    // The word goes out most significant byte first. Its halves are 0x68000202 and 0x19801234, so
    // bytes 0 to 3 are 68 00 02 02.
    EXPECT_EQ(bytes[0], 0x68);
    EXPECT_EQ(bytes[3], 0x02); // mode 1 is bit 33
    EXPECT_EQ(bytes[4], 0x19);
    EXPECT_EQ(bytes[8], 0xA1);
    EXPECT_EQ(bytes[11], 0xD4);
    // The miles end at byte 11 and padding fills 12 to 15. Six bytes are compared to take in the
    // terminating zero.
    EXPECT_EQ(std::memcmp(bytes + 16, "Lobby", 6), 0);

    NetMatchOptions received;
    NetInPacket in(bytes, out.GetByteSize(), true);
    ASSERT_TRUE(received.read(in, true));
    EXPECT_EQ(received.GetPackedWord(), sent.GetPackedWord());
    EXPECT_EQ(received.GetVexaMiles(), 0xA1B2C3D4u);
    EXPECT_STREQ(received.GetLobbyName(), "Lobby");

    // Without content the name stays, though its bytes are consumed.
    NetMatchOptions kept;
    kept.SetLobbyName(u"Mine");
    NetInPacket again(bytes, out.GetByteSize(), true);
    ASSERT_TRUE(kept.read(again, false));
    EXPECT_TRUE(again.EndOfBits());
    EXPECT_STREQ(kept.GetLobbyName(), "Mine");
    EXPECT_EQ(kept.GetRandomSeed(), 0x1234u);

    // A cut copy changes nothing.
    NetMatchOptions untouched;
    NetInPacket cut(bytes, out.GetByteSize() - 1, true);
    // Only the last byte is lacking, yet the word must not be stored either, although it is there
    // in full.
    EXPECT_FALSE(untouched.read(cut, true));
    EXPECT_EQ(untouched.GetPackedWord(), NetMatchOptions().GetPackedWord());
    EXPECT_STREQ(untouched.GetLobbyName(), "?");
}

TEST(NetCharacter, TheHashSitsInBits57To26AndMarksTheCharacterChosen)
{
    NetCharacter character;
    EXPECT_FALSE(character.IsInitialised());
    character.SetPlayerHash(0xFFFFFFFFu);
    EXPECT_TRUE(character.IsInitialised());
    // Bit 63 marks the character as chosen, and 0xFFFFFFFF shifted left by 26 is
    // 0x03FFFFFFFC000000.
    EXPECT_EQ(character.GetPackedData(), 0x83FFFFFFFC000000ull);
    EXPECT_EQ(character.GetPlayerHash(), 0xFFFFFFFFu);
    character.SetPlayerHash(0x12345678u); // replaces the hash only
    EXPECT_EQ(character.GetPackedData(), 0x8000000000000000ull | uint64_t{0x12345678} << 26);

    NetSizedOutPacket<8> out;
    character.Write(out);
    EXPECT_EQ(out.GetData()[0], 0x80); // the hash's top two bits are 0
    NetCharacter read;
    NetInPacket in(out.GetData(), 8, true);
    read.Read(in);
    EXPECT_EQ(read, character);
}

// The character counts as selected from the start, so the tests can lock characters without a
// choosing step.
NetTeam::Member Member(NetOnlineId id)
{
    NetTeam::Member member;
    member.onlineId = id;
    member.bCharacterSelected = true;
    return member;
}

TEST(NetTeam, LobbySequenceOfALeader)
{
    NetTeam team;
    team.Start(true, Member(1), Member(2));
    EXPECT_TRUE(team.IsLeader());
    EXPECT_EQ(team.GetOnlineId(true), 2u);
    EXPECT_FALSE(team.IsInLobby(false));
    team.EnterLobby();
    EXPECT_TRUE(team.IsInLobby(false));
    team.SetCharacterLock();
    EXPECT_TRUE(team.AreCharactersLocked());
    // Accepted because the characters are locked; without the lock the same call ends in error.
    team.SetMatchId(4);
    EXPECT_TRUE(team.HasMatchId());
    EXPECT_FALSE(team.IsInLobby(false)); // in the match now
    // Going back to the lobby drops both the lock and the match id, so the next match needs a new
    // lock.
    team.EnterLobby();
    EXPECT_FALSE(team.AreCharactersLocked());
    EXPECT_FALSE(team.HasMatchId());
    EXPECT_FALSE(team.IsError());
}

TEST(NetTeam, MisuseEndsInError)
{
    const struct {
        const char* name;
        void (*run)(NetTeam&);
    } cases[] = {
        {"lobby before start", [](NetTeam& t) { t.EnterLobby(); }},
        {"lock before start", [](NetTeam& t) { t.SetCharacterLock(); }},
        {"match without lock",
         [](NetTeam& t) {
             t.Start(true, Member(1), Member(2));
             t.EnterLobby();
             t.SetMatchId(4);
         }},
        {"the same match again",
         [](NetTeam& t) {
             t.Start(true, Member(1), Member(2));
             t.EnterLobby();
             t.SetCharacterLock();
             // The team has not been given a match yet, and id 0 is an error all the same.
             t.SetMatchId(0);
         }},
    };
    for (const auto& c : cases) {
        NetTeam team;
        c.run(team);
        EXPECT_TRUE(team.IsError()) << c.name;
    }
}

} // namespace
