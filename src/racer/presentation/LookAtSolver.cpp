/*
 * Solves one frame of a head turn: the direction to the target is taken out of the bone's rotation
 * and scale into the rest frame, read as yaw and pitch, limited, and eased into the caller's
 * running angles. The turned matrix is then built from those angles between the rest rotation and
 * its inverse. Yaw and pitch belong to the caller and must be kept between calls, because the
 * easing starts from them.
 */
#include "racer/presentation/LookAtSolver.h"

#include <algorithm>
#include <cmath>

#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoQuaternion.h"

namespace {

KoVector3 LookAtRow(const KoVector4& v) { return KoVector3(v.x, v.y, v.z); }

// The row vector v times m.
KoVector3 LookAtTimes(const KoVector3& v, const KoMatrix33& m)
{
    return m.GetRowX() * KoFloatInVec(v.x) + m.GetRowY() * KoFloatInVec(v.y) + m.GetRowZ() * KoFloatInVec(v.z);
}

float LookAtDeterminant(const KoMatrix33& m)
{
    return m.GetRowX().DotProduct(m.GetRowY().CrossProduct(m.GetRowZ())).v;
}

} // namespace

bool LookAtSolver::SolveBoneOrientationForGoal(LookAtDescriptor& d, KoFloatInVec& yaw, KoFloatInVec& pitch)
{
    const KoMatrix33 r = d.BoneWS.AsKoMatrix33();
    if (std::fabs(LookAtDeterminant(r)) < 1e-12f) {
        d.ResultBoneWS = d.BoneWS;
        return true;
    }
    const KoVector3 position = LookAtRow(d.BoneWS.GetRowW());
    const KoVector3 scale(r.GetRowX().GetLength().v, r.GetRowY().GetLength().v, r.GetRowZ().GetLength().v);
    const KoMatrix33 base = d.pmBaseNeckMatrix->AsKoMatrix33();
    const KoMatrix33 inverseBase = d.pmInverseBaseNeckMatrix->AsKoMatrix33();

    float goalYaw = 0.0f, goalPitch = 0.0f;
    if (d.pvTargetPosWS != nullptr) {
        KoVector3 to = *d.pvTargetPosWS - position;
        if (to.GetLengthSquared().v <= 1.1920929e-07f)
            to = KoVector3(0.0f, 0.0f, 0.0f);
        else
            to.Normalise();
        // A target at local (1, 0, 1) gives a goal yaw of 0.785 and a goal pitch of 0; a yaw that
        // stood at 0 then moves an eighth of the way, to 0.098. A zero direction gives 0 for both
        // goals.
        const KoVector3 local = LookAtTimes(LookAtTimes(to, r.GetInverse()), inverseBase.GetTranspose());
        goalYaw = std::clamp(std::atan2(local.x, local.z), -kYawLimit, kYawLimit);
        goalPitch = std::clamp(std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)), -kPitchLimit,
                               kPitchLimit);
    }
    yaw = yaw + (KoFloatInVec(goalYaw) - yaw) * kSmoothing;
    pitch = pitch + (KoFloatInVec(goalPitch) - pitch) * kSmoothing;

    KoMatrix33 tilt, turn;
    tilt.SetToXRotation(-pitch.v);
    turn.SetToYRotation(yaw.v);
    const KoMatrix33 m = base * tilt * turn * inverseBase * r;
    KoQuaternion q;
    q.SetTo(m);
    // A quaternion holds rotation alone, so the row lengths measured from the bone are multiplied
    // back in.
    KoMatrix44 result = q.GetAsMatrix();
    result.SetRowX(result.GetRowX() * KoFloatInVec(scale.x));
    result.SetRowY(result.GetRowY() * KoFloatInVec(scale.y));
    result.SetRowZ(result.GetRowZ() * KoFloatInVec(scale.z));
    result.SetRowW(KoVector4(position.x, position.y, position.z, 1.0f));
    d.ResultBoneWS = result;
    return true;
}
