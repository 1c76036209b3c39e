/*
 * Checks how downloaded ranking rows become a stored table. Rows builds records, each a four-byte
 * checksum followed by an encoded entry; Table passes them to rnkFillTable over a buffer full of
 * old bytes, and At decodes single entries back out. The tests cover ranks, ordering, dropped
 * records, clearing and names, and the last one the mapping between character codes and name
 * hashes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RankingsFuzz.h"
#include "foundation/VornHash.h"
#include "online/wfc/Rnk.h"

namespace {

// The entry starts zeroed and the copy stops one character short of the field, so a longer name
// still ends in a terminator.
rnkEnt Entry(const char* name, int32_t score)
{
    rnkEnt entry{};
    entry.Score = score;
    std::strncpy(entry.Name, name, kRnkNameChars - 1);
    entry.Character = 4;
    return entry;
}

// Rows as a download hands them over, built by the record writer.
struct Rows {
    void Add(uint32_t position, const rnkEnt& entry)
    {
        // The first three bytes of the written row come before the record and are left off; what
        // remains starts with the checksum.
        const std::string row = rankings_fuzz::Row(static_cast<uint16_t>(position), entry);
        records.emplace_back(row.begin() + 3, row.end());
        orders.push_back(position);
    }
    // The view points into the buffers of records, so it holds only while this object lives and no
    // row is added or resized.
    std::vector<rnkRow> View()
    {
        std::vector<rnkRow> view;
        for (size_t i = 0; i < records.size(); ++i)
            view.push_back({orders[i], records[i].data(), static_cast<uint32_t>(records[i].size())});
        return view;
    }
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint32_t> orders;
};

struct Table {
    Table() { std::memset(bytes, 0x5A, sizeof bytes); } // whatever an earlier download left
    rnkFillCounts Fill(int32_t order, Rows& rows)
    {
        const std::vector<rnkRow> view = rows.View();
        return rnkFillTable(bytes, order, view.data(), static_cast<uint32_t>(view.size()), 739123);
    }
    rnkEnt At(int32_t index) const
    {
        rnkEnt entry;
        // Entries start after the table's first four bytes, which hold the number given last to
        // rnkFillTable.
        rnkDecodeEnt(bytes + 4 + index * kRnkEntBytes, entry);
        return entry;
    }
    uint8_t bytes[kRnkTabBytes];
};

TEST(RankingsTable, RowsAroundThePlayerRankedFrom41AreCountedOnTo70)
{
    Rows rows;
    // Rank 41 gets ~50041 = -50042 and rank 48 gets ~50048 = -50049. Read as unsigned, the first
    // is the larger, so score order and rank order agree.
    for (uint32_t rank = 41; rank <= 48; ++rank)
        rows.Add(rank, Entry("Near", ~(50000 + static_cast<int32_t>(rank)))); // complemented times: the best largest
    Table table;
    EXPECT_EQ(table.Fill(1, rows).Taken, 8);
    // The eight rows fill ranks 41 to 48; the empty entries after them still count on, 49 to 70.
    for (int32_t i = 0; i < kRnkEntries; ++i)
        EXPECT_EQ(table.At(i).Rank, 41 + i) << "entry " << i;
    EXPECT_EQ(table.At(30).Score, 0);
}

TEST(RankingsTable, TheTopListIsOrderedByScoreAsUnsignedAndNumberedFromOne)
{
    Rows rows;
    // Positions 9, 3 and 4 must not show up as ranks: the top list numbers its entries 1, 2, 3
    // after ordering.
    rows.Add(9, Entry("Low", 5));
    rows.Add(3, Entry("High", -7)); // 0xFFFFFFF9 as unsigned: the best
    rows.Add(4, Entry("Mid", 1000));
    Table table;
    table.Fill(0, rows);
    EXPECT_STREQ(table.At(0).Name, "High");
    EXPECT_STREQ(table.At(1).Name, "Mid");
    EXPECT_STREQ(table.At(2).Name, "Low");
    EXPECT_EQ(table.At(3).Score, 0);
    for (int32_t i = 0; i < kRnkEntries; ++i)
        EXPECT_EQ(table.At(i).Rank, i + 1);
    // The number is stored high byte first: 739123 is 00 0B 47 33.
    EXPECT_EQ(static_cast<int32_t>(table.bytes[0] << 24 | table.bytes[1] << 16 | table.bytes[2] << 8 | table.bytes[3]),
              739123);
}

TEST(RankingsTable, RecordsWithABadChecksumOrCutShortAreDroppedAndCounted)
{
    Rows rows;
    rows.Add(1, Entry("Kept", 50));
    rows.Add(2, Entry("Forged", 60));
    // The first 4 steps over the checksum, the second is an offset within the entry.
    rows.records.back()[4 + 4] ^= 0x01; // the score changed after the checksum
    rows.Add(3, Entry("Short", 70));
    rows.records.back().resize(kRnkConBytes - 1);
    rows.Add(4, Entry("Empty", 80));
    rows.records.back().clear(); // no user data: skipped, not counted
    Table table;
    const rnkFillCounts counts = table.Fill(0, rows);
    EXPECT_EQ(counts.Taken, 1);
    EXPECT_EQ(counts.BadChecksum, 1);
    EXPECT_EQ(counts.Short, 1);
    EXPECT_STREQ(table.At(0).Name, "Kept");
    // Entry 1 is empty, so none of the dropped rows took a place in the table.
    EXPECT_EQ(table.At(1).Score, 0);
}

TEST(RankingsTable, NoRowsClearEveryEntryIncludingTheOrderingSpare)
{
    Rows rows;
    Table table;
    EXPECT_EQ(table.Fill(2, rows).Taken, 0);
    // The loop runs to kRnkSortedEntries, and the 0x5A fill would show as a nonzero score in an
    // entry left uncleared.
    for (int32_t i = 0; i < kRnkSortedEntries; ++i) {
        EXPECT_EQ(table.At(i).Score, 0) << "entry " << i;
        EXPECT_STREQ(table.At(i).Name, "");
    }
}

TEST(RankingsTable, AnUnterminatedNameIsCutToItsField)
{
    rnkEnt entry = Entry("", 10);
    std::memset(entry.Name, 'x', sizeof entry.Name); // the encoder terminates; forge the bytes after it
    Rows rows;
    rows.Add(1, entry);
    std::vector<uint8_t>& record = rows.records.back();
    record[4 + kRnkEntNameAt + kRnkNameChars - 1] = 'x';
    // The checksum covers the entry alone, from byte 4 on. Without a new one the record would be
    // dropped as damaged and its name never reach the table. It is stored high byte first, with
    // shifts 24, 16, 8 and 0.
    const uint32_t sum = comCrc32(0, record.data() + 4, kRnkEntBytes);
    for (int i = 0; i < 4; ++i)
        record[i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
    Table table;
    ASSERT_EQ(table.Fill(0, rows).Taken, 1);
    EXPECT_EQ(std::string(table.At(0).Name), std::string(kRnkNameChars - 1, 'x'));
}

TEST(RankingsTable, CharacterCodesMapBothWays)
{
    const struct {
        const char* id;
        uint8_t code;
    } cases[] = {{"pobo", 1}, {"sorelforklift", 16}, {"cumbio", 32}, {"vesper", 48}, {"kivocar", 64}, {"mii", 112}};
    for (const auto& c : cases) {
        EXPECT_EQ(rnkCharacterCode(Hash(c.id)), c.code) << c.id;
        EXPECT_EQ(rnkCharacterHash(c.code), Hash(c.id)) << c.id;
    }
    EXPECT_EQ(rnkCharacterCode(Hash("nobody")), 0);
    EXPECT_EQ(rnkCharacterHash(0), 0u);
    // 17 comes right after a code in use but belongs to no character, so it gives 0 like code 0.
    EXPECT_EQ(rnkCharacterHash(17), 0u);
}

} // namespace
