#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"

// How one ammunition item is launched: its kind (the item set-up's name
// hash), the item counter that names it on every console, its target racer
// (-1 for none), how it moves and where it starts. Made on the console that
// controls the launcher and carried by the item-activate events, so that
// every console launches the same item alike. Velocity and both speeds are
// distances per logic step.
struct AmmoLaunchData {
    static constexpr uint32_t kNoTarget = 0xFFFFFFFFu;

    uint32_t uAmmoTypeNameHash = 0;
    uint16_t uItemCounter = 0;
    uint32_t uTargetRacerIdx = kNoTarget;
    bool bLaunchedBackwards = false;
    bool bFiredBackDownTrack = false;
    bool bForceToGround = false;
    bool bFaceTravelDirection = false;
    bool bSuperLaunch = false;
    KoVector3 vLaunchPosition{0.0f, 0.0f, 0.0f};
    KoQuaternion qLaunchRotation = KoQuaternionConstants::g_IDENTITY;
    KoVector3 vLaunchUpVector{0.0f, 0.0f, 0.0f};
    KoVector3 vLinearVelocity{0.0f, 0.0f, 0.0f};
    KoFloatInVec fLaunchSpeed{0.0f};
    KoFloatInVec fMaxSpeed{0.0f};
};
