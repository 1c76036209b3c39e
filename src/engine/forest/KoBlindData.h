#pragma once

#include <cstdint>

#include "foundation/BigEndian.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector4.h"
#include "platform/ArenaPtr.h"

// Named data blocks of any type attached to a forest, a tree or a branch.
// The element table is in host order after the fix-up; the blocks' data stays
// as stored (big-endian) for whoever knows its type.
struct KoBlindData {
    struct Element {
        uint32_t m_instanceHash; // name hash; elements ascend by it (unsigned)
        uint32_t m_typeHash;
        ArenaPtr<uint8_t> m_pData;
    };

    using TypeHandler = void (*)(uint8_t* data, uint8_t* dataBase, uint8_t* graphicsBase);
    static constexpr uint32_t kMaxTypeHandlers = 16;

    // Registers the set-up handler of a block type (null: the data is only
    // relocated). The first registration of a type wins; past the table's
    // sixteen slots a registration is refused with a log line. False when
    // refused or already registered.
    static bool RegisterTypeHandler(uint32_t typeHash, TypeHandler handler);
    // Whether `typeHash` is registered, and its handler.
    static bool FindTypeHandler(uint32_t typeHash, TypeHandler* handler);

    // The data of the element named `nameHash` (binary search), or null.
    uint8_t* GetDataByName(uint32_t nameHash) const;
    // The data of the first element of type `typeHash` in stored order, or null.
    uint8_t* GetDataByType(uint32_t typeHash) const;

    const Element* Elements() const { return reinterpret_cast<const Element*>(this + 1); }

    uint32_t m_elementQty;
    // m_elementQty Elements follow.
};
static_assert(sizeof(KoBlindData) == 4 && sizeof(KoBlindData::Element) == 12);

// Name/value tables, found as blind-data payloads and read in place, big-endian:
// a count, then that many (name hash, value) pairs ascending by hash.
struct KoNameFloatPairs {
    struct FloatPair {
        BEU32 m_nameHash;
        BEFloat m_value;
    };
    BEU32 m_count;

    // On a hit writes the value and returns true; a miss leaves `value`.
    bool GetValue(uint32_t nameHash, float& value) const;
};

struct KoNameUint32Pairs {
    struct Uint32Pair {
        BEU32 m_nameHash;
        BEU32 m_value;
    };
    BEU32 m_count;

    bool GetValue(uint32_t nameHash, uint32_t& value) const;
};

// The payload types the game registers: name-to-float and name-to-integer
// tables, and a tree's maximal collision box (a matrix and half extents).
inline constexpr uint32_t kBlindTypeNameFloatPairs = 0xD9A5B2BB;
inline constexpr uint32_t kBlindTypeNameUint32Pairs = 0x7796EBEA;
inline constexpr uint32_t kBlindTypeUnknown = 0x11111111;
inline constexpr uint32_t kBlindTypeMaximalCollisionBox = 0x907E8832;
inline constexpr uint32_t kMaximalCollisionBoxBytes = 64 + 16;

// A tree's maximal collision box: one box round all its collision, as the
// blind data stores it (big-endian).
struct KoBlindData_MaximalTreeCollisionOOBB {
    BEFloat m_obbTransform[16];
    BEFloat m_extents[4];

    KoMatrix44 Transform() const
    {
        const auto row = [this](int r) {
            const auto at = [this, r](int c) { return static_cast<float>(m_obbTransform[4 * r + c]); };
            return KoVector4(at(0), at(1), at(2), at(3));
        };
        return KoMatrix44(row(0), row(1), row(2), row(3));
    }
    KoVector4 Extents() const
    {
        return KoVector4(static_cast<float>(m_extents[0]), static_cast<float>(m_extents[1]),
                         static_cast<float>(m_extents[2]), static_cast<float>(m_extents[3]));
    }
};
static_assert(sizeof(KoBlindData_MaximalTreeCollisionOOBB) == kMaximalCollisionBoxBytes);
