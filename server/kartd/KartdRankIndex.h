#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

// Where each ranking row stands, kept in memory beside the store so that
// every read, over a time window or round a profile's own row, looks only
// at what it answers with: a row's rank comes from counts, not from a walk
// past the rows before it.
//
// Each table has a list of every region's rows and one per region. A list
// keeps its rows in blocks by the time of their last score (a block holds
// rows of one stretch of time, up to kMaxBlock of them), each block sorted
// in both ranking orders. A time window then takes the blocks inside it
// whole and filters only the one or two it cuts: a count is a binary search
// a block, a read a merge of the blocks' sorted rows.
class KartdRankIndex {
public:
    // One ranking row's place: the order is by score (higher first, or
    // lower first when ascending), then the earlier score, then the lower
    // profile id, so that every reader sees one order.
    struct Entry {
        int32_t score = 0;
        uint32_t updated = 0; // seconds
        uint32_t profileId = 0;
        uint8_t region = 0;
    };
    // The rows a read sees: one table, one region (255: every region), the
    // rows scored at `oldest` or later, in one order.
    struct View {
        uint32_t table = 0;
        uint8_t region = 255;
        bool ascending = false;
        uint32_t oldest = 0;
    };
    struct Ranked {
        Entry entry;
        uint32_t order = 0; // 1 for the best row of the view
    };

    // Replaces the index with these rows of `table`; a bulk load's rows may
    // come in any order.
    void Load(uint32_t table, std::vector<Entry> rows);
    // The profile's row of the table is now `row` (its earlier one, if any,
    // goes).
    void Put(uint32_t table, const Entry& row);

    // The view's first `limit` rows.
    std::vector<Ranked> Top(const View& view, size_t limit) const;
    // A window of `limit` rows with the profile's own in its middle, moved
    // back from the end of the view so that it stays full; empty when the
    // view does not hold the profile's row.
    std::vector<Ranked> Near(const View& view, uint32_t profileId, size_t limit) const;
    // The profile's row and its rank in the view, if the view holds it.
    std::optional<Ranked> Own(const View& view, uint32_t profileId) const;

    // Blocks of one list: beyond kMaxBlock rows a block splits in two; a
    // block shrunk below a quarter of it joins a neighbour.
    static constexpr size_t kMaxBlock = 1024;

private:
    struct Block {
        uint32_t oldest = 0, newest = 0; // may be wider than the rows once some go
        std::vector<Entry> sorted[2];    // best first: [0] higher scores first, [1] lower
    };
    struct List {
        std::vector<Block> blocks; // by time, oldest first
    };

    const List* Find(const View& view) const;
    static void Insert(List& list, const Entry& row);
    static void Erase(List& list, const Entry& row);
    static void Split(List& list, size_t at);
    static void Rebuild(Block& block, std::vector<Entry> rows);
    // Rows of the view ranked before `row`, and all of the view's rows.
    static uint32_t CountBefore(const List& list, const View& view, const Entry& row);
    static uint32_t Count(const List& list, const View& view);
    // Up to `limit` rows in the view's order from `from` (inclusive; null:
    // the best), or, `backward`, the rows before `from`, nearest first.
    static std::vector<Entry> Walk(const List& list, const View& view, const Entry* from, bool backward,
                                   size_t limit);

    static uint64_t Key(uint32_t table, uint32_t id) { return uint64_t{table} << 32 | id; }

    std::map<uint64_t, List> m_lists;                // by table and region (255: every region)
    std::unordered_map<uint64_t, Entry> m_rows;      // by table and profile
};
