#pragma once

#include <cstdint>

// The record of `hash` among `count` records sorted by their `hash` field
// (unsigned); null when absent. The bounds stay unsigned at both ends of the
// range, so hashes 0 and 0xFFFFFFFF are found like any other.
template <typename T>
T* FindSortedByHash(T* records, uint32_t count, uint32_t hash)
{
    uint32_t lower = 0;
    uint32_t size = count;
    while (size > 0) {
        const uint32_t middle = lower + size / 2;
        const uint32_t key = records[middle].hash;
        if (key == hash)
            return &records[middle];
        if (key < hash) {
            lower = middle + 1;
            size -= size / 2 + 1;
        } else {
            size /= 2;
        }
    }
    return nullptr;
}
