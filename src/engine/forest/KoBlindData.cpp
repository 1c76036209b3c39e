/*
 * Looks up blind data by hash, and keeps the process-wide table of type handlers. A block's
 * elements and a table's pairs go through one binary search, which relies on their hashes
 * ascending; lookups by type scan in order instead. Element hashes are compared as they stand in
 * memory, while pair hashes and values are converted from big-endian as they are read, so the
 * tables are never modified.
 */
#include "engine/forest/KoBlindData.h"

#include "foundation/DebugTTY.h"

namespace {

struct HandlerSlot {
    uint32_t typeHash;
    KoBlindData::TypeHandler handler;
};

constinit HandlerSlot s_typeHandlers[KoBlindData::kMaxTypeHandlers] = {};
constinit uint32_t s_typeHandlerQty = 0;

// Binary search over `count` entries `stride` bytes apart whose first word
// (read by `hashOf`) ascends as an unsigned number.
template <typename Entry, typename HashOf>
const Entry* Search(const Entry* entries, uint32_t count, uint32_t key, HashOf hashOf)
{
    // Signed 64-bit bounds let high reach -1: a count of 0 skips the loop, and a key below entry 0
    // ends it instead of wrapping.
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(count) - 1;
    while (low <= high) {
        const int64_t mid = low + (high - low) / 2;
        const uint32_t hash = hashOf(entries[mid]);
        if (hash < key)
            low = mid + 1;
        else if (hash > key)
            high = mid - 1;
        else
            return &entries[mid];
    }
    return nullptr;
}

template <typename Pair, typename Table>
const Pair* FindPair(const Table* table, uint32_t nameHash)
{
    // The pairs start right after the count word, hence table + 1.
    const auto* pairs = reinterpret_cast<const Pair*>(table + 1);
    return Search(pairs, table->m_count.Get(), nameHash, [](const Pair& p) { return p.m_nameHash.Get(); });
}

} // namespace

bool KoBlindData::RegisterTypeHandler(uint32_t typeHash, TypeHandler handler)
{
    // Checked before the capacity, so a repeated type returns false without the log line even when
    // the table is full.
    if (FindTypeHandler(typeHash, nullptr))
        return false;
    if (s_typeHandlerQty == kMaxTypeHandlers) {
        DebugTTYPrint(tty::kSystem, "KoBlindData: no room to register type 0x%08X (%u types already)\n", typeHash,
                      s_typeHandlerQty);
        return false;
    }
    s_typeHandlers[s_typeHandlerQty++] = {typeHash, handler};
    return true;
}

bool KoBlindData::FindTypeHandler(uint32_t typeHash, TypeHandler* handler)
{
    for (uint32_t i = 0; i < s_typeHandlerQty; ++i) {
        if (s_typeHandlers[i].typeHash == typeHash) {
            // A type registered with a null handler still returns true and writes null here, so
            // the result, not the pointer, tells whether it is registered.
            if (handler != nullptr)
                *handler = s_typeHandlers[i].handler;
            return true;
        }
    }
    return false;
}

uint8_t* KoBlindData::GetDataByName(uint32_t nameHash) const
{
    const Element* e = Search(Elements(), m_elementQty, nameHash, [](const Element& x) { return x.m_instanceHash; });
    return e != nullptr ? e->m_pData.get() : nullptr;
}

uint8_t* KoBlindData::GetDataByType(uint32_t typeHash) const
{
    for (uint32_t i = 0; i < m_elementQty; ++i)
        if (Elements()[i].m_typeHash == typeHash)
            return Elements()[i].m_pData.get();
    return nullptr;
}

bool KoNameFloatPairs::GetValue(uint32_t nameHash, float& value) const
{
    const FloatPair* pair = FindPair<FloatPair>(this, nameHash);
    if (pair == nullptr)
        return false;
    value = pair->m_value.Get();
    return true;
}

bool KoNameUint32Pairs::GetValue(uint32_t nameHash, uint32_t& value) const
{
    const Uint32Pair* pair = FindPair<Uint32Pair>(this, nameHash);
    if (pair == nullptr)
        return false;
    value = pair->m_value.Get();
    return true;
}
