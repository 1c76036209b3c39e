#pragma once

#include <cstdint>

// The record whose key (`keyOf(record)`, unsigned) is `key` among `count`
// records sorted by it; null when absent. The bounds stay unsigned at both
// ends of the range, so keys 0 and 0xFFFFFFFF are found like any other.
template <typename T, typename KeyOf>
T* FindSorted(T* records, uint32_t count, uint32_t key, KeyOf keyOf)
{
    uint32_t lower = 0;
    uint32_t size = count;
    while (size > 0) {
        const uint32_t middle = lower + size / 2;
        const uint32_t k = keyOf(records[middle]);
        if (k == key)
            return &records[middle];
        if (k < key) {
            lower = middle + 1;
            size -= size / 2 + 1;
        } else {
            size /= 2;
        }
    }
    return nullptr;
}

// The same over records sorted by their `hash` field.
template <typename T>
T* FindSortedByHash(T* records, uint32_t count, uint32_t hash)
{
    return FindSorted(records, count, hash, [](const T& r) { return uint32_t{r.hash}; });
}
