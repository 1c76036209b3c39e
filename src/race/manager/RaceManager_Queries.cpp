// How the game finds racers: by slot, view, race position and control
// type, and by nearness along the track or in space for homing weapons.
// None of these changes the race but the last, which marks a racer whose
// console left an online race.
#include "race/manager/RaceManager.h"

#include <cfloat>
#include <cmath>

#include "camera/BKTCameraManager.h"
#include "race/GhostData.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceItemServices.h"
#include "race/handler/RaceNetServices.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// Invulnerability from items (bits 8-15) keeps a racer from being a target.
constexpr uint32_t kItemInvulnerabilityMask = 0x0000FF00u;
// Square of the shortest offset the cone test normalises, a length of about 0.0003; a shorter one
// is left as it is, which avoids dividing by zero.
constexpr float kMinNormaliseSquared = 1e-7f;

float RaceDistance(uint32_t id)
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(id);
    return info != nullptr ? info->GetCurrentTrackDistance() : 0.0f;
}

} // namespace

// The index is held against the active count, so traffic beyond it can't be reached even if the
// array is longer.
Racer* RaceManager::GetTraffic(uint32_t index) const
{
    return index < m_uNumActiveTraffic && m_aTraffic != nullptr ? &m_aTraffic[index] : nullptr;
}

Racer* RaceManager::GetLocalRacer(uint32_t view)
{
    return view < BKTCameraManager::kMaxViews ? BKTCameraManager::ms_pRacers[view] : nullptr;
}

Racer* RaceManager::GetFirstHumanRacer() const
{
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot)
        if (m_aRacer[slot].IsControlType_Human())
            return &m_aRacer[slot];
    return nullptr;
}

Racer* RaceManager::GetFirstAIRacer() const
{
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot)
        if (m_aRacer[slot].IsControlType_AI())
            return &m_aRacer[slot];
    return nullptr;
}

// The ghost flag alone isn't enough, since the type is read from the ghost data. Ghosts of other
// types are passed over, and the lowest matching slot wins.
Racer* RaceManager::GetTargetGhostRacer() const
{
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        const GhostData* ghost = m_aRacer[slot].GetGhostData();
        if (!m_aRacer[slot].m_bIsGhostCar || ghost == nullptr)
            continue;
        const eGhostType type = ghost->GetType();
        if (type == GHOST_TYPE_GAMECLIP || type == GHOST_TYPE_FILE || type == GHOST_TYPE_LEADERBOARD)
            return &m_aRacer[slot];
    }
    return nullptr;
}

float RaceManager::GetTrackDistanceBetweenRacers(const Racer* from, const Racer* to)
{
    return from->GetTrackDistTo(to);
}

float RaceManager::GetPhysicalDistanceBetweenRacers(const Racer* a, const Racer* b)
{
    return (a->m_vPosition - b->m_vPosition).GetLength().v;
}

// One pass serves both ends of the field. The null test on found admits the first racer of the
// type whatever its distance: with 120, 300 and 80, lead ends on 300 and last on 80. The
// comparisons are strict, so in a tie the lower slot stays.
Racer* RaceManager::FindByDistance(ControlType_t type, bool lead, float* distance) const
{
    Racer* found = nullptr;
    float best = 0.0f;
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        Racer& racer = m_aRacer[slot];
        if (racer.GetControlType() != type)
            continue;
        const float d = RaceDistance(slot);
        if (found == nullptr || (lead ? d > best : d < best)) {
            found = &racer;
            best = d;
        }
    }
    // With no racer of the type this writes 0, which a real racer can have too; test the returned
    // pointer.
    if (distance != nullptr)
        *distance = best;
    return found;
}

Racer* RaceManager::GetLead(ControlType_t type, float* distance) const { return FindByDistance(type, true, distance); }

Racer* RaceManager::GetLast(ControlType_t type, float* distance) const { return FindByDistance(type, false, distance); }

// Slots without race info are passed over. Unlike FindByDistance, a miss leaves *distance
// untouched, so the caller must test the pointer first.
Racer* RaceManager::GetPosition(uint8_t position, float* distance) const
{
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        const RacerInfo* info = RaceHandler::GetRacerInfo(slot);
        if (info != nullptr && info->m_uCurrentPosition == position) {
            if (distance != nullptr)
                *distance = info->GetCurrentTrackDistance();
            return &m_aRacer[slot];
        }
    }
    return nullptr;
}

// Nearness comes from the racing-line trackers' place on the track, not from the race distance
// GetLead compares, so a lapped human close by can win. The asking racer is skipped, or it would
// be its own nearest.
Racer* RaceManager::GetNearestHumanRacer_AnyLap(const Racer* racer) const
{
    if (racer == nullptr || racer->m_pControl == nullptr)
        return nullptr;
    const float from = racer->m_pControl->m_RacingLineTracker.GetTrackDist();
    Racer* nearest = nullptr;
    float best = FLT_MAX;
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        Racer& other = m_aRacer[slot];
        if (&other == racer || !other.IsControlType_Human() || other.m_pControl == nullptr)
            continue;
        const float d = std::fabs(
            Viff::NavData::Navigation::GetTrackDistTo(from, other.m_pControl->m_RacingLineTracker.GetTrackDist()));
        if (d < best) {
            best = d;
            nearest = &other;
        }
    }
    return nearest;
}

// Filter shared by both nearest-racer searches. With target false only self and ghosts are ruled
// out and attacker isn't read; with target true attacker must be non-null, which both callers
// check before they loop.
bool RaceManager::IsEligibleTarget(const Racer& racer, const CollidableBody* self, bool target,
                                   const CollidableBody* attacker) const
{
    if (&racer == self || racer.m_bIsGhostCar)
        return false;
    if (!target)
        return true;
    const ECollidableBodyType kind = attacker->m_eCollidableBodyType;
    if (kind != kTypeItem && kind != kTypeRacer)
        return false;
    if (racer.IsInvulnerableFromRespot() || (racer.m_uInvulnerabilityFlags & kItemInvulnerabilityMask) != 0 ||
        racer.GetIsJoltBoosting() || racer.m_bIsTraffic)
        return false;
    // A racer one item already homes in on is left to that item.
    return kind != kTypeItem || racer.m_pTargetedByItem == nullptr ||
           RaceItemServices::Get().IsBody(*racer.m_pTargetedByItem, *attacker);
}

// bestDistance is both limit and result: the caller passes the distance a racer must beat, each
// racer taken lowers it, and a miss leaves it alone. Direction 1 keeps racers behind or level with
// trackDist, 2 those ahead, other values both. A non-null line admits only racers whose tracker
// has a reference to it.
Racer* RaceManager::GetNearestRacerTrackDist(float trackDist, const Viff::NavData::NavRacingLine* line, const CollidableBody* self,
                                             uint32_t direction, float& bestDistance, bool target,
                                             const CollidableBody* attacker, bool cone, const KoVector3* coneDir,
                                             const KoFloatInVec* coneCos) const
{
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    if (nav == nullptr || (target && attacker == nullptr))
        return nullptr;
    const float lap = nav->m_fTotalTrackDist;
    const bool useCone = target && cone && coneDir != nullptr && coneCos != nullptr;
    const KoVector3 from = target ? attacker->m_vPosition : KoVector3(0.0f, 0.0f, 0.0f);
    Racer* found = nullptr;
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        Racer& racer = m_aRacer[slot];
        if (racer.m_pControl == nullptr || !IsEligibleTarget(racer, self, target, attacker))
            continue;
        const NavRacingLineTracker& tracker = racer.m_pControl->m_RacingLineTracker;
        if (line != nullptr && tracker.FindRacingLineRef(line) == nullptr)
            continue;
        // The raw difference jumps at the start line, so the shorter way round decides. On a lap
        // of 1000, from 950 to a racer at 20, d is -930: below -500, so ahead, and adding a lap
        // gives 70. From 20 to 950 it is 930, so behind, and becomes -70.
        float d = tracker.GetTrackDist() - trackDist;
        const bool ahead = (d > 0.0f && d < 0.5f * lap) || d < -0.5f * lap;
        if ((direction == 1 && ahead) || (direction == 2 && !ahead))
            continue;
        if (ahead && d < -0.5f * lap)
            d += lap;
        else if (!ahead && d > 0.5f * lap)
            d -= lap;
        // The negated less-than also rejects a NaN distance.
        if (!(std::fabs(d) < bestDistance))
            continue;
        if (useCone) {
            KoVector3 v = racer.m_vPosition - from;
            if (v.GetLengthSquared().v > kMinNormaliseSquared)
                v = v * (1.0f / v.GetLength().v);
            // The dot product is the cosine of the angle only if coneDir has unit length; a
            // coneCos of 0.5 then allows 60 degrees either side. A racer almost on top of the
            // attacker keeps its tiny offset, so its dot is near 0.
            if (v.DotProduct(*coneDir).v < coneCos->v)
                continue;
        }
        found = &racer;
        bestDistance = std::fabs(d);
    }
    return found;
}

// Distance is measured from attacker, so it is needed even with target false, unlike in the track
// search. bestDistance is again the caller's limit going in and the nearest distance coming out.
Racer* RaceManager::GetNearestRacer3dDist(const CollidableBody* self, float& bestDistance, bool target,
                                          const CollidableBody* attacker, bool cone, const KoVector3* coneDir,
                                          const KoFloatInVec* coneCos) const
{
    if (attacker == nullptr)
        return nullptr;
    const bool useCone = target && cone && coneDir != nullptr && coneCos != nullptr;
    Racer* found = nullptr;
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        Racer& racer = m_aRacer[slot];
        if (!IsEligibleTarget(racer, self, target, attacker))
            continue;
        KoVector3 v = racer.m_vPosition - attacker->m_vPosition;
        const float d = v.GetLength().v;
        if (d > 0.0f)
            v = v * (1.0f / d);
        if (useCone && v.DotProduct(*coneDir).v < coneCos->v)
            continue;
        if (d < bestDistance) {
            found = &racer;
            bestDistance = d;
        }
    }
    return found;
}

// Searches from narrow to wide: the owning racer's body, that racer's items, then FindItem with
// its flag set each way. A failed step falls through, so an owner slot without a racer doesn't end
// the search.
CollidableBody* RaceManager::FindCollidableBodyFromUniqueID(const CollidableUniqueID& id) const
{
    constexpr uint16_t kNoOwner = 31;
    const uint16_t owner = id.GetRacerOwner();
    if (owner != kNoOwner) {
        if (Racer* racer = GetRacer(owner)) {
            if (racer->m_collidableUniqueID.collidableUID == id.collidableUID)
                return racer;
            if (CollidableBody* item = RaceItemServices::Get().FindRacerItem(*racer, id))
                return item;
        }
    }
    const bool noOwner = owner == kNoOwner;
    if (CollidableBody* item = RaceItemServices::Get().FindItem(id, noOwner))
        return item;
    return RaceItemServices::Get().FindItem(id, !noOwner);
}

bool RaceManager::AnyRacersInStartState() const
{
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        const StateID state = m_aRacer[slot].GetControlStateID();
        if (state == STATE_Control_StartingGridAI || state == STATE_Control_StartingGridHuman)
            return true;
    }
    return false;
}

// Remote humans are excluded so that one with the same controller number isn't taken for the local
// master. With no callback set, controller 0 is assumed. A miss returns 0, which is also a valid
// slot; GetMasterPlayer returns null instead.
uint32_t RaceManager::GetMasterUserRacerId() const
{
    const int32_t master = ms_pfnMasterController != nullptr ? ms_pfnMasterController() : 0;
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        const Racer& racer = m_aRacer[slot];
        if (racer.IsControlType_Human() && !racer.IsControlType_Remote() &&
            racer.m_uControllerNumber == static_cast<uint32_t>(master))
            return slot;
    }
    return 0;
}

// The loop runs on after a match, so the last one wins; GetMasterUserRacerId stops at the first.
// They agree while a single local human matches.
const Racer* RaceManager::GetMasterPlayer() const
{
    const int32_t master = ms_pfnMasterController != nullptr ? ms_pfnMasterController() : 0;
    const Racer* player = nullptr;
    for (uint32_t slot = 0; slot < m_uNumActiveRacers; ++slot) {
        const Racer& racer = m_aRacer[slot];
        if (racer.IsControlType_Human() && !racer.IsControlType_Remote() &&
            racer.m_uControllerNumber == static_cast<uint32_t>(master))
            player = &racer;
    }
    return player;
}

void RaceManager::NetworkPlayerLeftGame(uint16_t playerId)
{
    const int32_t racerId = RaceNetServices::Get().GetRacerIdOfPlayer(playerId);
    // A negative id has to be caught before the cast, which would turn -1 into 4294967295.
    if (racerId < 0)
        return;
    if (Racer* racer = GetRacer(static_cast<uint32_t>(racerId)); racer != nullptr)
        racer->m_bHumanLeftNetGame = true;
}
