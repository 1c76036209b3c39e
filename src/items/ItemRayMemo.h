#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"

class BktSuspensionRay;
class EmCollisionWorld;
class EmCollShape;
struct EmCollisionPair;

// The items' last ray casts. An item at rest looks down from the same place
// every step; while the objects near its ray are the same ground meshes, the
// result its ray kept is the one a new cast would make, and the walk of the
// mesh's triangles can be skipped. Only meshes are trusted to stay as they
// were: their triangles are in world space and never change once loaded,
// whereas a kart, an item or any other shape near the ray may have moved, so
// each cast with one near is made anew. A cast from the same place would
// move the ray's broad-phase box to where it is, which changes nothing, so
// skipping it leaves the broad phase as a cast would.
//
// A fixed table, not the items' own storage: an item holds only its slot,
// and a slot another ray has taken since is a clean miss.
class ItemRayMemo {
public:
    static constexpr uint8_t kNoSlot = 0xFF;
    static constexpr uint32_t kSlots = 64;
    static constexpr uint32_t kMaxNear = 4; // a cast with more objects near it is not kept

    // One cast's inputs, as the ray takes them.
    struct Cast {
        KoVector3 start;
        KoVector3 dir;
        float length;
        uint32_t mask;
    };

    // True when `cast` is the last one `ray` made (kept in `slot`) and the
    // objects near the ray are still those unchanged meshes: the result in
    // the ray is the cast's.
    bool Repeats(const BktSuspensionRay& ray, uint8_t slot, const Cast& cast) const;
    // Keeps the cast `ray` has just made, in `slot` while that is still the
    // ray's, else in the next slot (which `slot` then names); a cast that
    // met anything but meshes is forgotten instead.
    void Remember(const BktSuspensionRay& ray, uint8_t& slot, const Cast& cast);
    // The ray's kept cast no longer stands (its result was overwritten, or
    // the ray left the broad phase).
    void Forget(const BktSuspensionRay& ray, uint8_t slot);

private:
    // What one pair of the ray's list named, and what of the object there a
    // cast reads.
    struct Near {
        const void* one = nullptr;
        const void* other = nullptr;
        const EmCollShape* shape = nullptr;
        uint32_t objectType = 0;
        uint32_t collideTypes = 0;
        bool handsOutNothing = false; // a mesh switched off (the whole track's, beside its octree nodes)
    };
    struct Entry {
        const BktSuspensionRay* owner = nullptr;
        const EmCollisionWorld* world = nullptr;
        uint32_t handle = 0;
        uint32_t numNear = 0;
        Cast cast{};
        Near near[kMaxNear];
    };

    // The pair's object as the kept cast saw it; false when the object is
    // not a collision object with a mesh trusted to stay as it is.
    static bool Describe(const BktSuspensionRay& ray, const EmCollisionPair& pair, Near* near);

    Entry m_entries[kSlots];
    uint32_t m_next = 0;
};
