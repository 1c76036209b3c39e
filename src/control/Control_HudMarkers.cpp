// The HUD's "behind you" markers: racers close behind in the race and the
// view, and projectiles, own mines and special moves coming up behind.
#include <algorithm>
#include <cmath>

#include "control/Control.h"
#include "control/ControlGameServices.h"
#include "control/ControlItemServices.h"
#include "engine/camera/KoCamera.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "racer/RevengeManagerBase.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// An item kind the marker view shows: its set-up name hash, icon, whether
// it flies at the racer, and the general profile's detection range for it
// (the second when the item is locked on this racer).
struct HudItemKind {
    uint32_t setupHash;
    uint32_t iconHash;
    bool projectile;
    // Pointers to profile members rather than values, so one constant table serves whichever
    // general profile a racer has when the marker pass reads it.
    float AIProfile_General::*range;
    float AIProfile_General::*lockedRange;
};

// Looked up by setupHash, and a kind without a row gets no marker. Where both ranges name the same
// member, a lock-on does not change the reach.
constexpr HudItemKind kHudItemKinds[] = {
    {0x16997607, 0xBE227E1F, true, &AIProfile_General::m_fRangeBullit, &AIProfile_General::m_fRangeBullit},
    {0x95573CD3, 0x2153782F, true, &AIProfile_General::m_fRangeRocket, &AIProfile_General::m_fRangeRocketTargeted},
    {0xB50472D7, 0x4959AE1B, true, &AIProfile_General::m_fRangeManualRocket,
     &AIProfile_General::m_fRangeManualRocket},
    {0xD86D4D61, 0xF32CE319, true, &AIProfile_General::m_fRangeScreenFlip,
     &AIProfile_General::m_fRangeScreenFlipTargeted},
    {0x391C2483, 0x2D7EED21, true, &AIProfile_General::m_fRangeMortar, &AIProfile_General::m_fRangeMortar},
    {0xA0A0C5C8, 0xFCE2927F, false, &AIProfile_General::m_fRangeMine, &AIProfile_General::m_fRangeMine},
    {0x831875D1, 0x773DAF21, false, &AIProfile_General::m_fRangeRocket, &AIProfile_General::m_fRangeRocket},
};

// Item states in which an item is not (or no longer) a threat.
constexpr uint32_t kHiddenItemStates[] = {0x69ECB501, 0x6CA76DD4, 0x24298D60, 0x0920AA26};

// Racer slots a race has.
constexpr uint32_t kRacerSlots = 8;

// The most items one marker pass looks at.
constexpr uint32_t kMaxHudItems = 128;

// A special move this long before the racer still shows it.
constexpr float kValtorRange = 3000.0f;

// Relies on the order of eRevengeMode_t: the modes from kRevengeCutscene to kRevengeEnding, both
// ends included, count as running.
bool ValtorRunning(const Racer& racer)
{
    const eRevengeMode_t mode = racer.GetRevengeMode();
    return mode >= kRevengeCutscene && mode <= kRevengeEnding;
}

// The view's direction and the point between the camera and the racer that
// "behind" is measured from.
struct ViewFrame {
    KoVector3 direction;
    KoVector3 middle;

    // Signed distance along the view, negative behind the middle point. With a unit direction and
    // the camera 6 straight behind the racer, the middle is 3 behind; a car 2 behind the racer
    // gives 1 and is not yet behind, one 5 behind gives -2 and is.
    float Along(const KoVector3& position) const { return direction.DotProduct(position - middle).v; }
};

ViewFrame FrameOf(KoCamera& camera, const KoVector3& racerPosition)
{
    camera.BringUpToDate();
    const KoVector3 position = camera.GetPosition();
    return ViewFrame{camera.GetForwards(), (position + racerPosition) * 0.5f};
}

float ClampSide(float lateral, float side)
{
    // std::clamp needs its low bound no greater than its high one, so a negative side is made
    // positive first.
    const float limit = std::fabs(side);
    return std::clamp(lateral, -limit, limit);
}

void SortByDist(HudRacerMarker* markers, int count)
{
    std::stable_sort(markers, markers + count,
                     [](const HudRacerMarker& a, const HudRacerMarker& b) { return a.m_fDist < b.m_fDist; });
}

} // namespace

void Control::ResetHudMarkerArray()
{
    std::fill(std::begin(m_aHudRacerMarkers), std::end(m_aHudRacerMarkers), HudRacerMarker{});
    std::fill(std::begin(m_aHudRevengeMarkers), std::end(m_aHudRevengeMarkers), HudRacerMarker{});
}

void Control::UpdateHudRacerPositions(KoCamera* camera)
{
    m_iHudRacerMarkers = 0;
    if (camera != nullptr && m_pRacer != nullptr && m_pGeneral != nullptr) {
        std::fill(std::begin(m_aHudRacerMarkers), std::end(m_aHudRacerMarkers), HudRacerMarker{});
        const ControlGameServices& race = ControlGameServices::Get();
        const float range = m_pGeneral->m_fRangeRacers;
        const float side = m_pGeneral->m_fSide;
        const ViewFrame view = FrameOf(*camera, m_pRacer->m_vPosition);
        const uint32_t myPosition = race.GetCurrentPosition(m_pRacer->m_uRacerID);
        const float myAcross = m_RacingLineTracker.m_locationCurrent.m_fAcrossSeg;
        const float width = m_RacingLineTracker.m_locationCurrent.GetTrackWidth();
        for (uint32_t id = 0; id < kRacerSlots && m_iHudRacerMarkers < kMaxHudRacerMarkers; ++id) {
            Racer* other = race.GetRacer(id);
            if (other == nullptr || id == m_pRacer->m_uRacerID)
                continue;
            // A running special move widens the reach to 3000, so its racer can be listed far
            // outside the profile's range.
            const bool valtor = ValtorRunning(*other);
            const float reach = valtor ? kValtorRange : range;
            const float d = m_pRacer->GetTrackDistTo(other);
            // The racer must be within reach, behind the middle point and lower in the running
            // order: at place 2, a racer at 1 is skipped and one at 3 goes on. The negated
            // comparisons also drop a NaN distance.
            if (!(std::fabs(reach) > std::fabs(d)) || !(view.Along(other->m_vPosition) < 0.0f) ||
                race.GetCurrentPosition(id) <= myPosition)
                continue;
            const NavRacingLineTracker* tracker = other->GetRacingLineTracker();
            // The other racer's line must be one this tracker can find too; otherwise no marker is
            // made.
            if (tracker == nullptr || m_RacingLineTracker.FindRacingLineRef(tracker->GetBestValidRacingLine()) == nullptr)
                continue;
            // The across values are fractions of the track width: 0.75 against 0.5 on a width of
            // 12 is 3 to the side, and with a side of 6 the marker's position becomes 0.5. The
            // clamp keeps that position within -1 to 1.
            const float lateral = ClampSide((tracker->m_locationCurrent.m_fAcrossSeg - myAcross) * width, side);
            // Distance is scaled by the normal range even for a special move. With a range of 50,
            // one at 200 gets 4 and sorts after the ordinary racers, which stay below 1.
            m_aHudRacerMarkers[m_iHudRacerMarkers++] =
                HudRacerMarker{other, std::fabs(d / range), side != 0.0f ? lateral / side : 0.0f,
                               race.GetRacerHeadTextureHash(*other), valtor, false, false};
        }
        SortByDist(m_aHudRacerMarkers, m_iHudRacerMarkers);
    }
    // Three nearest, and a running special move further back in front of them.
    m_iHudRacerMarkers = std::min(m_iHudRacerMarkers, 3);
    // Starts past the entries kept above and stops at the first hit, so at most one marker is
    // added.
    for (int i = m_iHudRacerMarkers; i < kMaxHudRacerMarkers; ++i) {
        if (m_aHudRacerMarkers[i].m_bValtor) {
            std::swap(m_aHudRacerMarkers[i], m_aHudRacerMarkers[0]);
            ++m_iHudRacerMarkers;
            break;
        }
    }
}

void Control::UpdateHudRevengePositions(KoCamera* camera)
{
    // Cleared before the early return, so without a camera, racer or profile the list counts as
    // empty.
    m_iHudRevengeMarkers = 0;
    if (camera == nullptr || m_pRacer == nullptr || m_pGeneral == nullptr)
        return;
    std::fill(std::begin(m_aHudRevengeMarkers), std::end(m_aHudRevengeMarkers), HudRacerMarker{});
    const ViewFrame view = FrameOf(*camera, m_pRacer->m_vPosition);
    const float side = m_pGeneral->m_fSide;
    const float myAcross = m_RacingLineTracker.m_locationCurrent.m_fAcrossSeg;
    const float width = m_RacingLineTracker.m_locationCurrent.GetTrackWidth();
    // Bit 1 of the frame count gives two frames on and two off: 0 and 1 on, 2 and 3 off.
    const bool blinkOn = (GameTime::GetLogicFrameCount() & 2) == 0;

    // The other racers' special-move objects behind.
    const ControlGameServices& race = ControlGameServices::Get();
    const float valtorRange = m_pGeneral->m_fRangeValtor;
    // Runs before the items, so special-move objects take places in the list first.
    for (uint32_t id = 0; id < kRacerSlots; ++id) {
        Racer* other = race.GetRacer(id);
        if (other == nullptr || id == m_pRacer->m_uRacerID)
            continue;
        const RevengeManagerBase& move = *other->m_pRevengeManager;
        const NavRacingLineTracker* tracker = other->GetRacingLineTracker();
        const float d = m_pRacer->GetTrackDistTo(other);
        for (uint32_t i = 0; i < move.GetNumRevengeObjects() && m_iHudRevengeMarkers < kMaxHudRevengeMarkers; ++i) {
            // The behind test uses the object's own position, but the range, distance and sideways
            // place are those of its racer, so objects of one racer share the same spot.
            if (!(std::fabs(d) < std::fabs(valtorRange)) || !(view.Along(move.GetRevengeObject(i)) < 0.0f) ||
                tracker == nullptr || m_RacingLineTracker.FindRacingLineRef(tracker->GetBestValidRacingLine()) == nullptr)
                continue;
            const float lateral = ClampSide((tracker->m_locationCurrent.m_fAcrossSeg - myAcross) * width, side);
            m_aHudRevengeMarkers[m_iHudRevengeMarkers++] = HudRacerMarker{
                other, std::fabs(d / valtorRange), side != 0.0f ? lateral / side : 0.0f, 0, ValtorRunning(*other),
                false, false};
        }
    }

    HudItemView items[kMaxHudItems];
    const uint32_t count = ControlItemServices::Get().GetActiveDynamicItems(items, kMaxHudItems);
    for (uint32_t i = 0; i < count; ++i) {
        const HudItemView& item = items[i];
        if (std::find(std::begin(kHiddenItemStates), std::end(kHiddenItemStates), item.uStateHash) !=
            std::end(kHiddenItemStates))
            continue;
        const HudItemKind* kind = std::find_if(std::begin(kHudItemKinds), std::end(kHudItemKinds),
                                               [&](const HudItemKind& k) { return k.setupHash == item.uSetupNameHash; });
        if (kind == std::end(kHudItemKinds))
            continue;
        const bool own = item.pOwner == m_pRacer;
        // Own projectiles sent back down the track are the racer's own
        // business; dropped items show only the racer's own.
        if (kind->projectile ? own && item.bFiredBackDownTrack : !own)
            continue;
        const bool locked = item.pTarget == m_pRacer;
        const float range = m_pGeneral->*(locked ? kind->lockedRange : kind->range);
        // An item without a tracker has no track distance: it counts as 0, passes any non-zero
        // range, sorts as nearest and sits in the centre.
        const float d = item.pTracker != nullptr ? m_pRacer->GetTrackDistTo(item.pTracker) : 0.0f;
        if (!(std::fabs(range) > std::fabs(d)) || !(view.Along(item.vPosition) < -0.1f))
            continue;
        // In the off frames a locked item is left out of the list altogether, which makes its
        // marker blink and frees its place for others.
        if (locked && !blinkOn)
            continue;
        float position = 0.0f;
        if (item.pTracker != nullptr) {
            if (m_RacingLineTracker.FindRacingLineRef(item.pTracker->GetBestValidRacingLine()) == nullptr)
                continue;
            const float lateral = ClampSide((item.pTracker->m_locationCurrent.m_fAcrossSeg - myAcross) * width, side);
            position = locked || side == 0.0f ? 0.0f : lateral / side;
        }
        // The list holds the nearest the pass met first; more are dropped.
        if (m_iHudRevengeMarkers == kMaxHudRevengeMarkers)
            break;
        m_aHudRevengeMarkers[m_iHudRevengeMarkers++] =
            HudRacerMarker{item.pOwner, std::fabs(d / range), position, kind->iconHash, false, locked, kind->projectile};
    }

    HudRacerMarker* markers = m_aHudRevengeMarkers;
    const int total = m_iHudRevengeMarkers;
    SortByDist(markers, total);
    // Sorting by lock after distance works because the sort is stable: each group stays nearest
    // first. Distances 0.2, 0.5 locked and 0.7 end as 0.5, 0.2, 0.7.
    std::stable_sort(markers, markers + total,
                     [](const HudRacerMarker& a, const HudRacerMarker& b) { return a.m_bLockedOn && !b.m_bLockedOn; });
    if (total > 4) {
        // Moves projectiles to the front of the tail, so the ones counted below sit directly after
        // the first four.
        std::stable_sort(markers + 4, markers + total, [](const HudRacerMarker& a, const HudRacerMarker& b) {
            return a.m_bProjectile && !b.m_bProjectile;
        });
    }
    // The first four whatever they are, up to four more if they fly.
    int shown = std::min(total, 4);
    // With seven markers whose last three are projectile, projectile and mine, shown goes from 4
    // to 6 and the mine is left out.
    for (int i = 4; i < 8 && i < total; ++i)
        if (markers[i].m_bProjectile)
            ++shown;
    m_iHudRevengeMarkers = shown;
}
