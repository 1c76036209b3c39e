#pragma once

#include <cstdint>

#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

class EmCollisionWorld;
class Vehicle;

// Three probe rays around a car (ahead, left, right), set up once. Nothing
// casts or reads them: the per-step update does nothing. Owned by the
// vehicle.
class VehicleMagicPush {
public:
    // One probe: from an origin in the car's frame along one of its axes.
    struct Ray {
        VehicleMagicPush* m_pOuter = nullptr;
        uint32_t m_uTestFrequency = 1;
        KoFloatInVec m_fvTestFrequencyMultiplier{1.0f};
        uint32_t m_uTestInterleave = 0;
        KoVector3 m_vCarSpaceUnscaledOrigin{0.0f, 0.0f, 0.0f};
        int32_t m_iWorldSpaceAxis = 2; // 0 X, 1 Y, 2 Z of the car
        bool m_bWorldSpaceAxisNegative = false;
        KoFloatInVec m_fvLinearResponseScale{1.0f};
        KoFloatInVec m_fvRotationalResponseScale{1.0f};
        KoFloatInVec m_fvRayLength{10.0f};
        EmCollisionRayCastResult m_contact;
        bool m_bHit = false;
    };

    VehicleMagicPush(Vehicle* vehicle, EmCollisionWorld* world);

    void Update() {}

    Vehicle* m_pVehicle;
    EmCollisionWorld* m_pCollisionWorld;
    uint32_t m_uFrameCounter = 0;
    Ray m_forwardRay;
    Ray m_leftRay;
    Ray m_rightRay;
};
