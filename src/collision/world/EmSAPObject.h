#pragma once

#include <cstdint>

class EmCollisionPairManager;

// Anything the broad phase holds: collision objects and ray-like queries.
class EmSAPObject {
public:
    // m_uSAPType bits.
    static constexpr uint32_t kSAPCollisionObject = 0x1;
    // Never paired with another object that has this bit.
    static constexpr uint32_t kSAPNoPairWithSameKind = 0x2;
    // Ray-like: its pairs go to its own pair list, not the broad phase's.
    static constexpr uint32_t kSAPRayLike = 0x4;

    explicit EmSAPObject(uint32_t sapType) : m_uSAPType(sapType) {}
    virtual ~EmSAPObject() = default;
    EmSAPObject(const EmSAPObject&) = delete;
    EmSAPObject& operator=(const EmSAPObject&) = delete;

    // The object's own pair list; only ray-like objects have one.
    virtual EmCollisionPairManager* GetPairManager() { return nullptr; }
    // What the world's pair rule reads: the object's physics type and the
    // types it collides with (a ray-like object's: those its casts may
    // take). All bits for an object the rule leaves paired with everything.
    virtual uint32_t GetPairObjectType() const { return 0xFFFFFFFFu; }
    virtual uint32_t GetPairCollideTypes() const { return 0xFFFFFFFFu; }

    bool HasSAPType(uint32_t bits) const { return (m_uSAPType & bits) != 0; }

    uint32_t m_uSAPType;
};
