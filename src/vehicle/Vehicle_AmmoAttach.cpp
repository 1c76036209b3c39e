// Services to the racer's items and presentation: where a launched item
// starts and faces, the vehicle model's trails and the blob shadow.
#include <cmath>

#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoTrigLookup.h"
#include "objects/BKTDynamicObject.h"
#include "platform/gx/GX.h"
#include "resources/setup/RacerSetup.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleMarkServices.h"

namespace {

// A direction this short keeps its length rather than blow up.
constexpr float kMinNormaliseSq = 1e-07f;
// Trails are for everyone up to two players, then only for the humans.
constexpr uint32_t kMaxPlayersForAllTrails = 2;

// The limit applies to the squared length, so a vector shorter than about 0.0003 comes back
// unchanged, and a zero vector stays zero instead of being divided by its length.
KoVector3 NormalisedOrAsIs(const KoVector3& v) { return v.GetLengthSquared() > kMinNormaliseSq ? v.GetNormalised() : v; }

// `v` turned about the unit axis `axis` by the angle of sine s, cosine c.
KoVector3 TurnAbout(const KoVector3& v, const KoVector3& axis, float s, float c)
{
    // Rodrigues' rotation: the part of v across the axis turns and the part along it is kept,
    // which holds only for a unit axis. With v (0, 0, 1), axis (0, 1, 0), s = 1 and c = 0, the
    // cross product alone remains and gives (1, 0, 0).
    return v * c + axis.CrossProduct(v) * s + axis * (axis.DotProduct(v) * (1.0f - c));
}

// The shadow's wheel for a procedural override, or kMaxNumWheels for none.
VehicleWheel_t ShadowWheelOf(ProceduralAnimationOverride_t type)
{
    // An override that names just the front or the rear wheel takes the left slot of that end.
    switch (type) {
    case kFrontLeftWheel: case kFrontWheel: case kJustSpinFLWheel: case kJustSpinFLWheelReverse:
    case kFrontLeftWheelSuspensionOnly: case kFrontLeftWheelSuspensionAndSpin:
    case kFrontLeftWheelSuspensionAndSpinReverse: case kSpinAndTurnFLWheel: case kSpinAndTurnFLWheelReverse:
    case kSpinAndNegativeTurnFLWheel:
        return kWheelFL;
    case kRearLeftWheel: case kRearWheel: case kJustSpinBLWheel: case kJustSpinBLWheelReverse:
    case kRearLeftWheelSuspensionOnly: case kRearLeftWheelSuspensionAndSpin:
    case kRearLeftWheelSuspensionAndSpinReverse: case kSpinAndTurnBLWheel: case kSpinAndTurnBLWheelReverse:
    case kSpinAndNegativeTurnBLWheel:
        return kWheelRL;
    case kFrontRightWheel: case kJustSpinFRWheel: case kJustSpinFRWheelReverse: case kFrontRightWheelSuspensionOnly:
    case kFrontRightWheelSuspensionAndSpin: case kFrontRightWheelSuspensionAndSpinReverse:
    case kSpinAndTurnFRWheel: case kSpinAndTurnFRWheelReverse: case kSpinAndNegativeTurnFRWheel:
        return kWheelFR;
    case kRearRightWheel: case kJustSpinBRWheel: case kJustSpinBRWheelReverse: case kRearRightWheelSuspensionOnly:
    case kRearRightWheelSuspensionAndSpin: case kRearRightWheelSuspensionAndSpinReverse:
    case kSpinAndTurnBRWheel: case kSpinAndTurnBRWheelReverse: case kSpinAndNegativeTurnBRWheel:
        return kWheelRR;
    default:
        return kMaxNumWheels;
    }
}

} // namespace

// Only the position swings with the drift; up and forward come from the undrifted body or from the
// ground, so a drifting kart still fires along its body.
void Vehicle::CalcAmmoAttachPoint(AmmoAttachPoint_t point, AmmoFireDirection_t direction, KoVector3& position,
                                  KoVector3& up, KoVector3& forward, KoQuaternion& rotation) const
{
    const KoMatrix44& b = m_mBaseTransform;
    const KoVector3 side = b.GetRowX().AsKoVector3();
    const KoVector3 bodyUp = b.GetRowY().AsKoVector3();
    const KoVector3 bodyForward = b.GetRowZ().AsKoVector3();
    const KoVector3 translation = b.GetRowW().AsKoVector3();
    // Without parameters, or with a point past the table, the offset is zero and the item starts
    // at the body's origin.
    const KoVector3 offset = m_pVehicleParams != nullptr && point < kNumAmmoAttachPoints
                                 ? m_pVehicleParams->avAttachPoints[point]
                                 : KoVector3(0.0f, 0.0f, 0.0f);
    KoVector3 rotated = side * offset.x + bodyUp * offset.y + bodyForward * offset.z;
    // Front, centre and rear swing with a drifting kart.
    if (point != kAmmoAttachUser1 && point != kAmmoAttachUser2) {
        // The offset turns by half the drift angle, so a drift of 0.6 rad moves the point by 0.3
        // rad. This comes before the translation is added, which keeps the swing about the body's
        // origin.
        const float half = m_fDriftAngle.v * 0.5f;
        rotated = TurnAbout(rotated, NormalisedOrAsIs(bodyUp), KoSinLookup(half), KoCosLookup(half));
    }
    position = rotated + translation;

    if (direction == kAmmoFireForwardGround || direction == kAmmoFireBackwardGround) {
        up = m_vGroundNormal.GetLengthSquared() > kMinNormaliseSq ? m_vGroundNormal.GetNormalised() : m_vGroundNormal;
        // Side cross up lies in the ground plane: side (1, 0, 0) and up (0, 1, 0) give forward (0,
        // 0, 1). On a slope the item therefore follows the surface and not the body's pitch.
        forward = NormalisedOrAsIs(NormalisedOrAsIs(side).CrossProduct(up));
    } else {
        up = NormalisedOrAsIs(bodyUp);
        forward = NormalisedOrAsIs(bodyForward);
    }
    // The flip has to precede the matrix below. Its first row, up cross forward, then changes sign
    // too, so firing backward is a half turn about up and not a mirror image.
    if (direction == kAmmoFireBackwardRacer || direction == kAmmoFireBackwardGround)
        forward = -forward;
    rotation.SetTo(KoMatrix33(up.CrossProduct(forward), up, forward));
}

void Vehicle::SetupTrails(RacerSetup* setup)
{
    RacerBody& racer = *m_pRacer;
    BKTDynamicObject* model = racer.GetVehicleModel();
    // With three or more players, only human racers get past this test.
    if (setup == nullptr || model == nullptr ||
        (racer.GetNumPlayers() > kMaxPlayersForAllTrails && !racer.IsControlType_Human()))
        return;
    const VehicleTrailParams& trails = setup->m_VehicleTrailParams;
    const TrailParams& p = trails.m_trailParams;
    // Both nodes share one set of materials, colour and length; an unnamed node, or one named
    // "none", gets no trail.
    for (const KoWriteOnceString* node : {&trails.m_trailNode0Name, &trails.m_trailNode1Name}) {
        const char* name = node->Get();
        if (name == nullptr || name[0] == '\0' || Hash(name) == Hash("none"))
            continue;
        model->CreateTrail(p.m_materialForestName.Get(), p.m_trailShapeForest.Get(), p.m_materialName.Get(), name,
                           p.m_fRed, p.m_fGreen, p.m_fBlue, p.m_fAlpha, p.m_uLength);
    }
}

void Vehicle::PrepareOcclusionShadowForRendering(const KoFloatInVec& t)
{
    VehicleOcclusionShadow* shadow = m_pOcclusionShadow;
    BKTDynamicObject* model = m_pRacer->GetVehicleModel();
    // The shadow only ever shows: where nobody reads the drawing it is not placed.
    if (shadow == nullptr || model == nullptr || !GXDrawsRead())
        return;
    // The body where it is drawn.
    const KoMatrix44& drawn = m_mDebugInterpolatedRacerWorldTransform;
    // The shadow follows the interpolated transform and not m_mBaseTransform, so it stays under
    // the body as drawn.
    shadow->UpdateBodyPosition(drawn.GetRowW().AsKoVector3(), drawn.GetRowX().AsKoVector3(),
                               drawn.GetRowY().AsKoVector3(), m_bOnGround);
    if (m_pRacerSetup != nullptr) {
        const uint32_t wanted = shadow->GetNumWheels();
        uint32_t given = 0;
        // Capped at kMaxProceduralAnimationOverrides, whatever count the setup holds.
        const uint32_t count = std::min(m_pRacerSetup->m_uNumVehicleProcduralAnimationOverrides,
                                        static_cast<uint32_t>(kMaxProceduralAnimationOverrides));
        for (uint32_t i = 0; i < count && given < wanted; ++i) {
            const RacerProceduralAnimationOverride& o = m_pRacerSetup->m_VehicleProceduralAnimationOverrides[i];
            const VehicleWheel_t wheel = ShadowWheelOf(o.eType);
            if (wheel == kMaxNumWheels)
                continue;
            // Counted before the node is looked up, so a wheel override whose node is absent still
            // uses up a place. If the shadow wants four wheels, the first four wheel overrides are
            // the ones tried, and a fifth does not stand in for a failed one.
            ++given;
            const KoMatrix44* world = model->GetWorldMatrixPtrByName(o.uNodeHash);
            // The node must have both matrices, although only the world one is read.
            if (world == nullptr || model->GetLocalMatrixPtrByName(o.uNodeHash) == nullptr)
                continue;
            shadow->UpdateWheelPosition(wheel, world->GetRowW().AsKoVector3(), world->GetRowX().AsKoVector3(),
                                        m_wheel[wheel].m_fSink, m_wheel[wheel].m_bOnGround);
        }
    }
    // Comes after the body and wheel updates so that it works from this call's positions; it also
    // runs when there is no setup and no wheel was placed.
    shadow->PrepareForRendering(t);
}

void Vehicle::RenderOcclusionShadow()
{
    if (m_pOcclusionShadow != nullptr)
        m_pOcclusionShadow->Render();
}
