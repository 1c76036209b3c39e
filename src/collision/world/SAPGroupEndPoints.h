#pragma once

#include <cstdint>

#include "collision/body/BktVector.h"
#include "collision/world/SAPBox.h"

// The end points, on one axis, of the boxes of a key that never pairs with
// itself. They never pass each other in the broad phase, so a move only
// rewrites its own entry; the array is put in key order when a box of
// another key reads it. Each box records its entries' positions.
class SAPGroupEndPoints {
public:
    // Appends an end point whose key lies above every other; the array
    // stays in order. Returns its position.
    uint32_t Append(uint32_t index, bool isMax, const SAPKey& key);
    void Set(uint32_t position, const SAPKey& key)
    {
        m_data[position].m_point.m_fValue = key.m_fValue;
        m_data[position].m_iStamp = key.m_iStamp;
        m_bSorted = false;
    }
    // Drops the end point at `position`; the last one takes its place. The
    // boxes' positions on `axis` are kept.
    void Remove(uint32_t position, SAPBox* boxes, eSAPAxis axis);
    // Puts the array in key order, recording the new positions on `axis`.
    void Sort(SAPBox* boxes, eSAPAxis axis);
    // Forgets the end points and frees the room they took.
    void Clear()
    {
        m_data.Clear();
        m_scratch.Clear();
        m_bSorted = true;
        m_bSortedWhole = false;
    }
    // On a sorted array: the first position whose key is above `key`, and
    // the first whose value is at least `value`.
    uint32_t UpperBound(const SAPKey& key) const;
    uint32_t LowerBound(float value) const;

    uint32_t Size() const { return m_data.Size(); }
    const SAPKeyedEndPoint& operator[](uint32_t position) const { return m_data[position]; }
    const SAPKeyedEndPoint* Data() const { return m_data.begin(); }

private:
    // Puts the array in value order, keeping the order of equal values.
    void SortByValue();

    BktVector<SAPKeyedEndPoint> m_data;
    BktVector<SAPKeyedEndPoint> m_scratch; // room for the sort by value
    bool m_bSorted = true;
    bool m_bSortedWhole = false; // the last sort gave up on insertion
};
