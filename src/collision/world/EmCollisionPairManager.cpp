/*
 * Stores pairs of 16-bit ids in a dense array and finds them through hash buckets whose chains
 * link slot numbers. AddPair, RemovePair and FindPair order the ids first and then search with
 * Find, so (a, b) and (b, a) are the same pair. LinkAtHead and Unlink work out the bucket from the
 * ids stored in the slot, so a pair must be unlinked before its slot is overwritten.
 */
#include "collision/world/EmCollisionPairManager.h"

#include <cstring>

#include "collision/world/EmCollisionSimpleStack.h"
#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"

namespace {

// A 32-bit integer mix of (larger << 16 | smaller): shifts, adds and xors spread
// the ids over every bit the bucket mask keeps.
uint32_t HashKey(uint32_t key)
{
    key += ~(key << 15);
    key ^= key >> 10;
    key += key << 3;
    key ^= key >> 6;
    key += ~(key << 11);
    key ^= key >> 16;
    return key;
}

void Order(uint16_t& a, uint16_t& b)
{
    if (a > b) {
        const uint16_t t = a;
        a = b;
        b = t;
    }
}

void* AllocateTable(uint64_t bytes)
{
    // The size arrives in 64 bits so that a product past the 32-bit range is refused instead of
    // being cut down to a small allocation.
    return bytes > 0xFFFFFFFFu ? nullptr : EmCollisionAllocateHigh(static_cast<uint32_t>(bytes));
}

} // namespace

uint32_t EmCollisionPairManager::Bucket(uint16_t smaller, uint16_t larger) const
{
    // Ids 3 and 5 make the key 0x00050003. The mask selects a bucket evenly only because the
    // bucket count is a power of two.
    return HashKey(static_cast<uint32_t>(larger) << 16 | smaller) & m_uHashMask;
}

uint32_t EmCollisionPairManager::Find(uint16_t smaller, uint16_t larger, void* userData) const
{
    // With no capacity there is no bucket array to read.
    if (m_uItemSize == 0)
        return kNone;
    uint32_t slot = m_pHashTable[Bucket(smaller, larger)];
    while (slot != kNone) {
        const EmCollisionPair& p = m_pPairs[slot];
        // The user data is not hashed, so pairs that differ only in it share a chain and are told
        // apart here.
        if (p.m_pairId0 == smaller && p.m_pairId1 == larger && p.m_pUserData == userData)
            return slot;
        slot = m_pNext[slot];
    }
    return kNone;
}

EmCollisionPair* EmCollisionPairManager::FindPair(uint16_t a, uint16_t b, void* userData) const
{
    Order(a, b);
    const uint32_t slot = Find(a, b, userData);
    return slot == kNone ? nullptr : &m_pPairs[slot];
}

void EmCollisionPairManager::LinkAtHead(uint32_t slot)
{
    const uint32_t bucket = Bucket(m_pPairs[slot].m_pairId0, m_pPairs[slot].m_pairId1);
    m_pNext[slot] = m_pHashTable[bucket];
    m_pHashTable[bucket] = slot;
}

void EmCollisionPairManager::Unlink(uint32_t slot)
{
    const uint32_t bucket = Bucket(m_pPairs[slot].m_pairId0, m_pPairs[slot].m_pairId1);
    uint32_t* link = &m_pHashTable[bucket];
    // Walks the links themselves, so the bucket head and a middle entry are rewritten the same
    // way. The slot must be in the chain, as the loop has no end test.
    while (*link != slot)
        link = &m_pNext[*link];
    *link = m_pNext[slot];
    m_pNext[slot] = kNone;
}

bool EmCollisionPairManager::GrowTo(uint32_t n)
{
    if (n <= m_uItemSize)
        return true;
    const bool powerOfTwo = (n & (n - 1)) == 0;
    KART_ASSERT(powerOfTwo);
    if (!powerOfTwo)
        return false;
    auto* pairs = static_cast<EmCollisionPair*>(AllocateTable(uint64_t{n} * sizeof(EmCollisionPair)));
    auto* next = static_cast<uint32_t*>(AllocateTable(uint64_t{n} * sizeof(uint32_t)));
    auto* buckets = static_cast<uint32_t*>(AllocateTable(uint64_t{n} * sizeof(uint32_t)));
    // All three arrays are obtained before the old ones are touched, so a failure leaves the table
    // usable as it was.
    if (pairs == nullptr || next == nullptr || buckets == nullptr) {
        EmCollisionFree(pairs);
        EmCollisionFree(next);
        EmCollisionFree(buckets);
        DebugTTYPrint(tty::kGame, "Collision pair table cannot grow from %u to %u pairs\n", m_uItemSize, n);
        return false;
    }
    std::memset(pairs, 0, n * sizeof(EmCollisionPair));
    std::memset(next, 0, n * sizeof(uint32_t));
    // Bytes of 0xFF make every bucket kNone.
    std::memset(buckets, 0xFF, n * sizeof(uint32_t));
    if (m_uNumPairs != 0)
        std::memcpy(pairs, m_pPairs, m_uNumPairs * sizeof(EmCollisionPair));
    // DeleteAll zeroes the count and frees the old pairs, so the count is saved and the pairs
    // copied before it runs.
    const uint32_t count = m_uNumPairs;
    DeleteAll();
    m_pPairs = pairs;
    m_pNext = next;
    m_pHashTable = buckets;
    m_uItemSize = n;
    m_uHashMask = n - 1;
    m_uNumPairs = count;
    // A wider mask moves pairs to other buckets, so the chains are rebuilt: a hash ending in
    // binary 110 sits in bucket 2 of 4 but bucket 6 of 8.
    for (uint32_t slot = 0; slot < m_uNumPairs; ++slot)
        LinkAtHead(slot);
    return true;
}

EmCollisionPair* EmCollisionPairManager::AddPair(uint16_t a, uint16_t b, void* obj1, void* obj2, void* userData)
{
    if (a == b)
        return nullptr;
    Order(a, b);
    const uint32_t found = Find(a, b, userData);
    if (found != kNone) {
        m_pPairs[found].m_bDead = false;
        return &m_pPairs[found];
    }
    if (m_uNumPairs == m_uItemSize) {
        // Capacity runs 0, 2, 4, 8 and so on; doubling 0x80000000 wraps to 0, which the next test
        // catches.
        const uint32_t grown = m_uItemSize == 0 ? 2 : m_uItemSize * 2;
        if (grown <= m_uItemSize || !GrowTo(grown))
            return nullptr;
    }
    const uint32_t slot = m_uNumPairs++;
    m_pPairs[slot] = EmCollisionPair{a, b, userData, false, obj1, obj2, EmCollisionPair::kNoUserIndex};
    LinkAtHead(slot);
    return &m_pPairs[slot];
}

void EmCollisionPairManager::RemovePair(uint16_t a, uint16_t b, void* userData)
{
    Order(a, b);
    const uint32_t slot = Find(a, b, userData);
    if (slot == kNone)
        return;
    Unlink(slot);
    const uint32_t last = m_uNumPairs - 1;
    if (slot != last) {
        // The last pair leaves its chain while its old slot number still holds, then is linked
        // again under the new one. With five pairs, removing slot 1 moves slot 4 there and leaves
        // four, so a loop that removes as it goes must look at the same slot again.
        Unlink(last);
        m_pPairs[slot] = m_pPairs[last];
        LinkAtHead(slot);
    }
    m_uNumPairs = last;
}

void EmCollisionPairManager::Empty()
{
    // The next links can stay stale, since LinkAtHead writes a slot's link when the slot is used
    // again.
    if (m_uItemSize != 0)
        std::memset(m_pHashTable, 0xFF, m_uItemSize * sizeof(uint32_t));
    m_uNumPairs = 0;
}

void EmCollisionPairManager::DeleteAll()
{
    EmCollisionFree(m_pPairs);
    EmCollisionFree(m_pNext);
    EmCollisionFree(m_pHashTable);
    m_pPairs = nullptr;
    m_pNext = nullptr;
    m_pHashTable = nullptr;
    m_uHashMask = 0;
    // A zero capacity makes Find stop early and the next AddPair allocate afresh.
    m_uItemSize = 0;
    m_uNumPairs = 0;
}
