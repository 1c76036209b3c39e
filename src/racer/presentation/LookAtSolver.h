#pragma once

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"

// Turns a neck bone toward a world point: yaw and pitch chase the goal by
// an eighth a frame, within fixed limits, in the frame of the bone's rest
// rotation.
class LookAtSolver {
public:
    static constexpr float kYawLimit = 1.2f;
    static constexpr float kPitchLimit = 0.75f;
    static constexpr float kSmoothing = 0.125f;

    struct LookAtDescriptor {
        KoMatrix44 BoneWS;                 // the neck's world matrix
        KoVector3 vLocalForwardAxis;       // carried; the bone looks along +Z of its rest frame
        KoFloatInVec LimitAngle;           // carried; the limits are fixed
        const KoVector3* pvTargetPosWS;    // null: no target, the head returns
        KoMatrix44 ResultBoneWS;           // out
        const KoMatrix44* pmBaseNeckMatrix;
        const KoMatrix44* pmInverseBaseNeckMatrix;
    };

    // Moves yaw and pitch toward the goal and writes the turned bone. A bone
    // frame that cannot be inverted keeps its angles and its matrix.
    static bool SolveBoneOrientationForGoal(LookAtDescriptor& d, KoFloatInVec& yaw, KoFloatInVec& pitch);
};
