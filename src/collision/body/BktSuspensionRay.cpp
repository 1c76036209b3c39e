/*
 * Casts a short ray by testing again the triangle hit last, and falls back to every candidate the
 * broad phase pairs with the ray's box. RayCast counts its calls, and two intervals taken from
 * that count decide when the box is moved and scanned and when a full test is forced. The scan can
 * forbid the quick test until the next scan; a quick test that misses goes on to the full test in
 * the same call. m_lastResult and m_bLastResultValid carry the hit from one cast to the next. The
 * ray must be in a world's broad phase for a full test to find anything.
 */
#include "collision/body/BktSuspensionRay.h"

#include "collision/world/CollisionAabb.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionWorld.h"
#include "collision/shapes/EmTriangleCallBack.h"
#include "foundation/Assert.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

// An object with the drivable mark and none of these types near the ray
// forces full tests: the cached triangle may be behind it.
constexpr uint32_t kDrivableMark = 0x20000000u;
constexpr uint32_t kQuickTestTypes = 0x1 | 0x800 | 0x1000;

EmCollisionRayCastResult FreshResult(bool allowDoubleSided)
{
    EmCollisionRayCastResult result;
    result.m_bAllowDoubleSided = allowDoubleSided;
    return result;
}

} // namespace

void BktSuspensionRay::AddToSweepAndPrune(EmCollisionWorld* world)
{
    EnterBroadPhase(world);
}

// A null world makes MoveBox return at once and leaves the full test with no candidates to look
// at.
void BktSuspensionRay::RemoveFromSweepAndPrune()
{
    if (!IsInBroadPhase())
        return;
    LeaveBroadPhase();
    m_pWorld = nullptr;
}

// RayCast divides its counter by the interval, so 0 must never be stored.
void BktSuspensionRay::SetFullTestInterval(uint32_t n)
{
    KART_ASSERT(n != 0);
    if (n != 0)
        m_uFullTestInterval = n;
}

// The flag came from a scan made under the old interval, so it is dropped; quick tests are then
// allowed until the next scan decides again.
void BktSuspensionRay::SetSAPTestInterval(uint32_t n)
{
    KART_ASSERT(n != 0);
    if (n == 0)
        return;
    m_uSAPTestInterval = n;
    m_bSAPTestFoundObjectsThatPreventQuickTest = false;
}

void BktSuspensionRay::MoveBox(const KoVector3& start, const KoVector3& seg)
{
    if (!IsInBroadPhase() || m_pWorld == nullptr)
        return;
    // Only the start is clamped and the segment is added afterwards, so the box keeps the ray's
    // full extent.
    const KoVector3 from = ClampToWorldLimit(start);
    const KoVector3 to = from + seg;
    EmAABB box;
    box.m_WorldMin = KoVector3::GetMin(from, to);
    box.m_WorldMax = KoVector3::GetMax(from, to);
    box.m_Min = box.m_WorldMin;
    box.m_Max = box.m_WorldMax;
    m_pWorld->GetSweepAndPrune().UpdateObject(box, m_uSAPHandle);
}

// The optional callback comes last, so it is asked only about objects that already pass the mask
// and the ignore test.
bool BktSuspensionRay::Accepts(EmCollisionObject* o, EmCollisionObject* ignore, uint32_t mask) const
{
    return o != nullptr && o != ignore && (mask & o->GetPhysCollideTypes()) != 0 &&
           (m_pTestCallBack == nullptr || m_pTestCallBack(o, m_pUserData));
}

// Re-tests only the triangle hit last; true on a hit.
bool BktSuspensionRay::QuickTest(const KoVector3& start, const KoVector3& seg, const KoFloatInVec& length,
                                 uint32_t mask, EmCollisionObject* ignore)
{
    EmCollisionObject* cached = m_lastResult.m_pObject;
    EmCollShapeTriangle* triangle = m_lastResult.m_pTriangle;
    // The mask and the ignored object may differ from those of the cast that found the triangle,
    // so the cached object has to pass Accepts again.
    if (triangle == nullptr || cached == nullptr || cached->GetEffectiveShape() == nullptr ||
        !Accepts(cached, ignore, mask))
        return false;
    EmCollisionRayCastResult local;
    EmRayCastTriangleCallBack callback(start, seg, local, cached, !m_lastResult.m_bAllowDoubleSided);
    callback.ProcessTriangle(*triangle);
    if (!local.IsHit())
        return false;
    // Only the point, normal and distance are refreshed; the cached object and triangle are still
    // the right ones. The distance comes as a fraction of the segment: 0.5 on a ray of length 2 is
    // stored as 1.
    m_lastResult.m_vContactPoint = local.m_vContactPoint;
    m_lastResult.m_vContactNormal = local.m_vContactNormal;
    m_lastResult.m_fIntersectDistance = local.m_fIntersectDistance * length;
    m_bLastResultValid = true;
    return true;
}

bool BktSuspensionRay::RayCast(const KoVector3& start, const KoVector3& dir, const KoFloatInVec& length,
                               uint32_t mask, EmCollisionObject* ignore, bool allowDoubleSided, bool)
{
    ++m_uTestCounter;
    const KoVector3 seg = dir * length;

    // With an interval of 4, a ray whose counter starts at 0 scans on its fourth cast and one
    // starting at 1 on its third, which spreads the work.
    const bool scan = m_uTestCounter % m_uSAPTestInterval == 0;
    if (scan) {
        MoveBox(start, seg);
        m_bSAPTestFoundObjectsThatPreventQuickTest = false;
        for (const EmCollisionPair& pair : m_pairs) {
            EmCollisionObject* o = CandidateOf(pair);
            if (o == nullptr || o == ignore || (mask & o->GetPhysCollideTypes()) == 0)
                continue;
            const uint32_t type = o->GetPhysObjectType();
            // A type of 0x20000000 alone blocks the quick test; 0x20000001 does not, since it also
            // carries a listed type. The callback is not asked here.
            if ((type & kDrivableMark) != 0 && (type & kQuickTestTypes) == 0) {
                m_bSAPTestFoundObjectsThatPreventQuickTest = true;
                break;
            }
        }
    }

    // An interval of 1 leaves no remainder, so every cast is then a full test.
    if (m_uTestCounter % m_uFullTestInterval != 0 && m_bLastResultValid &&
        !m_bSAPTestFoundObjectsThatPreventQuickTest && QuickTest(start, seg, length, mask, ignore))
        return true;

    m_lastResult = FreshResult(allowDoubleSided);
    // A ray without length counts as a miss, and dropping the cached hit makes the next cast a
    // full test.
    if (length.v == 0.0f) {
        m_bLastResultValid = false;
        return false;
    }
    // A scanning cast has already moved the box.
    if (!scan)
        MoveBox(start, seg);
    bool hit = false;
    if (m_pWorld != nullptr) {
        for (const EmCollisionPair& pair : m_pairs) {
            EmCollisionObject* o = CandidateOf(pair);
            if (!Accepts(o, ignore, mask))
                continue;
            EmCollisionRayCastResult local = FreshResult(m_lastResult.m_bAllowDoubleSided);
            if (m_pWorld->RayTestSingleObjectInternal(local, o, start, seg, mask) &&
                local.m_fIntersectDistance.v < m_lastResult.m_fIntersectDistance.v) {
                m_lastResult = local;
                hit = true;
            }
        }
    }
    m_bLastResultValid = hit;
    // Scaled only after the loop, because the candidates are compared by their fractions of the
    // segment.
    if (hit)
        m_lastResult.m_fIntersectDistance = m_lastResult.m_fIntersectDistance * length;
    return hit;
}
