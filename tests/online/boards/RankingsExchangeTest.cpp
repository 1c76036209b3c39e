/*
 * Checks the exchange of ranking records between match peers. WriteRecord appends a player index
 * and that player's record to a bit stream; the read callback takes the stream with the peer that
 * sent it and stores each record on that peer's player. The fixture holds a sender with two
 * players and one stream, and Deliver joins the two halves, so a test writes, delivers and then
 * looks at the sender's players.
 */
#include <gtest/gtest.h>

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/boards/NetBoardsRankings.h"
#include "online/match/NetMatchPeer.h"

namespace {

NetBoardRecord Record(uint32_t rank, int64_t score)
{
    NetBoardRecord record;
    record.uRank = rank;
    record.iScore = score;
    record.userFields.uWins = 5;
    record.userFields.uLosses = 6;
    record.userFields.uBestWinStreak = 7;
    record.userFields.uCurrentWinStreak = 8;
    record.userFields.eNationality = 99; // the receiver takes the player's own
    record.userFields.uSkill = 3;
    record.uDateTime = 0x0123456789ABCDEFull;
    return record;
}

struct Exchange : ::testing::Test {
    Exchange()
    {
        sender.reset();
        sender.SetNumPlayers(2);
    }
    bool Deliver(const NetOutPacket& stream)
    {
        NetInPacket payload(stream.GetData(), stream.GetBitSize(), false);
        return NetBoardsRankings::net_read_state_peer_ranking_callback(payload, &sender, nullptr);
    }
    NetMatchPeer sender;
    NetSizedOutPacket<NetBoardsRankings::kPacketBytes> stream;
};

TEST_F(Exchange, EachRecordOfAStreamGoesToItsOwnPlayer)
{
    // Player 1 goes first, so a reader that went by position instead of the written index would
    // swap ranks 2 and 9. The scores need a sign (-40) and more than 32 bits (1 << 40).
    NetBoardsRankings::WriteRecord(stream, 1, Record(2, -40));
    NetBoardsRankings::WriteRecord(stream, 0, Record(9, 1LL << 40));
    // Two records take exactly twice kRecordBits, so the stream has no room for a count.
    EXPECT_EQ(stream.GetBitSize(), 2 * NetBoardsRankings::kRecordBits);
    ASSERT_TRUE(Deliver(stream));
    const NetMatchPlayer& first = sender.GetPlayer(0);
    const NetMatchPlayer& second = sender.GetPlayer(1);
    ASSERT_TRUE(first.HasRankingRecords());
    ASSERT_TRUE(second.HasRankingRecords());
    EXPECT_EQ(first.GetRankingRecords().uRank, 9u);
    EXPECT_EQ(first.GetRankingRecords().iScore, 1LL << 40);
    EXPECT_EQ(second.GetRankingRecords().uRank, 2u);
    EXPECT_EQ(second.GetRankingRecords().iScore, -40);
    const NetBoardRecord& r = second.GetRankingRecords();
    EXPECT_EQ(r.userFields.uWins, 5u);
    EXPECT_EQ(r.userFields.uLosses, 6u);
    EXPECT_EQ(r.userFields.uBestWinStreak, 7u);
    EXPECT_EQ(r.userFields.uCurrentWinStreak, 8u);
    EXPECT_EQ(r.userFields.uSkill, 3u);
    EXPECT_EQ(r.userFields.eNationality, second.GetNationality());
    EXPECT_EQ(r.uDateTime, 0x0123456789ABCDEFull);
}

TEST_F(Exchange, ARecordForAPlayerTheSenderLacksOrCutShortIsRefused)
{
    // Two players have indices 0 and 1, so 2 is the first one out of range.
    NetBoardsRankings::WriteRecord(stream, 2, Record(1, 1));
    EXPECT_FALSE(Deliver(stream));

    NetSizedOutPacket<NetBoardsRankings::kPacketBytes> cut;
    NetBoardsRankings::WriteRecord(cut, 0, Record(1, 1));
    // The index is valid here and the last eight bits are missing, so only the length can cause
    // the refusal.
    NetInPacket payload(cut.GetData(), cut.GetBitSize() - 8, false);
    EXPECT_FALSE(NetBoardsRankings::net_read_state_peer_ranking_callback(payload, &sender, nullptr));
    EXPECT_FALSE(sender.GetPlayer(0).HasRankingRecords());
}

} // namespace
