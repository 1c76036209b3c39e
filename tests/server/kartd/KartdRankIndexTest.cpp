#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "KartdRankIndex.h"

namespace {

using Entry = KartdRankIndex::Entry;
using View = KartdRankIndex::View;

// The rankings worked out the plain way: every row of the view, sorted.
std::vector<Entry> Ranked(const std::map<uint32_t, Entry>& rows, const View& view)
{
    std::vector<Entry> ranked;
    for (const auto& [id, row] : rows)
        if ((view.region == 255 || row.region == view.region) && row.updated >= view.oldest)
            ranked.push_back(row);
    std::sort(ranked.begin(), ranked.end(), [&](const Entry& a, const Entry& b) {
        if (a.score != b.score)
            return view.ascending ? a.score < b.score : a.score > b.score;
        return a.updated != b.updated ? a.updated < b.updated : a.profileId < b.profileId;
    });
    return ranked;
}

void ExpectSame(const std::vector<KartdRankIndex::Ranked>& got, const std::vector<Entry>& ranked, size_t first,
                size_t count)
{
    ASSERT_EQ(got.size(), count);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(got[i].entry.profileId, ranked[first + i].profileId) << "row " << i;
        EXPECT_EQ(got[i].order, first + i + 1) << "row " << i;
    }
}

// Rows loaded, then scored again and again (most moving to the newest
// time, so blocks split, empty and join), read in every way a request can:
// both orders, every region and all, windows that cut blocks and that
// hold none; every answer is the plain way's.
TEST(KartdRankIndex, EveryReadMatchesTheRowsSortedThePlainWay)
{
    std::mt19937 random(7);
    constexpr uint32_t kTable = 2, kProfiles = 5000;
    std::map<uint32_t, Entry> rows;
    std::vector<Entry> loaded;
    // Scores from a small range, so that ties are common.
    const auto make = [&](uint32_t id, uint32_t updated) {
        return Entry{static_cast<int32_t>(random() % 200) - 100, updated, id, static_cast<uint8_t>(random() % 3)};
    };
    for (uint32_t id = 1; id <= kProfiles; ++id)
        loaded.push_back(rows[id] = make(id, random() % 1000));
    KartdRankIndex index;
    index.Load(kTable, loaded);
    index.Put(kTable + 1, Entry{5, 1, 1, 0}); // another table's row stays out
    uint32_t now = 1000;
    for (int round = 0; round < 6; ++round) {
        for (int put = 0; put < 3000; ++put) {
            const uint32_t id = 1 + random() % (kProfiles + 500); // some profiles new
            index.Put(kTable, rows[id] = make(id, now + random() % 2));
        }
        now += 10;
        for (const uint8_t region : {uint8_t{0}, uint8_t{2}, uint8_t{255}})
            for (const bool ascending : {false, true})
                for (const uint32_t oldest : {0u, 500u, now - 25, now + 5}) {
                    SCOPED_TRACE(testing::Message() << "round " << round << " region " << int(region) << " ascending "
                                                    << ascending << " oldest " << oldest);
                    const View view{kTable, region, ascending, oldest};
                    const std::vector<Entry> ranked = Ranked(rows, view);
                    ExpectSame(index.Top(view, 31), ranked, 0, std::min<size_t>(31, ranked.size()));
                    for (const size_t at : {size_t{0}, size_t{7}, ranked.size() / 2, ranked.size() - 3}) {
                        if (at >= ranked.size())
                            continue;
                        const uint32_t id = ranked[at].profileId;
                        const auto own = index.Own(view, id);
                        ASSERT_TRUE(own.has_value());
                        EXPECT_EQ(own->order, at + 1);
                        size_t first = at > 15 ? at - 15 : 0;
                        first = std::min(first, ranked.size() > 31 ? ranked.size() - 31 : 0);
                        ExpectSame(index.Near(view, id, 31), ranked, first, std::min<size_t>(31, ranked.size()));
                    }
                }
    }
    const View other{kTable, 1, false, now + 100};
    EXPECT_TRUE(index.Top(other, 31).empty()) << "a window that holds nothing";
    EXPECT_TRUE(index.Near(other, 1, 31).empty());
    EXPECT_FALSE(index.Own(View{kTable, 255, false, 0}, kProfiles + 1000).has_value()) << "a profile without a row";
}

} // namespace
