/*
 * Converts ranking entries between host form and their stored big-endian bytes, maps character
 * hashes to record codes, and turns the rows of a download into a finished table. rnkFillTable
 * works on the caller's table in place: it clears the entries, copies in the rows that pass its
 * checks, has Order sort them by score and FixRanks number them by position, and stores the day
 * last. Nothing here takes a lock or keeps state between calls, so guarding the table is up to the
 * caller.
 */
#include <cstring>

#include "foundation/VornHash.h"
#include "online/NetLog.h"
#include "online/wfc/Com.h"
#include "online/wfc/Rnk.h"
#include "platform/BigEndianBytes.h"

namespace {

struct CharacterCode {
    uint32_t hash;
    uint8_t code;
};

// These codes are what the records hold, so changing one would show existing records with another
// character. No row uses 0, which is the answer for an unknown hash.
constexpr CharacterCode kCharacterCodes[] = {
    {Hash("pobo"), 1},           {Hash("tomlin"), 2},          {Hash("petalyn"), 3},   {Hash("dexro"), 4},
    {Hash("skatto"), 5},         {Hash("grumbolo"), 6},        {Hash("pemberly"), 7},  {Hash("lootzobrothers"), 8},
    {Hash("squeakrun"), 9},      {Hash("drovik"), 10},         {Hash("gravemoor"), 11}, {Hash("dorranbryce"), 12},
    {Hash("ridgeclaw"), 13},     {Hash("wingpod"), 14},        {Hash("sorelbike"), 15}, {Hash("sorelforklift"), 16},
    {Hash("cumbio"), 32},        {Hash("vesper"), 48},         {Hash("zarella"), 96},  {Hash("kivocar"), 64},
    {Hash("fenn"), 80},          {Hash("mii"), 112},
};

// The 4 bytes skipped are the table's Day. The last entry, index 30, starts at 4 + 30 * 40 = 1204
// and ends at 1244, exactly kRnkTabBytes.
uint8_t* Entry(uint8_t* table, int32_t index) { return table + 4 + index * kRnkEntBytes; }
uint32_t Score(const uint8_t* entry) { return host_bytes::Load32(entry + kRnkEntScoreAt); }
int32_t Rank(const uint8_t* entry) { return static_cast<int32_t>(host_bytes::Load32(entry + kRnkEntRankAt)); }
void SetRank(uint8_t* entry, int32_t rank) { host_bytes::Store32(entry + kRnkEntRankAt, static_cast<uint32_t>(rank)); }

// Every pair of positions is compared both ways, so the entries end best
// first whatever their order before; scores compare unsigned, which puts the
// empty ones last.
void Order(uint8_t* table)
{
    // After pass i the first i + 1 entries are in falling order: scores 5, 9, 7 are unchanged by
    // pass 0, become 9, 5, 7 in pass 1 and 9, 7, 5 in pass 2. Starting j at i + 1 with the same
    // test would sort the other way round.
    for (int32_t i = 0; i < kRnkSortedEntries; ++i)
        for (int32_t j = 0; j < kRnkSortedEntries; ++j)
            if (Score(Entry(table, i)) > Score(Entry(table, j))) {
                uint8_t scratch[kRnkEntBytes];
                std::memcpy(scratch, Entry(table, i), kRnkEntBytes);
                std::memcpy(Entry(table, i), Entry(table, j), kRnkEntBytes);
                std::memcpy(Entry(table, j), scratch, kRnkEntBytes);
            }
}

// The top list counts from 1. The other views carry the server's ranks on
// the rows they got; the ranks between and around them are counted on from
// the nearest given rank, downwards from the top and upwards from the bottom
// at once.
void FixRanks(uint8_t* table, int32_t order)
{
    if (order == 0) {
        for (int32_t k = 0; k < kRnkEntries; ++k)
            SetRank(Entry(table, k), k + 1);
        return;
    }
    // With rows ranked 41, 42, 43 and empty entries below, down starts at 41 in entry 0 and
    // reaches 70 in entry 29. up meets its first rank at k = 15 in entry 14, where down has
    // already put 55, and counts back to 41 in entry 0. If no entry has a rank, both stay 0 and
    // nothing is written.
    int32_t down = 0, up = 0;
    for (int32_t k = 0; k < kRnkEntries; ++k) {
        uint8_t* lower = Entry(table, k);
        if (down != 0)
            SetRank(lower, ++down);
        if (Rank(lower) != 0)
            down = Rank(lower);
        uint8_t* upper = Entry(table, kRnkEntries - 1 - k);
        if (up != 0)
            SetRank(upper, --up);
        if (Rank(upper) != 0)
            up = Rank(upper);
    }
}

} // namespace

void rnkEncodeEnt(const rnkEnt& entry, uint8_t* bytes)
{
    // Clears the padding as well: a record's checksum covers all 40 bytes, so leftovers there
    // would change it.
    std::memset(bytes, 0, kRnkEntBytes);
    host_bytes::Store32(bytes + kRnkEntRankAt, static_cast<uint32_t>(entry.Rank));
    host_bytes::Store32(bytes + kRnkEntScoreAt, static_cast<uint32_t>(entry.Score));
    std::memcpy(bytes + kRnkEntNameAt, entry.Name, kRnkNameChars);
    // A name that fills the field loses its last character, so at most 21 are kept.
    bytes[kRnkEntNameAt + kRnkNameChars - 1] = 0;
    std::memcpy(bytes + kRnkEntFriendCodeAt, entry.FriendCodePacked, sizeof entry.FriendCodePacked);
    bytes[kRnkEntNationalityAt] = entry.Nationality;
    bytes[kRnkEntCharacterAt] = entry.Character;
}

void rnkDecodeEnt(const uint8_t* bytes, rnkEnt& entry)
{
    entry.Rank = static_cast<int32_t>(host_bytes::Load32(bytes + kRnkEntRankAt));
    entry.Score = static_cast<int32_t>(host_bytes::Load32(bytes + kRnkEntScoreAt));
    std::memcpy(entry.Name, bytes + kRnkEntNameAt, kRnkNameChars);
    entry.Name[kRnkNameChars - 1] = '\0'; // whatever a download stored
    std::memcpy(entry.FriendCodePacked, bytes + kRnkEntFriendCodeAt, sizeof entry.FriendCodePacked);
    entry.Nationality = bytes[kRnkEntNationalityAt];
    entry.Character = bytes[kRnkEntCharacterAt];
}

uint8_t rnkCharacterCode(uint32_t hash)
{
    for (const CharacterCode& row : kCharacterCodes)
        if (row.hash == hash)
            return row.code;
    return 0;
}

uint32_t rnkCharacterHash(uint8_t code)
{
    if (code == 0)
        return 0;
    for (const CharacterCode& row : kCharacterCodes)
        if (row.code == code)
            return row.hash;
    return 0;
}

rnkFillCounts rnkFillTable(uint8_t* table, int32_t order, const rnkRow* rows, uint32_t count, int32_t day)
{
    rnkFillCounts counts{};
    // The last entry is cleared too: left over from an earlier download it
    // would be ordered back into the table.
    std::memset(Entry(table, 0), 0, kRnkSortedEntries * kRnkEntBytes);
    // Skipped rows do not use up a place, so good rows after them still get in.
    for (uint32_t r = 0; r < count && counts.Taken < kRnkSortedEntries; ++r) {
        const rnkRow& row = rows[r];
        if (row.Size == 0 || !row.Data)
            continue;
        // A whole record is 44 bytes: 4 of checksum, 40 of entry. Anything beyond that is ignored.
        if (row.Size < kRnkConBytes) {
            ++counts.Short;
            net_printf("*** rnk: Short record on idx %u (%u bytes)\n", r, row.Size);
            continue;
        }
        const uint8_t* ent = row.Data + 4;
        if (host_bytes::Load32(row.Data) != comCrc32(0, ent, kRnkEntBytes)) {
            ++counts.BadChecksum;
            net_printf("*** rnk: Checksum fail on idx %u\n", r);
            continue;
        }
        uint8_t* entry = Entry(table, counts.Taken++);
        std::memcpy(entry, ent, kRnkEntBytes);
        entry[kRnkEntNameAt + kRnkNameChars - 1] = 0;
        // Done on the copy and after the check, because the checksum was made with Rank 0.
        SetRank(entry, static_cast<int32_t>(row.Order));
    }
    net_printf("*** rnk: Got %d entries\n", counts.Taken);
    // Sorting comes first, since FixRanks numbers the entries by position.
    Order(table);
    FixRanks(table, order);
    host_bytes::Store32(table, static_cast<uint32_t>(day));
    return counts;
}
