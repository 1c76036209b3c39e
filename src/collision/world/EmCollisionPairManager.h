#pragma once

#include <cstdint>

// One pair of ids in a pair table. The ids are stored ordered, the objects
// in the order they were added; the user data is part of the pair's
// identity.
struct EmCollisionPair {
    static constexpr uint32_t kNoUserIndex = 0x0FFFFFFFu;

    uint16_t m_pairId0; // the smaller id
    uint16_t m_pairId1; // the larger id
    void* m_pUserData;
    bool m_bDead; // marked for removal; cleared when the pair is added again
    void* m_pObj1;
    void* m_pObj2;
    uint32_t m_userIndex; // free for the table's user
};

// An open hash of id pairs. Pairs stay dense in slots 0..count-1, so a
// removal moves the last pair into the freed slot: keep a pair's ids, never
// its slot or address, across a removal or an addition. Capacity and bucket
// count are one power of two; the three arrays come 32-byte aligned from the
// high end of the main heap.
class EmCollisionPairManager {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    EmCollisionPairManager() = default;
    ~EmCollisionPairManager() { DeleteAll(); }
    EmCollisionPairManager(const EmCollisionPairManager&) = delete;
    EmCollisionPairManager& operator=(const EmCollisionPairManager&) = delete;

    // The pair (a, b, userData), found or added at the end; a found pair
    // loses its dead mark and keeps its objects. Null when a == b, and when
    // a full table cannot grow (reported on the game channel).
    EmCollisionPair* AddPair(uint16_t a, uint16_t b, void* obj1, void* obj2, void* userData);
    // Removes the pair (a, b, userData) if present; the last pair moves into
    // its slot.
    void RemovePair(uint16_t a, uint16_t b, void* userData);
    // The pair (a, b, userData), or null.
    EmCollisionPair* FindPair(uint16_t a, uint16_t b, void* userData) const;

    // Raises the capacity to `n`, a power of two; a smaller `n` changes
    // nothing. False when the storage cannot be had (the table is unchanged).
    bool GrowTo(uint32_t n);
    // Forgets every pair, keeping the storage.
    void Empty();
    // Frees the storage; the table is as newly constructed.
    void DeleteAll();

    uint32_t GetNumPairs() const { return m_uNumPairs; }
    uint32_t GetCapacity() const { return m_uItemSize; }
    EmCollisionPair& GetPair(uint32_t slot) { return m_pPairs[slot]; }
    const EmCollisionPair& GetPair(uint32_t slot) const { return m_pPairs[slot]; }
    EmCollisionPair* begin() { return m_pPairs; }
    EmCollisionPair* end() { return m_pPairs + m_uNumPairs; }

private:
    uint32_t Bucket(uint16_t smaller, uint16_t larger) const;
    // The slot of the pair, or kNone.
    uint32_t Find(uint16_t smaller, uint16_t larger, void* userData) const;
    // Takes `slot` out of its bucket's chain.
    void Unlink(uint32_t slot);
    void LinkAtHead(uint32_t slot);

    uint32_t* m_pHashTable = nullptr; // first slot of each bucket, kNone if empty
    uint32_t* m_pNext = nullptr;      // next slot in the same bucket, kNone at the end
    uint32_t m_uHashMask = 0;
    uint32_t m_uItemSize = 0;
    uint32_t m_uNumPairs = 0;
    EmCollisionPair* m_pPairs = nullptr;
};
