/*
 * Answers ranking questions from memory: the best rows, a profile's own rank, and the rows around
 * it. Load and Put fill two stores that must agree: m_rows has the current row of each profile,
 * and the lists hold the same rows cut into blocks by time. Put finds a profile's former row in
 * m_rows and uses its exact values to take it out of the lists before the new one goes in. Reads
 * pick a list with Find, add up binary searches over its blocks for a rank, and merge the blocks'
 * sorted rows for a run of rows.
 */
#include "KartdRankIndex.h"

#include <algorithm>
#include <queue>

namespace {

using Entry = KartdRankIndex::Entry;

// Also the highest value a region can have, so Key(table, kEveryRegion) is the last list key of a
// table. A row whose own region is 255 is stored once, in this list only.
constexpr uint8_t kEveryRegion = 255;

// Whether `a` ranks before `b` in the order (higher scores first unless
// ascending; ties to the earlier score, then the lower profile id).
bool Before(const Entry& a, const Entry& b, bool ascending)
{
    // Only the score turns round with `ascending`; the ties below do not. One order is therefore
    // not the other reversed, which is why a block keeps two sorted copies.
    if (a.score != b.score)
        return ascending ? a.score < b.score : a.score > b.score;
    if (a.updated != b.updated)
        return a.updated < b.updated;
    return a.profileId < b.profileId;
}

// Tells whether the place PlaceOf found holds the row itself or just the next one after it. The
// region is no part of the order and is left out.
bool Same(const Entry& a, const Entry& b)
{
    return a.score == b.score && a.updated == b.updated && a.profileId == b.profileId;
}

bool InTime(const Entry& a, const Entry& b) { return a.updated != b.updated ? a.updated < b.updated : a.profileId < b.profileId; }

// The number of rows ranked before `row`, which is also its index if it is there. `rows` must be
// sorted with the same `ascending`. In scores 90, 70, 50, highest first, a row of 60 gives 2 and
// one of 95 gives 0.
size_t PlaceOf(const std::vector<Entry>& rows, const Entry& row, bool ascending)
{
    return static_cast<size_t>(
        std::lower_bound(rows.begin(), rows.end(), row,
                         [ascending](const Entry& a, const Entry& b) { return Before(a, b, ascending); }) -
        rows.begin());
}

} // namespace

void KartdRankIndex::Rebuild(Block& block, std::vector<Entry> rows)
{
    block.oldest = rows.empty() ? 0 : std::min_element(rows.begin(), rows.end(), InTime)->updated;
    block.newest = rows.empty() ? 0 : std::max_element(rows.begin(), rows.end(), InTime)->updated;
    // The flag doubles as the index into `sorted`: false is 0, true is 1.
    for (const bool ascending : {false, true}) {
        std::sort(rows.begin(), rows.end(), [ascending](const Entry& a, const Entry& b) { return Before(a, b, ascending); });
        block.sorted[ascending] = rows;
    }
}

void KartdRankIndex::Load(uint32_t table, std::vector<Entry> rows)
{
    // The map is ordered, so one range from region 0 to 255 takes out all lists of the table and
    // touches no other table's.
    m_lists.erase(m_lists.lower_bound(Key(table, 0)), m_lists.upper_bound(Key(table, kEveryRegion)));
    std::erase_if(m_rows, [table](const auto& row) { return row.first >> 32 == table; });
    std::sort(rows.begin(), rows.end(), InTime);
    std::map<uint8_t, std::vector<Entry>> byList;
    for (const Entry& row : rows) {
        // Expects one row per profile: m_rows keeps a single row for a key, while the lists take
        // each row they are given.
        m_rows[Key(table, row.profileId)] = row;
        byList[kEveryRegion].push_back(row);
        if (row.region != kEveryRegion)
            byList[row.region].push_back(row);
    }
    // Blocks half full, in time order: room to grow before they split.
    for (auto& [region, listRows] : byList) {
        List& list = m_lists[Key(table, region)];
        // With kMaxBlock 1024 the step is 512, so 1300 rows make blocks of 512, 512 and 276.
        for (size_t first = 0; first < listRows.size(); first += kMaxBlock / 2) {
            const auto end = listRows.begin() + static_cast<std::ptrdiff_t>(std::min(first + kMaxBlock / 2, listRows.size()));
            Rebuild(list.blocks.emplace_back(), std::vector<Entry>(listRows.begin() + static_cast<std::ptrdiff_t>(first), end));
        }
    }
}

void KartdRankIndex::Put(uint32_t table, const Entry& row)
{
    const auto old = m_rows.find(Key(table, row.profileId));
    if (old != m_rows.end()) {
        // The old row is erased by its old score, time and region, as these are what Erase
        // searches by; the new values would not find it.
        Erase(m_lists[Key(table, kEveryRegion)], old->second);
        if (old->second.region != kEveryRegion)
            Erase(m_lists[Key(table, old->second.region)], old->second);
    }
    Insert(m_lists[Key(table, kEveryRegion)], row);
    if (row.region != kEveryRegion)
        Insert(m_lists[Key(table, row.region)], row);
    // Written last, because `old` points at this same entry and Erase still needed its former
    // values.
    m_rows[Key(table, row.profileId)] = row;
}

void KartdRankIndex::Insert(List& list, const Entry& row)
{
    // The newest block whose time starts at or before the row's (a new
    // score is the newest, so this is mostly the last block).
    auto at = std::upper_bound(list.blocks.begin(), list.blocks.end(), row.updated,
                               [](uint32_t updated, const Block& block) { return updated < block.oldest; });
    // With blocks starting at 100 and 200, a row of time 150 lands on the second and steps back to
    // the first. A row of time 50 stays at the first, whose `oldest` then drops to 50.
    if (at != list.blocks.begin())
        --at;
    if (at == list.blocks.end())
        at = list.blocks.emplace(at);
    Block& block = *at;
    // A new block's bounds are both 0, so they are set outright; a minimum taken with 0 would
    // leave `oldest` stuck there.
    if (block.sorted[0].empty()) {
        block.oldest = block.newest = row.updated;
    } else {
        block.oldest = std::min(block.oldest, row.updated);
        block.newest = std::max(block.newest, row.updated);
    }
    for (const bool ascending : {false, true}) {
        std::vector<Entry>& rows = block.sorted[ascending];
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(PlaceOf(rows, row, ascending)), row);
    }
    // Comes last, since Split inserts into the vector of blocks and so ends the use of `at` and
    // `block`.
    if (block.sorted[0].size() > kMaxBlock)
        Split(list, static_cast<size_t>(at - list.blocks.begin()));
}

// Cuts a block at its middle row by time: of 1025 rows the earlier 512 stay and 513 go to a new
// block straight after it, which keeps the list in time order.
void KartdRankIndex::Split(List& list, size_t at)
{
    std::vector<Entry> rows = list.blocks[at].sorted[0];
    std::sort(rows.begin(), rows.end(), InTime);
    const auto half = rows.begin() + static_cast<std::ptrdiff_t>(rows.size() / 2);
    Block later;
    // Built before the erase below, which ends the use of `half`.
    Rebuild(later, std::vector<Entry>(half, rows.end()));
    rows.erase(half, rows.end());
    Rebuild(list.blocks[at], std::move(rows));
    list.blocks.insert(list.blocks.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(later));
}

void KartdRankIndex::Erase(List& list, const Entry& row)
{
    // Blocks' times may overlap where equal times straddle a split: every
    // block whose time holds the row's is looked in.
    for (size_t at = 0; at < list.blocks.size(); ++at) {
        Block& block = list.blocks[at];
        if (row.updated < block.oldest || row.updated > block.newest)
            continue;
        const size_t place = PlaceOf(block.sorted[0], row, false);
        if (place == block.sorted[0].size() || !Same(block.sorted[0][place], row))
            continue;
        block.sorted[0].erase(block.sorted[0].begin() + static_cast<std::ptrdiff_t>(place));
        std::vector<Entry>& other = block.sorted[1];
        // The row has another index in the ascending copy, so it is searched for again. It is
        // there, as both copies hold the same rows.
        other.erase(other.begin() + static_cast<std::ptrdiff_t>(PlaceOf(other, row, true)));
        const size_t size = block.sorted[0].size();
        if (size == 0) {
            list.blocks.erase(list.blocks.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (size < kMaxBlock / 4 && list.blocks.size() > 1) {
            // Joins the smaller of its neighbours, when the two fit in one.
            size_t with = at == 0 ? 1 : at - 1;
            if (at > 0 && at + 1 < list.blocks.size() &&
                list.blocks[at + 1].sorted[0].size() < list.blocks[at - 1].sorted[0].size())
                with = at + 1;
            // A block of 255 rows joins a neighbour of up to 769. With a larger one it stays
            // small, and a later erase from it tries again.
            if (size + list.blocks[with].sorted[0].size() <= kMaxBlock) {
                // Whichever neighbour was chosen, the pair is now `first` and `first + 1`, and the
                // joined rows keep the earlier place.
                const size_t first = std::min(at, with);
                std::vector<Entry> rows = list.blocks[first].sorted[0];
                rows.insert(rows.end(), list.blocks[first + 1].sorted[0].begin(), list.blocks[first + 1].sorted[0].end());
                Rebuild(list.blocks[first], std::move(rows));
                list.blocks.erase(list.blocks.begin() + static_cast<std::ptrdiff_t>(first) + 1);
            }
        }
        return;
    }
}

const KartdRankIndex::List* KartdRankIndex::Find(const View& view) const
{
    const auto found = m_lists.find(Key(view.table, view.region));
    return found != m_lists.end() ? &found->second : nullptr;
}

uint32_t KartdRankIndex::CountBefore(const List& list, const View& view, const Entry& row)
{
    uint32_t count = 0;
    for (const Block& block : list.blocks) {
        if (block.newest < view.oldest)
            continue;
        const std::vector<Entry>& rows = block.sorted[view.ascending];
        const size_t place = PlaceOf(rows, row, view.ascending);
        // `oldest` may be lower than the rows left in the block. That only sends it down the
        // filtering branch, which is slower but counts the same.
        if (block.oldest >= view.oldest)
            count += static_cast<uint32_t>(place);
        else
            count += static_cast<uint32_t>(std::count_if(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(place),
                                                         [&](const Entry& e) { return e.updated >= view.oldest; }));
    }
    return count;
}

uint32_t KartdRankIndex::Count(const List& list, const View& view)
{
    uint32_t count = 0;
    for (const Block& block : list.blocks) {
        if (block.newest < view.oldest)
            continue;
        const std::vector<Entry>& rows = block.sorted[0];
        if (block.oldest >= view.oldest)
            count += static_cast<uint32_t>(rows.size());
        else
            count += static_cast<uint32_t>(
                std::count_if(rows.begin(), rows.end(), [&](const Entry& e) { return e.updated >= view.oldest; }));
    }
    return count;
}

// Merges the blocks, each already sorted, through a heap with at most one cursor a block. Blocks
// with scores 90, 60 and 80, 70 give 90, 80, 70, 60. The cursors point into the list, so it must
// not change during the walk.
std::vector<Entry> KartdRankIndex::Walk(const List& list, const View& view, const Entry* from, bool backward,
                                        size_t limit)
{
    // One cursor a block: the next row it gives in the walk's direction.
    struct Cursor {
        const std::vector<Entry>* rows;
        std::ptrdiff_t at;
    };
    const bool ascending = view.ascending;
    // Moves the cursor past rows older than the view and tells whether a row is left. Only a block
    // that the window cuts has such rows to pass.
    const auto step = [&](Cursor& cursor) {
        const auto size = static_cast<std::ptrdiff_t>(cursor.rows->size());
        while (cursor.at >= 0 && cursor.at < size && (*cursor.rows)[static_cast<size_t>(cursor.at)].updated < view.oldest)
            cursor.at += backward ? -1 : 1;
        return cursor.at >= 0 && cursor.at < size;
    };
    // The heap's top is the row that comes next: the best going forward,
    // the nearest to `from` going back.
    const auto later = [&](const Cursor& a, const Cursor& b) {
        const Entry& x = (*a.rows)[static_cast<size_t>(a.at)];
        const Entry& y = (*b.rows)[static_cast<size_t>(b.at)];
        // std::priority_queue puts the greatest element on top, so the comparison is turned round:
        // going forward, x counts as less when y ranks before it.
        return backward ? Before(x, y, ascending) : Before(y, x, ascending);
    };
    std::priority_queue<Cursor, std::vector<Cursor>, decltype(later)> heap(later);
    for (const Block& block : list.blocks) {
        if (block.newest < view.oldest)
            continue;
        const std::vector<Entry>& rows = block.sorted[ascending];
        const auto place = static_cast<std::ptrdiff_t>(from ? PlaceOf(rows, *from, ascending) : 0);
        // Forward starts at `from` itself, or at the first row after it in this block. Backward
        // starts one before, which is -1 when the block has none, and step then drops the cursor.
        Cursor cursor{&rows, backward ? place - 1 : place};
        if (step(cursor))
            heap.push(cursor);
    }
    std::vector<Entry> walked;
    while (walked.size() < limit && !heap.empty()) {
        Cursor cursor = heap.top();
        heap.pop();
        walked.push_back((*cursor.rows)[static_cast<size_t>(cursor.at)]);
        cursor.at += backward ? -1 : 1;
        if (step(cursor))
            heap.push(cursor);
    }
    return walked;
}

std::vector<KartdRankIndex::Ranked> KartdRankIndex::Top(const View& view, size_t limit) const
{
    std::vector<Ranked> top;
    if (const List* list = Find(view))
        for (const Entry& row : Walk(*list, view, nullptr, false, limit))
            top.push_back({row, static_cast<uint32_t>(top.size() + 1)});
    return top;
}

std::optional<KartdRankIndex::Ranked> KartdRankIndex::Own(const View& view, uint32_t profileId) const
{
    const auto row = m_rows.find(Key(view.table, profileId));
    const List* list = Find(view);
    if (row == m_rows.end() || list == nullptr || row->second.updated < view.oldest ||
        (view.region != kEveryRegion && row->second.region != view.region))
        return std::nullopt;
    // CountBefore counts from zero: with 3 rows ahead in one block and 5 in another, the rank is
    // 9.
    return Ranked{row->second, CountBefore(*list, view, row->second) + 1};
}

std::vector<KartdRankIndex::Ranked> KartdRankIndex::Near(const View& view, uint32_t profileId, size_t limit) const
{
    std::vector<Ranked> near;
    const std::optional<Ranked> own = Own(view, profileId);
    if (limit == 0 || !own)
        return near;
    // Not null here, as Own gives nothing when there is no list.
    const List& list = *Find(view);
    const size_t at = own->order - 1;
    const size_t total = Count(list, view);
    size_t first = at > limit / 2 ? at - limit / 2 : 0;
    // With limit 10 and 100 rows, rank 50 is index 49 and the window starts at 44, so ranks 45 to
    // 54. Rank 98 would start at 92 but is held to 90, which gives ranks 91 to 100.
    first = std::min(first, total > limit ? total - limit : 0);
    // The rows come nearest first and are reversed into ranking order. The forward walk then
    // starts with the profile's own row, so that row is not taken twice.
    std::vector<Entry> rows = Walk(list, view, &own->entry, true, at - first);
    std::reverse(rows.begin(), rows.end());
    const std::vector<Entry> after = Walk(list, view, &own->entry, false, limit - rows.size());
    rows.insert(rows.end(), after.begin(), after.end());
    for (const Entry& row : rows)
        near.push_back({row, static_cast<uint32_t>(first + near.size() + 1)});
    return near;
}
