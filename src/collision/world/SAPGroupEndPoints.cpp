#include "collision/world/SAPGroupEndPoints.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// Insertion sort is linear on an array whose boxes moved little since its
// last sort; past this many moves an entry, a full sort is cheaper. After a
// full sort the next try gives up sooner: boxes that swarm keep swarming.
constexpr uint64_t kInsertionMovesPerEntry = 8;
constexpr uint64_t kInsertionMovesAfterFullSort = 1;
constexpr uint32_t kRadixBits = 8;
constexpr uint32_t kRadixBuckets = 1u << kRadixBits;
constexpr uint32_t kRadixPasses = 32 / kRadixBits;

bool KeyLess(const SAPKeyedEndPoint& a, const SAPKeyedEndPoint& b)
{
    return a.Key() < b.Key();
}

// Moves each end point down past those whose key is above its own. Returns
// false once `budget` moves are spent, the array still holding every end
// point.
bool InsertionSort(SAPKeyedEndPoint* points, uint32_t count, uint64_t budget)
{
    for (uint32_t next = 1; next < count; ++next) {
        const SAPKeyedEndPoint moving = points[next];
        uint32_t position = next;
        for (; position > 0 && KeyLess(moving, points[position - 1]); --position) {
            if (budget-- == 0) {
                points[position] = moving;
                return false;
            }
            points[position] = points[position - 1];
        }
        points[position] = moving;
    }
    return true;
}

// The bits of a float, as an unsigned word in the floats' order (-0 just
// below +0).
uint32_t OrderedBits(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

} // namespace

uint32_t SAPGroupEndPoints::Append(uint32_t index, bool isMax, const SAPKey& key)
{
    return m_data.PushBack(SAPKeyedEndPoint{SAPEndPoint::Make(index, isMax, key.m_fValue), key.m_iStamp});
}

void SAPGroupEndPoints::Remove(uint32_t position, SAPBox* boxes, eSAPAxis axis)
{
    const uint32_t last = m_data.Size() - 1;
    if (position != last) {
        const SAPEndPoint moved = m_data[last].m_point;
        m_data[position] = m_data[last];
        boxes[moved.GetIndex()].Position(moved.IsMax(), axis) = position;
        m_bSorted = false;
    }
    m_data.PopBack();
}

void SAPGroupEndPoints::Sort(SAPBox* boxes, eSAPAxis axis)
{
    if (m_bSorted)
        return;
    SAPKeyedEndPoint* points = m_data.begin();
    const uint32_t count = m_data.Size();
    const uint64_t budget = (m_bSortedWhole ? kInsertionMovesAfterFullSort : kInsertionMovesPerEntry) * count;
    m_bSortedWhole = !InsertionSort(points, count, budget);
    if (m_bSortedWhole) {
        SortByValue();
        // Runs of equal values, by stamp (a run can be a whole swarm's
        // floor).
        for (uint32_t first = 0, stop = 1; first < count; first = stop++) {
            while (stop < count && points[stop].m_point.m_fValue == points[first].m_point.m_fValue)
                ++stop;
            if (stop - first > 1)
                std::sort(points + first, points + stop, KeyLess);
        }
    }
    for (uint32_t position = 0; position < count; ++position)
        boxes[points[position].m_point.GetIndex()].Position(points[position].m_point.IsMax(), axis) = position;
    m_bSorted = true;
}

// A radix sort, a byte a pass from the lowest; each pass is stable, and one
// in which every end point has the same byte is skipped.
void SAPGroupEndPoints::SortByValue()
{
    const uint32_t count = m_data.Size();
    if (count == 0)
        return;
    while (m_scratch.Size() < count)
        m_scratch.PushBack(SAPKeyedEndPoint{});
    uint32_t starts[kRadixPasses][kRadixBuckets] = {};
    for (const SAPKeyedEndPoint& point : m_data) {
        const uint32_t bits = OrderedBits(point.m_point.m_fValue);
        for (uint32_t pass = 0; pass < kRadixPasses; ++pass)
            ++starts[pass][bits >> (pass * kRadixBits) & (kRadixBuckets - 1)];
    }
    SAPKeyedEndPoint* from = m_data.begin();
    SAPKeyedEndPoint* to = m_scratch.begin();
    for (uint32_t pass = 0; pass < kRadixPasses; ++pass) {
        uint32_t* start = starts[pass];
        if (start[OrderedBits(from[0].m_point.m_fValue) >> (pass * kRadixBits) & (kRadixBuckets - 1)] == count)
            continue;
        uint32_t total = 0;
        for (uint32_t bucket = 0; bucket < kRadixBuckets; ++bucket)
            total += std::exchange(start[bucket], total);
        for (uint32_t i = 0; i < count; ++i)
            to[start[OrderedBits(from[i].m_point.m_fValue) >> (pass * kRadixBits) & (kRadixBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != m_data.begin())
        std::copy(from, from + count, m_data.begin());
}

uint32_t SAPGroupEndPoints::UpperBound(const SAPKey& key) const
{
    const SAPKeyedEndPoint* found =
        std::upper_bound(m_data.begin(), m_data.end(), key, [](const SAPKey& k, const SAPKeyedEndPoint& p) {
            return k < p.Key();
        });
    return static_cast<uint32_t>(found - m_data.begin());
}

uint32_t SAPGroupEndPoints::LowerBound(float value) const
{
    const SAPKeyedEndPoint* found =
        std::lower_bound(m_data.begin(), m_data.end(), value,
                         [](const SAPKeyedEndPoint& p, float v) { return p.m_point.m_fValue < v; });
    return static_cast<uint32_t>(found - m_data.begin());
}
