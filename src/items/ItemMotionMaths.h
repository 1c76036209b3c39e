#pragma once

#include <cmath>

#include "foundation/maths/KoVector3.h"
#include "framework/GameTime.h"

// The locals one movement step shares between its kind and the common
// tail that ends it.
struct ItemMoveStep {
    KoVector3 newPosition;
    bool followGround;
    bool reboundAllowed = false;
    bool faceDirection = true;
    bool keepAboveGround = false;
    bool stopOnKeepAboveGround = false;
};

// Small vector steps shared by the item's movement and ground following.
namespace ItemMotion {

inline constexpr float kEpsilon = 1.1920929e-7f;        // the float epsilon
inline constexpr float kNormaliseMinLengthSq = 1e-7f; // shorter vectors have no direction
inline constexpr float kGrowSeconds = 2.0f; // launched items that grow reach full size in this
inline const KoVector3 kZero(0.0f, 0.0f, 0.0f);

inline float Dt() { return GameTime::ms_fLogicTime.v; }

inline bool Finite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// velocity = step / dt, zero when that is not a number.
inline KoVector3 VelocityOfStep(const KoVector3& step)
{
    const KoVector3 v = step * (1.0f / Dt());
    return Finite(v) ? v : KoVector3(0.0f, 0.0f, 0.0f);
}

// The unit vector, or `v` itself when too short to have a direction.
inline KoVector3 Direction(const KoVector3& v)
{
    return v.GetLengthSquared().v > kNormaliseMinLengthSq ? v.GetNormalised() : v;
}

// The unit vector, or zero when no longer than the float epsilon.
inline KoVector3 UnitOrZero(const KoVector3& v)
{
    return v.GetLengthSquared().v > kEpsilon ? v.GetNormalised() : KoVector3(0.0f, 0.0f, 0.0f);
}

// Whether the race's debug drawing is on (and the debug menu not over it).
bool ShowDebugData();

// `from` slid toward `to` by at most `by`.
inline float Approach(float from, float to, float by)
{
    return from < to ? std::fmin(from + by, to) : std::fmax(from - by, to);
}

} // namespace ItemMotion
