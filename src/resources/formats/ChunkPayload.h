#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/ByteOrder.h"
#include "platform/os/HostArena.h"

// Checks and swaps for chunk handlers: a payload of `size` bytes at `data`,
// relocated (pointer fields that the file listed hold arena addresses).
class ChunkPayload {
public:
    ChunkPayload(char* data, uint32_t size) : m_data(data), m_size(size) {}

    uint32_t Size() const { return m_size; }

    // The host-order word at `offset` (a relocated pointer, or a field
    // swapped already).
    uint32_t HostWord(uint32_t offset) const
    {
        uint32_t v;
        std::memcpy(&v, m_data + offset, sizeof(v));
        return v;
    }

    // Swaps the stored word at `offset` to host order.
    void SwapWord(uint32_t offset) const
    {
        const uint32_t v = LoadBE32(m_data + offset);
        std::memcpy(m_data + offset, &v, sizeof(v));
    }

    // The payload offset that the relocated pointer at `field` targets, when
    // it points at `bytes` bytes inside the payload at or after `from`
    // (4-aligned when `aligned`). False for anything else, including a
    // pointer the file never relocated.
    bool PointerTarget(uint32_t field, uint32_t bytes, uint32_t from, bool aligned, uint32_t* target) const
    {
        const uint32_t base = ToArenaAddress(m_data);
        const uint32_t address = HostWord(field);
        if (address < base || address - base > m_size)
            return false;
        const uint32_t offset = address - base;
        if (offset < from || bytes > m_size - offset || (aligned && offset % 4 != 0))
            return false;
        *target = offset;
        return true;
    }

    // True when the relocated pointer at `field` points at a zero-terminated
    // text inside the payload.
    bool PointsAtText(uint32_t field) const
    {
        uint32_t offset = 0;
        return PointerTarget(field, 0, 0, false, &offset) &&
               std::memchr(m_data + offset, 0, m_size - offset) != nullptr;
    }

    template <typename T>
    T* At(uint32_t offset) const
    {
        return reinterpret_cast<T*>(m_data + offset);
    }

private:
    char* m_data;
    uint32_t m_size;
};
