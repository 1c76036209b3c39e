#include "collision/world/SAPGroupEndPoints.h"

#include <algorithm>

namespace {

// Insertion sort is linear on an array whose boxes moved little since its
// last sort; past this many moves an entry, a full sort is cheaper.
constexpr uint64_t kInsertionMovesPerEntry = 8;

bool KeyLess(const SAPKeyedEndPoint& a, const SAPKeyedEndPoint& b)
{
    return a.Key() < b.Key();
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
    uint64_t budget = kInsertionMovesPerEntry * count;
    bool sorted = true;
    for (uint32_t next = 1; next < count && sorted; ++next) {
        const SAPKeyedEndPoint moving = points[next];
        uint32_t position = next;
        for (; position > 0 && KeyLess(moving, points[position - 1]); --position) {
            points[position] = points[position - 1];
            if (--budget == 0) {
                sorted = false;
                --position;
                break;
            }
        }
        points[position] = moving;
    }
    if (!sorted)
        std::sort(points, points + count, KeyLess);
    for (uint32_t position = 0; position < count; ++position)
        boxes[points[position].m_point.GetIndex()].Position(points[position].m_point.IsMax(), axis) = position;
    m_bSorted = true;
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
