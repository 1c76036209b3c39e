#pragma once

#include "engine/camera/KoCamera.h"

// The frame of a camera that a logic step poses (position, target and up)
// and the frame only interpolates: the view looks from the pose
// interpolated between the last two steps by `fraction`, through a fixed
// lens (0.8 rad, near 0.1, far 10000), whatever the camera's own field of
// view and planes say. The camera's current pose is its m_Position and
// m_Target with `up`.
void PrepareFixedLensLookAt(KoCamera& camera, const KoVector3& oldPosition, const KoVector3& oldTarget,
                            const KoVector3& oldUp, const KoVector3& up, const KoFloatInVec& fraction);
