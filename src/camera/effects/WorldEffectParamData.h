#pragma once

#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"

class BKTEffect;
class EmCollisionResult;
class Racer;
struct EmCollisionPoint;
struct SurfaceType;
namespace Viff::NavData {
struct NavWaypoint;
}

// What a world-effect request says about where and how to play: built on
// the caller's stack; the manager keeps no pointer to it.
class IWorldEffectParamData {
public:
    virtual bool ApplyParams(BKTEffect* effect) const = 0; // false cancels the request
    virtual ~IWorldEffectParamData() = default;

    float m_fTime = 0.0f; // seconds of looping; 0 or less plays the effect once
    const Viff::NavData::NavWaypoint* m_pNearestWaypoint = nullptr; // lights the effect
};

// At a point of the world, turned as given.
class WorldEffectParamData_Positioned final : public IWorldEffectParamData {
public:
    bool ApplyParams(BKTEffect* effect) const override;

    KoVector3 m_rvPos{0.0f, 0.0f, 0.0f};
    KoQuaternion m_rqRot = KoQuaternionConstants::IDENTITY();
};

// Where a racer touched a surface, sized by how fast it hit.
class WorldEffectParamData_RacerCollision final : public IWorldEffectParamData {
public:
    bool ApplyParams(BKTEffect* effect) const override;
    // 0 at the surface's minimum speed or below, 1 at its maximum or above.
    static float CollisionScale(float speedMPH, float minimum, float maximum);

    const Racer* m_pRacer = nullptr;
    const SurfaceType* m_pSurfaceType = nullptr;
    const EmCollisionResult* m_pCollisionResult = nullptr;
    const EmCollisionPoint* m_pCollisionPoint = nullptr;
};
