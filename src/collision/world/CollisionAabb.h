#pragma once

#include "foundation/maths/Aabb.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"

// The collision library's box record. Both pairs always hold the same box:
// shapes write it, and the broad phase reads the world pair.
//
// The empty box has its minimum at +1000000 and its maximum at -1000000 on
// every axis, so that the first included point replaces both. Those values
// double as a clamp: a box built by Reset and Include never has a minimum
// above 1000000 or a maximum below -1000000, even far from the origin.
struct EmAABB {
    static constexpr float kEmpty = 1000000.0f;

    KoVector3 m_Min{kEmpty, kEmpty, kEmpty};
    KoVector3 m_Max{-kEmpty, -kEmpty, -kEmpty};
    KoVector3 m_WorldMin{kEmpty, kEmpty, kEmpty};
    KoVector3 m_WorldMax{-kEmpty, -kEmpty, -kEmpty};

    void Reset() { *this = EmAABB(); }
    // Widens the local pair to hold `p` (x, y and z; the fourth lanes stay).
    void IncludeLocal(const KoVector3& p);
    // Copies the local pair into the world pair.
    void CopyLocalToWorld()
    {
        m_WorldMin = m_Min;
        m_WorldMax = m_Max;
    }

    // Reset, then include centre + extent and centre - extent. Both pairs.
    void SetFromCentreAndExtent(const KoVector3& centre, const KoVector3& extent);
    // The box `local` (its world centre and its local size) under `m`,
    // without margin: what groups and meshes report. Both pairs.
    void SetFromTransformedBox(const KoMatrix44& m, const EmAABB& local);
};


// Segment queries are boxed within +-kEmWorldLimit metres on each axis.
inline constexpr float kEmWorldLimit = 1000000.0f;
KoVector3 ClampToWorldLimit(const KoVector3& v);

// The margin shapes add to their bounds, in metres.
inline constexpr float kEmBoundsMargin = 0.001f;

// The half extent, along the world axes, of a box of half extent `h` turned
// by the rotation rows of `m`: e_i = |m0i|·h.x + |m1i|·h.y + |m2i|·h.z.
KoVector3 RotatedExtent(const KoMatrix44& m, const KoVector3& h);

// The inertia diagonal of a solid box with full side lengths `l`.
KoVector3 SolidBoxInertia(float mass, const KoVector3& l);
