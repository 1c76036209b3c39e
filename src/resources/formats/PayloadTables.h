#pragma once

#include <cstdint>

#include "resources/formats/ChunkPayload.h"
#include "resources/formats/WordMarks.h"

// The tables of an image that a chunk handler checks whole before it swaps
// a byte: each table named by a relocated pointer must lie inside the
// payload after the header, and no word may belong to two of them (it
// would be swapped twice).
class PayloadTables {
public:
    PayloadTables(const ChunkPayload& payload, uint32_t headerSize) : m_payload(payload), m_headerSize(headerSize)
    {
        m_marks.Reset(payload.Size());
        m_marks.Claim(0, headerSize);
    }

    // The table the pointer at `field` names: after the header, 4-aligned,
    // inside the payload for `count` records and claimed by nothing else;
    // its offset goes to `offset`. An empty table is never read, so its
    // pointer is not looked at (offset 0).
    bool Claim(uint32_t field, uint32_t count, uint32_t recordSize, uint32_t* offset)
    {
        *offset = 0;
        if (count == 0)
            return true;
        if (count > m_payload.Size() / recordSize)
            return false;
        return m_payload.PointerTarget(field, count * recordSize, m_headerSize, true, offset) &&
               m_marks.Claim(*offset, count * recordSize);
    }

    // Claims `bytes` at `offset`, which lie inside the payload.
    bool ClaimBytes(uint32_t offset, uint32_t bytes) { return m_marks.Claim(offset, bytes); }

private:
    const ChunkPayload& m_payload;
    uint32_t m_headerSize;
    WordMarks m_marks;
};

// Runs a check of a whole image (Check(payload), its Run(error), then its
// SwapToHost()) on a payload of at least `headerSize` bytes; false, with
// the reason in `error` and nothing written, when it fails.
template <typename Check>
bool CheckThenSwap(const ChunkPayload& payload, uint32_t headerSize, const char** error)
{
    if (payload.Size() < headerSize) {
        *error = "shorter than its header";
        return false;
    }
    Check check(payload);
    if (!check.Run(error))
        return false;
    check.SwapToHost();
    return true;
}
