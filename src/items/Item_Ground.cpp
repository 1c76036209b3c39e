/*
 * Keeps items on or off the surfaces they meet: it casts rays along the last move or down from
 * above the item, then corrects position, velocity, normal and rotation from the hit. CastItemRay
 * leaves its hit in m_itemRay.m_lastResult, which has to be read before the next cast.
 * ForceToGround serves items that follow the ground and stores the normal that
 * RotateToGroundNormal and FaceTravelDirection turn the item by; KeepAboveGround serves the others
 * and leaves that normal unchanged. Travel is measured from m_vOldPosition to m_vPosition, so both
 * must be current before either is called.
 */
#include <cmath>

#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/world/EmCollisionWorld.h"
#include "collision/body/SurfaceType.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix33.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/ItemMotionMaths.h"
#include "items/ItemRayMemo.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "resources/setup/ItemSetup.h"
#include "script/VrnScriptVM.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"

const float Item::fMinDistTravelled = 0.2f;
const float Item::fNetAccuracyOffset = 2.5f;
const float Item::fDownRayDefaultLength = 5.0f;

namespace {

using namespace ItemMotion;

constexpr float kNormalBlend = 0.1f;         // share of a new ground normal taken per step when bending
constexpr float kBendSmoothing = 0.25f;      // share of the bend taken per step when smoothing
constexpr float kGroundSlerp = 0.075f;       // RotateToGroundNormal's blend per call
constexpr float kFallGravitySteps = 4.0f;    // gravity steps added to a falling item's move
constexpr float kHomingCheckOnHit = 5.0f;    // look-ahead after running into something
constexpr float kHomingCheckDefault = 20.0f; // look-ahead otherwise
constexpr float kExtraLongRay = 10.0f;
constexpr uint32_t kDebugRayColour = 0xFFFF0000u;

// Shared by the items, each using its own m_uRayMemoSlot. A slot has to be forgotten whenever its
// ray's result is overwritten by something other than a remembered cast.
ItemRayMemo g_rayMemo;

// The steepest face of a body (a hit without a triangle) that an item
// takes for ground: the cosine of its angle from the item's up, 45 degrees.
constexpr float kSteepestBodyGround = 0.7071f;

// What a ray hit is: a hit with an unknown surface counts as drivable road,
// and so does a body's face turned up; a body's steeper face is a wall, so
// that an item running into a body is stopped by it rather than turned up
// its face.
struct HitSurface {
    bool drivable = true;
    bool collidable = true;
    bool reset = false;
    bool water = false;
};

// Sorts a hit by its surface type, or by its slope when it has no triangle. With up at (0, 1, 0),
// a body's face of normal (0, 0.8, 0.6) gives 0.8 and is ground, while (0, 0.6, 0.8) gives 0.6 and
// is a wall.
HitSurface SurfaceOf(const EmCollisionRayCastResult& hit, const KoVector3& up)
{
    HitSurface s;
    if (hit.m_pTriangle == nullptr) {
        s.drivable = hit.m_vContactNormal.DotProduct(up).v >= kSteepestBodyGround;
        return s;
    }
    const SurfaceType* type = LookupSurface(static_cast<uint32_t>(hit.m_pTriangle->GetSurfaceType()));
    if (type == nullptr)
        return s;
    s.drivable = type->bDrivable;
    s.collidable = type->bCollidable;
    s.reset = type->bReset;
    s.water = type->bWater;
    return s;
}

// The mirror of the travel direction off a surface of normal `n`.
KoVector3 Reflect(const KoVector3& travel, const KoVector3& n)
{
    // The result has unit length, so callers multiply it by a speed; n must be a unit vector.
    // Travel (3, -4, 0) on a floor of normal (0, 1, 0) becomes (0.6, -0.8, 0) and leaves as (0.6,
    // 0.8, 0).
    const KoVector3 d = travel.SafeGetNormalised();
    return d - n * (2.0f * d.DotProduct(n).v);
}

} // namespace

// Builds a rotation whose up is the normal and whose forward is dir flattened onto the surface.
// For dir (0, -1, 1) and normal (0, 1, 0), side is (1, 0, 0) and forward (0, 0, 1), so the
// downward part of the travel is dropped. A dir shorter than kEpsilon gives the identity.
KoQuaternion Item::LevelledRotation(const KoVector3& dir, const KoVector3& normal)
{
    if (dir.GetLength().v < kEpsilon)
        return KoQuaternionConstants::g_IDENTITY;
    KoVector3 side = normal.CrossProduct(dir);
    if (side.GetLengthSquared().v <= kNormaliseMinLengthSq)
        side = KoVector3(1.0f, 0.0f, 0.0f); // travelling along the normal: any side will do
    side.Normalise();
    const KoVector3 up = Direction(normal);
    KoVector3 forward = side.CrossProduct(up);
    if (forward.GetLengthSquared().v <= kNormaliseMinLengthSq)
        forward = KoVector3(0.0f, 0.0f, 1.0f);
    KoQuaternion q;
    q.Ctor(KoMatrix33(side, up, forward.GetNormalised()));
    return q;
}

// Casts through the item's one ray object and returns whether something was hit. A cast identical
// to the remembered one is answered from the kept result without going to the collision world.
bool Item::CastItemRay(const KoVector3& start, const KoVector3& dir, float length, uint32_t mask)
{
    const RaceManager* race = RaceManager::s_pInstance;
    if (race != nullptr && race->IsCarViewerActive() && ms_pfnCarViewerRayCheck != nullptr) {
        g_rayMemo.Forget(m_itemRay, m_uRayMemoSlot); // the result becomes the viewer's
        return ms_pfnCarViewerRayCheck(start, dir, length, &m_itemRay.m_lastResult);
    }
    if (ShowDebugData())
        Debug_DrawLine3D(start, start + dir * length, kDebugRayColour, kDebugRayColour);
    if (g_pCollisionWorld == nullptr)
        return false;
    if (!m_itemRay.IsInBroadPhase()) {
        // A new box, not yet where the kept cast left it.
        g_rayMemo.Forget(m_itemRay, m_uRayMemoSlot);
        m_itemRay.AddToSweepAndPrune(g_pCollisionWorld);
    }
    const ItemRayMemo::Cast cast{start, dir, length, mask};
    if (g_rayMemo.Repeats(m_itemRay, m_uRayMemoSlot, cast)) {
        ++m_itemRay.m_uTestCounter; // counted as the cast would count itself
        return m_itemRay.m_bLastResultValid;
    }
    const bool hit = m_itemRay.RayCast(start, dir, KoFloatInVec(length), mask, nullptr, false, false);
    // Remembered after the cast, so that the slot describes the result now held in m_itemRay.
    g_rayMemo.Remember(m_itemRay, m_uRayMemoSlot, cast);
    return hit;
}

// Gives the up of the waypoint that the tracker's current segment leads to. On failure the output
// is left untouched, which Move_Tornado relies on when it passes the ground normal itself.
bool Item::GetTrackUpAtTracker(KoVector3* up) const
{
    if (m_pNavTracker == nullptr)
        return false;
    const Viff::NavData::NavRacingLineSeg* seg = m_pNavTracker->GetCurrentSeg();
    if (seg == nullptr || seg->m_pLink.get() == nullptr || seg->m_pLink->m_pTo.get() == nullptr)
        return false;
    *up = seg->m_pLink->m_pTo->m_vUp.Get();
    return true;
}

// Looks first along the last move, so that a fast item cannot pass through a surface between two
// steps, and only without a hit there looks down. Returns whether a surface was found; a wall met
// while travelling counts too, even though it gives no ground.
bool Item::ForceToGround(bool allowPositionSmoothing, bool allowVelocityBend, bool destroyOnUndrivable,
                         bool useNetAccuracyOffset)
{
    const ItemSetup* setup = GetItemSetup();
    if (setup == nullptr)
        return false;
    const float dt = Dt();
    if (m_bWorldTransformDirty)
        BuildWorldTransform();
    const KoVector3 up = Direction(m_mWorldTransform.GetRowY().AsKoVector3());
    const KoVector3 oldNormal = m_vGroundContactNormal;
    const float offset = m_fFollowGroundOffset.v;
    KoVector3 newPosition = m_vPosition;
    bool found = false;
    bool bend = false;
    bool smooth = true;

    // Blends toward `n` when the velocity bends, else takes it.
    const auto takeNormal = [&](const KoVector3& n) {
        // Blends from oldNormal rather than from the current value, so a second call in the same
        // step replaces the first instead of adding to it.
        m_vGroundContactNormal = allowVelocityBend ? oldNormal + (n - oldNormal) * kNormalBlend : n;
    };

    KoVector3 travel = m_vPosition - m_vOldPosition;
    const float travelled = travel.GetLength().v;
    bool travelHit = false;
    // Below 0.2 units of travel the ray is skipped, which also keeps the division away from zero.
    if (!Get(kForceToGroundNoDirectionRay) && travelled > fMinDistTravelled)
        travelHit = CastItemRay(m_vOldPosition, travel * (1.0f / travelled), travelled, kTravelRayMask);

    if (travelHit) {
        const EmCollisionRayCastResult& hit = m_itemRay.m_lastResult;
        const HitSurface surface = SurfaceOf(hit, up);
        found = true;
        if (!surface.drivable) {
            // The script's collided state is entered if the caller asks for it, if the surface is
            // a reset or water one, or if the mission has no rebounding bullets. The item then
            // stays where its move took it.
            if (destroyOnUndrivable || surface.reset || surface.water ||
                !RaceHandler::GetRaceMission().bReboundBullets()) {
                CallChangeStateScriptFunction(kState_Collided);
            } else {
                // A plain wall while weapons glance off walls.
                const KoVector3 n = Direction(hit.m_vContactNormal);
                // Reflect gives a direction, m_fSpeed the distance for one step, and
                // VelocityOfStep turns that move back into a velocity. The rotation below is built
                // from this new velocity, so it has to come after.
                m_vLinearVelocity = VelocityOfStep(Reflect(m_vLinearVelocity * dt, n) * m_fSpeed.v);
                newPosition = hit.m_vContactPoint + n * offset;
                m_qRotation = LevelledRotation(m_vLinearVelocity * dt, n);
                m_bWorldTransformDirty = true;
                CallScriptFunction(Hash("Rebound_Weapon"), this, VM::gCollidableBodyPointerType.type);
            }
            // A wall must not become the normal the item rides on, so the old one stands whatever
            // the script calls did.
            m_vGroundContactNormal = oldNormal;
        } else {
            // The item has already run into this slope, so the normal is taken whole and the
            // velocity is turned at once, without smoothing.
            m_vGroundContactNormal = Direction(hit.m_vContactNormal);
            newPosition = hit.m_vContactPoint + m_vGroundContactNormal * offset;
            bend = true;
            smooth = false;
        }
        m_fHomingDistanceToCheck = kHomingCheckOnHit;
    } else {
        m_fHomingDistanceToCheck = kHomingCheckDefault;
        // With an extent of 1 and an offset of 0.5 the ray starts 1.5 above the item, or 4 with
        // the accuracy offset. Its length of h + 5.5 then reaches 5.5 below the item from either
        // start, and 15.5 with the extra long ray.
        const float h = m_vCollisionExtents.y + offset + (useNetAccuracyOffset ? fNetAccuracyOffset : 0.0f);
        const KoVector3 start = m_vPosition + up * h;
        const float length = h + offset + fDownRayDefaultLength + (Get(kUseExtraLongGroundCheckRay) ? kExtraLongRay : 0.0f);
        bool downHit = CastItemRay(start, up * -1.0f, length, kDownRayMask);
        if (downHit && !SurfaceOf(m_itemRay.m_lastResult, up).drivable)
            downHit = false; // ground only where a kart could drive
        KoVector3 trackUp;
        const bool haveTrackUp = GetTrackUpAtTracker(&trackUp);
        if (downHit) {
            const EmCollisionRayCastResult& hit = m_itemRay.m_lastResult;
            found = true;
            // The height of the item above the ground along the ray, negative when the ground is
            // above it: with h at 1.5, a hit at 1.2 gives -0.3.
            const float depth = hit.m_fIntersectDistance.v - h;
            takeNormal(hit.m_vContactNormal);
            const KoVector3 target = hit.m_vContactPoint + m_vGroundContactNormal * offset;
            // At or below its riding height the item is set on the ground. Higher up, one that
            // falls under gravity drops to it, or closes the share dt of the gap when smoothing,
            // while one that does not keeps its height and takes the track's up if there is one.
            if (depth <= offset)
                newPosition = target;
            else if (setup->m_bAllowFallUnderGravity)
                newPosition = allowPositionSmoothing ? newPosition + (target - newPosition) * dt : target;
            else if (haveTrackUp)
                takeNormal(trackUp);
            bend = true;
        } else {
            if (haveTrackUp)
                takeNormal(trackUp);
            if (setup->m_bAllowFallUnderGravity && allowVelocityBend) {
                m_vScaledLinearVelocity = m_vLinearVelocity * dt;
                m_vLinearVelocity = VelocityOfStep(m_vLinearVelocity * dt + m_vMyGravity * kFallGravitySteps);
            }
        }
    }

    SetPosition(newPosition);

    if (allowVelocityBend && bend) {
        const KoVector3 right = Direction(m_mWorldTransform.GetRowX().AsKoVector3());
        // Right cross normal points forward along the ground, (1, 0, 0) and (0, 1, 0) giving (0,
        // 0, 1). The new course thus follows the item's facing, not its old velocity.
        const KoVector3 step = Direction(right.CrossProduct(m_vGroundContactNormal)) * m_fSpeed.v;
        if (smooth) {
            m_vScaledLinearVelocity = m_vLinearVelocity * dt;
            // Both moves are distances for one step, so their difference is divided by dt. From a
            // move of 0.2 towards 0.6, a quarter of the gap makes the next move 0.3.
            m_vLinearVelocity = m_vLinearVelocity + (step - m_vLinearVelocity * dt) * (kBendSmoothing / dt);
        } else {
            m_vLinearVelocity = VelocityOfStep(step);
        }
    }
    return found;
}

// Stops a move that crossed a surface by putting the item back at the contact point, lifted by its
// ground offset, and returns true if it did so. It does not look for ground below. With
// allowRebound the item also glances off and turns to its new course.
bool Item::KeepAboveGround(bool allowRebound)
{
    if (GetItemSetup() == nullptr)
        return false;
    const float dt = Dt();
    if (m_bWorldTransformDirty)
        BuildWorldTransform();
    const KoVector3 travel = m_vPosition - m_vOldPosition;
    const float travelled = travel.GetLength().v;
    if (travelled <= kEpsilon)
        return false;
    if (!CastItemRay(m_vOldPosition, travel * (1.0f / travelled), travelled, kTravelRayMask))
        return false;
    const EmCollisionRayCastResult& hit = m_itemRay.m_lastResult;
    const HitSurface surface = SurfaceOf(hit, m_mWorldTransform.GetRowY().AsKoVector3());
    // Water, reset and non-collidable surfaces do not hold the item up, so it passes on through
    // them.
    if (surface.water || surface.reset || !surface.collidable)
        return false;

    const KoVector3 remembered = m_vGroundContactNormal;
    m_vGroundContactNormal = Direction(hit.m_vContactNormal);
    if (allowRebound) {
        m_vLinearVelocity = VelocityOfStep(Reflect(m_vLinearVelocity * dt, m_vGroundContactNormal) * m_fSpeed.v);
        m_qRotation = LevelledRotation(m_vLinearVelocity * dt, hit.m_vContactNormal);
        m_bWorldTransformDirty = true;
    }
    SetPosition(hit.m_vContactPoint + m_vGroundContactNormal * m_fFollowGroundOffset.v);
    // The contact normal was borrowed for the reflection and the offset; the item goes on with the
    // normal it had.
    m_vGroundContactNormal = remembered;
    return true;
}

// Sets the item on the track at once, with no smoothing or bending, and brings it to rest.
// ForceToGround goes first because it finds the normal that the rotation uses; without ground the
// item is neither turned nor rested.
bool Item::StickToTrack()
{
    const bool found = ForceToGround(false, false, false, true);
    if (found) {
        RotateToGroundNormal(false);
        ForceToRest();
    }
    return found;
}

void Item::RotateToGroundNormal(bool allowSlerp)
{
    if (m_bWorldTransformDirty)
        BuildWorldTransform();
    KoVector3 up = Direction(m_vGroundContactNormal);
    if (up.GetLengthSquared().v <= kNormaliseMinLengthSq)
        up = KoVector3(0.0f, 1.0f, 0.0f);
    KoVector3 x = Direction(m_mWorldTransform.GetRowX().AsKoVector3());
    // Removes the part of the side axis that lies along up, which keeps the item's heading: (0.8,
    // 0.6, 0) with up (0, 1, 0) leaves (0.8, 0, 0), then (1, 0, 0) once normalised.
    x = x - up * x.DotProduct(up).v;
    // A side axis parallel to up leaves nothing to keep, so the world's X is flattened instead,
    // and then the world's Z if X is parallel to up as well.
    if (x.GetLengthSquared().v <= kNormaliseMinLengthSq)
        x = KoVector3(1.0f, 0.0f, 0.0f) - up * up.x;
    if (x.GetLengthSquared().v <= kNormaliseMinLengthSq)
        x = KoVector3(0.0f, 0.0f, 1.0f) - up * up.z;
    x.Normalise();
    KoQuaternion q;
    q.Ctor(KoMatrix33(x, up, x.CrossProduct(up)));
    // A blend covers 7.5 percent of the remaining turn per call, so the item has to be turned on
    // many steps to settle.
    if (allowSlerp)
        m_qRotation.Slerp(q, KoFloatInVec(kGroundSlerp));
    else
        m_qRotation = q;
    m_bWorldTransformDirty = true;
}

void Item::FaceTravelDirection(bool)
{
    m_vScaledLinearVelocity = m_vLinearVelocity * Dt();
    m_qRotation = LevelledRotation(m_vScaledLinearVelocity, m_vGroundContactNormal);
    m_bWorldTransformDirty = true;
}
