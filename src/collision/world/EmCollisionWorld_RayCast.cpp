// Segment queries against the world's collision objects.
#include <cmath>

#include "collision/world/CollisionAabb.h"
#include "collision/shapes/EmCollGroupChildren.h"
#include "collision/shapes/EmCollShape.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/narrowphase/EmCollisionConvexRayCast.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "collision/shapes/EmTriangleCallBack.h"
#include "collision/shapes/TriangleSearchFlags.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

// Taking the minimum and maximum per component makes the box valid whichever way the segment
// points: ends (0, 5, 0) and (3, 1, 0) give corners (0, 1, 0) and (3, 5, 0).
EmAABB SpanningBox(const KoVector3& a, const KoVector3& b)
{
    EmAABB box;
    box.m_Min = KoVector3::GetMin(a, b);
    box.m_Max = KoVector3::GetMax(a, b);
    box.CopyLocalToWorld();
    return box;
}

// Takes `local` into `result` when it holds a nearer hit, naming `object`.
bool TakeNearer(EmCollisionRayCastResult& result, const EmCollisionRayCastResult& local, EmCollisionObject* object)
{
    // The comparison is strict, so of two hits at equal distance the first one taken stays.
    if (!local.IsHit() || !(local.m_fIntersectDistance.v < result.m_fIntersectDistance.v))
        return false;
    result = local;
    // With a null object, the name already stored in `local` is kept.
    if (object != nullptr)
        result.m_pObject = object;
    return true;
}

// Whether the segment start .. start + dir meets the box, by the end points'
// outcodes against the box's sides and the entry and exit parameters of
// the sides they cross.
bool SegmentMeetsBox(const EmAABB& box, const KoVector3& start, const KoVector3& dir)
{
    // Moving the segment into the box's centred frame turns the sides on each axis into -h and +h,
    // which the outcodes rely on.
    const KoVector3 centre = (box.m_WorldMin + box.m_WorldMax) * 0.5f;
    const KoVector3 half = (box.m_WorldMax - box.m_WorldMin) * 0.5f;
    const KoVector3 s = start - centre;
    const KoVector3 e = start + dir - centre;
    const float sv[3] = {s.x, s.y, s.z}, ev[3] = {e.x, e.y, e.z}, h[3] = {half.x, half.y, half.z};
    // Bit 2k: beyond -h on axis k; bit 2k + 1: beyond +h.
    auto outcode = [&](const float* p) {
        uint32_t code = 0;
        for (int k = 0; k < 3; ++k) {
            if (p[k] < -h[k])
                code |= 1u << (2 * k);
            if (p[k] > h[k])
                code |= 1u << (2 * k + 1);
        }
        return code;
    };
    const uint32_t codeS = outcode(sv);
    const uint32_t codeE = outcode(ev);
    // Both ends lie beyond the same side, so the whole segment does too.
    if ((codeS & codeE) != 0)
        return false;
    float enter = 0.0f;
    float exit = 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float d = ev[k] - sv[k];
        for (int side = 0; side < 2; ++side) {
            const uint32_t bit = 1u << (2 * k + side);
            const float plane = side == 0 ? -h[k] : h[k];
            // The start is outside this side and, after the test above, the end is not, so d
            // cannot be zero. With h = 1, start -3 and end 1, the segment enters at t = (-1 + 3) /
            // 4 = 0.5.
            if ((codeS & bit) != 0) {
                const float t = (plane - sv[k]) / d;
                enter = t > enter ? t : enter;
            } else if ((codeE & bit) != 0) {
                // Only the end is outside, so the segment leaves here: start 0, end 4 and h = 1
                // give t = 0.25.
                const float t = (plane - sv[k]) / d;
                exit = t < exit ? t : exit;
            }
        }
    }
    // Entering one axis at 0.5 after leaving another at 0.25 is a miss. Equal values mean a touch,
    // which counts as meeting the box.
    return !(enter > exit);
}

} // namespace

bool EmCollisionWorld::RayCast(EmCollisionRayCastResult& result, const KoVector3& start, const KoVector3& dir,
                               uint32_t mask)
{
    ++m_uNumRayCasts;
    const EmAABB box = SpanningBox(start, start + dir);
    m_pRayCastPairs.Empty();
    // The pair list is a member reused by each cast, so it must be emptied before the broad phase
    // fills it.
    m_pSweepAndPrune->GetIndividualPairs(m_pRayCastPairs, box, 0);
    bool hit = false;
    for (const EmCollisionPair& pair : m_pRayCastPairs) {
        auto* sap = static_cast<EmSAPObject*>(pair.m_pObj1 != nullptr ? pair.m_pObj1 : pair.m_pObj2);
        auto* object = static_cast<EmCollisionObject*>(sap);
        if (object->GetEffectiveShape() == nullptr)
            continue;
        EmCollisionRayCastResult local;
        RayTestSingleObjectInternal(local, object, start, dir, mask);
        // TakeNearer stands first so that it still runs once `hit` is true; the other way round,
        // later and nearer objects would be skipped.
        hit = TakeNearer(result, local, nullptr) || hit;
    }
    // True only if this cast improved `result`. When the caller passes in a nearer hit, that hit
    // stays and the answer is false.
    return hit;
}

bool EmCollisionWorld::RayTestSingleObject(EmCollisionRayCastResult& result, EmCollisionObject* object,
                                           const KoVector3& start, const KoVector3& dir, bool testBoundsFirst,
                                           uint32_t mask)
{
    // Counted per call, not per query: RayTestObjects adds one for itself and one for each listed
    // object, and a group adds one more for each child tested.
    ++m_uNumRayCasts;
    const EmCollShape* shape = object->GetEffectiveShape();
    if (shape == nullptr)
        return false;
    if (testBoundsFirst && shape->HasAABBSlot() &&
        !SegmentMeetsBox(EmCollisionCache::ms_pInstance->GetAABB(shape->GetAABBIndex()), start, dir))
        return false;
    return RayTestSingleObjectInternal(result, object, start, dir, mask);
}

bool EmCollisionWorld::RayTestObjects(EmCollisionRayCastResult& result, const EmCollisionRayCastList& list,
                                      const KoVector3& start, const KoVector3& dir, uint32_t mask)
{
    ++m_uNumRayCasts;
    for (uint32_t i = 0; i < list.m_pObjects.Size(); ++i) {
        EmCollisionObject* object = list.m_pObjects[i];
        EmCollisionRayCastResult local;
        // The list has not been through the broad phase, so the box test is asked for here to
        // reject distant objects early.
        RayTestSingleObject(local, object, start, dir, true, mask);
        TakeNearer(result, local, object);
    }
    return result.IsHit();
}

bool EmCollisionWorld::RayTestSingleObjectInternal(EmCollisionRayCastResult& result, EmCollisionObject* object,
                                                   const KoVector3& start, const KoVector3& dir, uint32_t mask)
{
    const EmCollShape* shape = object->GetEffectiveShape();
    if (shape == nullptr || (mask & object->GetPhysObjectType()) == 0)
        return false;
    const eEmCollShapeType type = shape->GetType();
    // This relies on the enum order: every type up to eCYLINDER_TYPE is cast to a convex shape, so
    // a non-convex type must not be placed among them.
    if (type <= eCYLINDER_TYPE) {
        EmCollisionRayCastResult local;
        EmCollisionConvexRayCast::PerformRayCast(local, static_cast<const EmCollShapeConvex*>(shape), start, dir,
                                                 object->m_mWorldTransform);
        TakeNearer(result, local, object);
    } else if (type == eMESH_TYPE) {
        EmCollisionRayCastResult local;
        EmRayCastTriangleCallBack callback(start, dir, local, object, !result.m_bAllowDoubleSided);
        callback.m_searchFlags = TriangleSearchFlags(mask);
        // Only the search box uses the clamped ends. The callback was given the original start and
        // direction, so distances still refer to the full segment.
        const KoVector3 from = ClampToWorldLimit(start);
        const KoVector3 to = ClampToWorldLimit(start + dir);
        static_cast<const EmCollShapeConcave*>(shape)->RayCast(SpanningBox(from, to), callback);
        TakeNearer(result, local, object);
    } else if (type == eGROUP_TYPE || type == eATTACHED_GROUP_TYPE) {
        ForEachGroupChild(
            object, [](const EmCollShape&) { return true; },
            [&](const EmCollShape&) {
                EmCollisionRayCastResult local;
                // The recursive call reads its shape from the object again, so GetEffectiveShape
                // must return the current child while this callback runs. The nearest child hit
                // wins, whatever the order of the children.
                RayTestSingleObject(local, object, start, dir, false, mask);
                TakeNearer(result, local, object);
            });
    }
    return result.IsHit();
}
