/*
 * Checks what a match search lets into its table and how it keeps it, along with the types that
 * feed it. Blocked ids are turned away, other matches enter until the table is full, and a reorder
 * rearranges the entries in place. Filters are checked as one packed 32-bit word, options as the
 * fixed-size bytes they travel in. Each search test calls InitCommon before adding matches, and a
 * second call starts over with an empty table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TTYCapture.h"
#include "online/match/NetMatchFilters.h"
#include "online/match/NetMatchFound.h"
#include "online/match/NetMatchSearch.h"
#include "online/match/NetMatchesBlocked.h"

namespace {

// Laps serve as a mark on the entry: a test adds the same id twice with different laps and reads
// them back to see which version the table holds.
NetMatchFound Found(NetMatchId id, uint32_t laps, uint16_t latency = 0)
{
    NetMatchFound found;
    found.id = id;
    found.uLatency = latency;
    found.options.SetLaps(laps);
    return found;
}

// The table's ids in order.
std::vector<NetMatchId> Ids(const NetMatchSearch& search)
{
    std::vector<NetMatchId> ids;
    for (uint32_t i = 0; i < search.GetFoundNum(); ++i)
        ids.push_back(search.GetMatchFound(i)->id);
    return ids;
}

TEST(NetMatchesBlocked, KeepsTheTenMostRecentDistinctIds)
{
    NetMatchesBlocked blocked;
    for (NetMatchId id = 1; id <= 11; ++id)
        blocked.Add(id);
    EXPECT_EQ(blocked.GetNum(), 10);
    EXPECT_FALSE(blocked.IsBlocked(1)); // overwritten by the eleventh
    for (NetMatchId id = 2; id <= 11; ++id)
        EXPECT_TRUE(blocked.IsBlocked(id)) << id;

    // An id kept already moves nothing: the next new id still replaces 2.
    blocked.Add(5);
    // Had the repeated 5 taken a slot, it would have replaced 2 and this 12 would have replaced 3,
    // so the check that 3 is still blocked tells the two cases apart.
    blocked.Add(12);
    EXPECT_EQ(blocked.GetNum(), 10);
    EXPECT_FALSE(blocked.IsBlocked(2));
    EXPECT_TRUE(blocked.IsBlocked(3));
    EXPECT_TRUE(blocked.IsBlocked(5));
    EXPECT_TRUE(blocked.IsBlocked(12));
}

TEST(NetMatchSearch, BlockedMatchesNeverEnterAndARepeatRefreshesItsEntryInPlace)
{
    NetMatchesBlocked blocked;
    blocked.Add(4);
    NetMatchSearch search;
    search.InitCommon(NetMatchFilters{}, NetMatchOptions{}, NetLocals{}, &blocked);
    search.AddMatchFound(Found(3, 2));
    search.AddMatchFound(Found(4, 2));
    search.AddMatchFound(Found(7, 2));
    // Id 3 is listed already, so slot 0 goes from 2 laps to 9 and from latency 0 to 120, and no
    // third entry is made.
    search.AddMatchFound(Found(3, 9, 120));
    EXPECT_EQ(Ids(search), (std::vector<NetMatchId>{3, 7}));
    EXPECT_EQ(search.GetMatchFound(0)->options.GetLaps(), 9u);
    EXPECT_EQ(search.GetMatchFound(0)->uLatency, 120);

    // A new search empties the table; without a blocked list every id enters.
    search.InitCommon(NetMatchFilters{}, NetMatchOptions{}, NetLocals{}, nullptr);
    EXPECT_EQ(search.GetFoundNum(), 0);
    search.AddMatchFound(Found(4, 2));
    EXPECT_EQ(Ids(search), (std::vector<NetMatchId>{4}));
}

TEST(NetMatchSearch, AFullTableDropsEvenAListedIdWithTheWarning)
{
    NetMatchSearch search;
    search.InitCommon(NetMatchFilters{}, NetMatchOptions{}, NetLocals{}, nullptr);
    for (NetMatchId id = 0; id < NetMatchSearch::kMaxMatchesFound; ++id)
        search.AddMatchFound(Found(id, 1));
    // The capture starts after the fill, so the count of 2 covers the two adds below alone. With
    // no room left, id 0 keeps its old 1 lap although it is in the table.
    TTYCapture tty(tty::kNetwork);
    search.AddMatchFound(Found(0, 6));
    search.AddMatchFound(Found(99, 6));
    EXPECT_EQ(CountOf(tty.Take(), "NetMatchSearch::AddMatchFound - Warning no space for match found\n"), 2);
    EXPECT_EQ(search.GetFoundNum(), NetMatchSearch::kMaxMatchesFound);
    EXPECT_EQ(search.GetMatchFound(0)->options.GetLaps(), 1u);
}

TEST(NetMatchSearch, ReorderingCopiesThroughPointersIntoTheTableItself)
{
    NetMatchSearch search;
    search.InitCommon(NetMatchFilters{}, NetMatchOptions{}, NetLocals{}, nullptr);
    for (NetMatchId id = 10; id < 14; ++id)
        search.AddMatchFound(Found(id, static_cast<uint32_t>(id - 9), static_cast<uint16_t>(id * 10)));

    const NetMatchFound* same[4];
    for (uint32_t i = 0; i < 4; ++i)
        same[i] = search.GetMatchFound(i);
    search.ReorderMatchesFound(same);
    EXPECT_EQ(Ids(search), (std::vector<NetMatchId>{10, 11, 12, 13}));

    // Copying slot by slot without saving the old entries would fail here: slot 0 takes 12, then
    // slot 1 would read slot 0 and get 12 instead of 10, ending in 12, 12, 13, 12.
    const NetMatchFound* order[4] = {search.GetMatchFound(2), search.GetMatchFound(0), search.GetMatchFound(3),
                                     search.GetMatchFound(1)};
    search.ReorderMatchesFound(order);
    EXPECT_EQ(Ids(search), (std::vector<NetMatchId>{12, 10, 13, 11}));
    // Laps and latency were derived from the id, so each entry shows that it moved whole: id 12
    // must still carry 3 laps and a latency of 120.
    for (uint32_t i = 0; i < 4; ++i) {
        const NetMatchFound& entry = *search.GetMatchFound(i);
        EXPECT_EQ(entry.options.GetLaps(), static_cast<uint32_t>(entry.id - 9)) << i;
        EXPECT_EQ(entry.uLatency, entry.id * 10) << i;
    }
}

TEST(NetMatchFilters, FieldsTakeTheirBitsFromBit31Down)
{
    NetMatchFilters filters;
    filters.SetMinSlotsFree(-2);
    filters.SetSlotType(NetMatchFilters::SLOT_SPECTATOR);
    filters.SetRoundState(true);
    filters.SetFriends(true);
    // The leading 0xFE is -2 in eight-bit two's complement. Friends is bit 12: swapping it for
    // nationality below sets bit 13 instead, so 0x5000 becomes 0x6000.
    EXPECT_EQ(filters.GetWord(), 0xFE025000u);
    EXPECT_EQ(filters.GetMinSlotsFree(), -2);
    EXPECT_EQ(filters.GetSlotType(), NetMatchFilters::SLOT_SPECTATOR);
    EXPECT_FALSE(filters.GetMatchMode());
    EXPECT_TRUE(filters.GetRoundState());
    EXPECT_FALSE(filters.GetNationality());
    EXPECT_TRUE(filters.GetFriends());
    filters.SetFriends(false);
    filters.SetNationality(true);
    EXPECT_EQ(filters.GetWord(), 0xFE026000u);
}

TEST(NetMatchFound, OptionsTravelAsTheirWireFormPaddedWithZerosTo64Bytes)
{
    NetMatchOptions options;
    options.SetLaps(7);
    options.SetStage(0x42);
    options.SetVexaMiles(123456);
    options.SetLobbyName(u"Grand Lobby");
    // The array is left uninitialised, so zeros found in the padding were put there by the writer.
    // The extra last byte is a guard that must survive the write.
    uint8_t bytes[kNetMatchOptionsGameDataBytes + 1];
    bytes[kNetMatchOptionsGameDataBytes] = 0xEE;
    NetWriteOptionsGameData(options, bytes);
    EXPECT_EQ(bytes[kNetMatchOptionsGameDataBytes], 0xEE); // nothing past 64
    EXPECT_EQ(bytes[0], static_cast<uint8_t>(options.GetPackedWord() >> 56));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 16)), "Grand Lobby");
    for (uint32_t i = NetMatchOptions::kWireBytes; i < kNetMatchOptionsGameDataBytes; ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    NetMatchOptions read;
    ASSERT_TRUE(NetReadOptionsGameData(bytes, kNetMatchOptionsGameDataBytes, read));
    EXPECT_EQ(read.GetPackedWord(), options.GetPackedWord());
    EXPECT_EQ(read.GetVexaMiles(), 123456u);
    EXPECT_STREQ(read.GetLobbyName(), "Grand Lobby");

    // Too few bytes: refused, the options unchanged.
    NetMatchOptions untouched;
    EXPECT_FALSE(NetReadOptionsGameData(bytes, kNetMatchOptionsGameDataBytes - 1, untouched));
    EXPECT_EQ(untouched.GetLaps(), NetMatchOptions{}.GetLaps());
}

} // namespace
