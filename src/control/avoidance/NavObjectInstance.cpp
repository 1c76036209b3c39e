#include "control/avoidance/NavObjectInstance.h"

#include <cmath>
#include <initializer_list>

#include "engine/debug/KoDebugPrims.h"
#include "track/nav/NavMaths.h"
#include "track/nav/NavRacingLineTracker.h"

NavObjectPool<NavObjectInstance, NavObjectInstance::kPoolSize> NavObjectInstance::ms_Pool;

namespace {

// Re-location of a position on the viewer's racing line: near its current
// segment, forwards, on the road's surface.
constexpr int kRelocateSearchLimit = 20;
constexpr int kRelocateLookBack = -3;
// An object not updated for this many logic steps is taken to stand still.
constexpr unsigned kRecentFrames = 5;
// Meetings further off than this (seconds) are not predicted.
constexpr float kLongestMeeting = 10.0f;
// A linearly moving object met more than 2 s ago, or not within that time,
// still counts while it is this close (metres).
constexpr float kLinearEarliestMeeting = -2.0f;
constexpr float kLinearNearby = 15.0f;
// Predictions look at most this far ahead (seconds).
constexpr float kLongestPrediction = 3.0f;

constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kCyan = 0x00FFFFFF;

// Debug colours by object type (red, green, blue, alpha).
constexpr uint32_t kTypeColours[] = {
    0x00FF00FF, // NAVOBJ_IGNORE
    0x007F00FF, // NAVOBJ_DESTRUCTABLE_LIGHT
    0x00FFFFFF, // NAVOBJ_PICKUP
    0xFF007FFF, // NAVOBJ_ZIPPER
    0xFF7F00FF, // NAVOBJ_VEHICLE_TRAFFIC
    0x0000FFFF, // NAVOBJ_VEHICLE_RACER
    0x7F00FFFF, // NAVOBJ_WEAPON
    0x7F7F00FF, // NAVOBJ_DESTRUCTABLE_MEDIUM
    0x7F0000FF, // NAVOBJ_DESTRUCTABLE_HEAVY
    0xFF0000FF, // NAVOBJ_SOLID_OBJECT
};
static_assert(sizeof kTypeColours / sizeof kTypeColours[0] == NAVOBJ_SOLID_OBJECT + 1);

uint32_t TypeColour(eNavObjectType type)
{
    return type <= NAVOBJ_SOLID_OBJECT ? kTypeColours[type] : 0x0000FFFFu;
}

bool Relocate(NavRacingLineLocation* location, const NavRacingLineTracker& viewer)
{
    return location->UpdatePositionInternal(viewer.m_fSectorYRange, kRelocateSearchLimit, kRelocateLookBack, true);
}

} // namespace

void NavObjectInstance::Init(NavRacingLineTracker* tracker, float viewerRadius)
{
    *this = NavObjectInstance{};
    m_pTracker = tracker;
    m_vfRadius = tracker->m_NavObjectInfo.m_fRadius;
    m_vfAvoidRadius = tracker->m_NavObjectInfo.m_fRadius + viewerRadius;
    m_fSearchBias = tracker->m_NavObjectInfo.m_fSearchBias;
}

NavObjectInstance::eProjection NavObjectInstance::ProjectForwards(NavRacingLineTracker* viewer,
                                                                  NavRacingLineLocation* predicted)
{
    const NavRacingLineTracker& object = *m_pTracker;
    const NavRacingLineLocation& own = object.m_locationCurrent;
    const NavRacingLineLocation::NavRacingLine* line = viewer->m_locationCurrent.m_pRacingLine;
    bool sameLine = true;
    if (own.m_pRacingLine == line) {
        m_locCurrent = own;
    } else if (const NavRacingLineLocation::NavRacingLineRef* ref = own.FindRacingLineRef(line)) {
        m_locCurrent = own;
        m_locCurrent.ChangeRacingLine(ref);
    } else {
        sameLine = false;
        m_locCurrent = viewer->m_locationCurrent;
        m_locCurrent.m_vWorldPos = own.m_vWorldPos;
        if (!Relocate(&m_locCurrent, *viewer))
            return DROP;
    }

    uint32_t kind = object.m_NavObjectInfo.m_uiFlags & NAVOBJ_PROJECTION_MASK;
    if (!object.UpdatedRecently(kRecentFrames))
        kind = NAVOBJ_PROJECTION_NONE;
    else if (kind == NAVOBJ_PROJECTION_RACING_LINE && !sameLine)
        kind = NAVOBJ_PROJECTION_LINEAR;

    const float objectSpeed = object.GetTrackSpeedMps();
    const float distance = viewer->GetTrackDistTo(&object);
    float meeting = NavMaths::LinearClosestApproach(0.0f, viewer->GetTrackSpeedMps(), distance, objectSpeed);
    switch (kind) {
    case NAVOBJ_PROJECTION_NONE:
    case NAVOBJ_PROJECTION_ANIMATION:
        return KEEP;
    case NAVOBJ_PROJECTION_LINEAR: {
        if (meeting <= kLinearEarliestMeeting || meeting > kLongestMeeting)
            return std::fabs(distance) > kLinearNearby ? DROP : KEEP;
        meeting = NavMaths::Clamp(meeting, 0.0f, kLongestPrediction);
        KoVector3 velocity;
        object.GetLinearVelocityMps(&velocity);
        *predicted = m_locCurrent;
        predicted->m_vWorldPos += velocity * KoFloatInVec(meeting);
        Relocate(predicted, *viewer); // where it fails the object keeps its segment
        predicted->m_vWorldPos = predicted->GetWorldPosInTrackSpace();
        return MOVE;
    }
    case NAVOBJ_PROJECTION_RACING_LINE: {
        if (meeting <= 0.0f || meeting > kLongestMeeting)
            return DROP;
        meeting = NavMaths::Clamp(meeting, 0.0f, kLongestPrediction);
        if (object.m_pRacer != nullptr)
            meeting *= 0.5f; // racers react: expect them halfway
        // It keeps its distance from the racing line.
        float offset = (m_locCurrent.m_fAcrossSeg - m_locCurrent.GetRacingLineOffset(false)) *
                       m_locCurrent.GetTrackWidth();
        object.GetPointDownRacingLine(objectSpeed * meeting, predicted, &offset, &m_locCurrent, false);
        return MOVE;
    }
    default:
        return DROP;
    }
}

void NavObjectInstance::OnRenderDebug() const
{
    if (m_pTracker == nullptr)
        return;
    KoVector3 up(0.0f, 1.0f, 0.0f);
    m_locCurrent.GetTrackUp(&up);
    const KoVector3 centre = m_locCurrent.m_vWorldPos;
    for (const KoVector3& lift : {KoVector3(0.0f, 0.0f, 0.0f), up}) {
        Debug_DrawLine3D(centre + lift, m_vLeft + lift, kGreen, kGreen);
        Debug_DrawLine3D(centre + lift, m_vRight + lift, kRed, kRed);
    }
    // The avoid extent as a panel one up-vector high, seen from either side.
    const uint32_t colour = TypeColour(m_pTracker->m_NavObjectInfo.m_eType);
    const KoVector3 a = m_vLeftAvoid, b = m_vRightAvoid, c = m_vRightAvoid + up, d = m_vLeftAvoid + up;
    Debug_DrawTri3D(a, b, c, colour);
    Debug_DrawTri3D(a, c, d, colour);
    Debug_DrawTri3D(a, c, b, colour);
    Debug_DrawTri3D(a, d, c, colour);
    const uint32_t fresh = m_pTracker->UpdatedRecently(kRecentFrames) ? kGreen : kRed;
    Debug_DrawLine3D(centre, centre + up * KoFloatInVec(5.0f), fresh, fresh);
    if (m_bHasBeenProjected)
        Debug_DrawLine3D(centre, m_pTracker->GetWorldPos(), kCyan, kCyan);
}
