#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"

class EmCollShape;

// One contact of a pair of shapes: the first shape is pushed out along
// `normal`, and `onSecond` = `onFirst` + `normal` * `depth`.
struct EmCollisionContact {
    KoVector3 normal;
    KoVector3 onFirst;
    KoVector3 onSecond;
    float depth;
};

// The whole contact manifold of a pair, found in one query.
struct EmCollisionContacts {
    static constexpr uint32_t kMaxContacts = 4;
    EmCollisionContact m_contacts[kMaxContacts];
    uint32_t m_uCount = 0;
};

// The manifold of a box against a box or a mesh triangle, placed by their
// world transforms. A single deepest point lets a resting box rock and
// sink; these give every corner that bears in the step it is found.
// Box against box: the separating axis of least overlap, the incident face
// clipped against the reference face (or the closest points of two edges).
// Box against triangle: the triangle is one-sided, so the box is always
// pushed out through its front along the face normal: each corner behind
// the face within the triangle, and each point where a triangle edge runs
// through the box, at its depth along the normal.
// False when neither pairing applies (the caller asks the general solver);
// true with no contacts when the shapes are apart.
bool FindBoxContacts(const EmCollShape& first, const KoMatrix44& firstTransform, const EmCollShape& second,
                     const KoMatrix44& secondTransform, EmCollisionContacts& contacts);
