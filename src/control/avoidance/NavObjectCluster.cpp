#include "control/avoidance/NavObjectCluster.h"

#include "control/Control.h"
#include "control/ControlItemServices.h"
#include "control/avoidance/NavObjectInstance.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "track/nav/NavMaths.h"
#include "track/nav/NavRacingLineTracker.h"

using Viff::NavData::Navigation;

bool NavObjectCluster::m_bFullDebugRender = false;

namespace {

// How long a racer keeps its decision about a weapon (seconds).
constexpr float kIgnoringTime = 5.0f;
constexpr float kNotIgnoringTime = 20.0f;

// The share of weapons the racer's temperament lets it ignore. Every
// racer's controller is a Control while the control layer runs, and the
// viewer of a pass is the racer of one of its AI states.
float IgnoreWeaponChance(const Racer& racer)
{
    const auto* control = static_cast<const Control*>(racer.m_pControl);
    const AIProfile_Aggression* aggression = control != nullptr ? control->GetProfileAggression() : nullptr;
    return aggression != nullptr ? aggression->m_fIgnoreWeaponChance : 0.0f;
}

// Whether instance `p` comes before `q`, nearest first: only when `q` lies
// ahead of it.
bool Before(const NavObjectInstance& p, const NavObjectInstance& q)
{
    return Navigation::GetTrackDistTo(p.m_locCurrent.GetTrackDist(), q.m_locCurrent.GetTrackDist()) > 0.0f;
}

NavObjectInstance* Merge(NavObjectInstance* a, NavObjectInstance* b)
{
    NavObjectInstance* head = nullptr;
    NavObjectInstance** tail = &head;
    while (a != nullptr && b != nullptr) {
        NavObjectInstance*& first = Before(*a, *b) ? a : b;
        *tail = first;
        tail = &first->m_pClusterNext;
        first = first->m_pClusterNext;
    }
    *tail = a != nullptr ? a : b;
    return head;
}

} // namespace

float NavObjectCluster::GetLookAheadDist(float speedMps) const
{
    return NavMaths::Clamp(speedMps * m_fLookAheadTime, m_fLookAheadDistMin, m_fLookAheadDistMax);
}

void NavObjectCluster::OnUpdate(NavRacingLineTracker* tracker, float speedMps, float* offset)
{
    m_pPOVTracker = tracker;
    m_uiLastGatherTime = GameTime::ms_uiLogicFrameCount;
    // A racer off the racing lines has nothing to plan along.
    if (tracker != nullptr && tracker->m_locationCurrent.m_pRacingLine != nullptr) {
        tracker->AddInstancesToCluster(this, GetLookAheadDist(speedMps), m_uiIgnore);
        ProjectForwards();
        PlotRoute(offset);
    }
    if (m_bFullDebugRender)
        RenderInstances();
    ReleaseInstances();
}

void NavObjectCluster::ReleaseInstances()
{
    NavObjectInstance::FreeAll();
    m_pInstances = nullptr;
}

// The first rule that applies decides.
void NavObjectCluster::AddInstance(NavRacingLineTracker* tracker)
{
    NavRacingLineTracker* const viewer = m_pPOVTracker;
    if (tracker == viewer)
        return;
    // Traffic always counts; racers nobody drives (and ghosts) never do.
    if (const Racer* racer = tracker->m_pRacer; racer != nullptr && !racer->m_bIsTraffic) {
        const ControlType_t type = racer->GetControlType();
        if (type == kControlType_None || type == kControlType_Ghost)
            return;
    }
    const NavObjectInfo& info = tracker->m_NavObjectInfo;
    if ((info.m_uiFlags & NAVOBJ_THREAT_NEUTRAL) != 0)
        return;
    const float ahead = viewer->GetTrackDistTo(tracker);
    if (ahead < info.m_fIgnoreBehindDist || ahead > info.m_fIgnoreAheadDist)
        return;
    const Item* item = tracker->m_pItem;
    if (info.m_eType == NAVOBJ_WEAPON && item != nullptr && IgnoresWeapon(tracker))
        return;
    if (info.m_bUseItemPosition && item != nullptr) {
        const KoVector3 at = ControlItemServices::Get().GetPosFromNavTrackerMatrix(*item);
        if ((at - tracker->GetWorldPos()).GetLength().v > info.m_fActiveRange)
            return;
    }

    const float viewerRadius = viewer->m_NavObjectInfo.m_fRadius;
    if (NavObjectInstance* instance = NavObjectInstance::Allocate()) {
        instance->Init(tracker, viewerRadius);
        instance->m_pClusterNext = m_pInstances;
        m_pInstances = instance;
        return;
    }
    // A full pool keeps the more important objects.
    NavObjectInstance* least = m_pInstances;
    for (NavObjectInstance* i = m_pInstances; i != nullptr; i = i->m_pClusterNext)
        if (i->m_pTracker->IsLowerPriority(least->m_pTracker))
            least = i;
    if (least != nullptr && least->m_pTracker->IsLowerPriority(tracker)) {
        NavObjectInstance* const next = least->m_pClusterNext;
        least->Init(tracker, viewerRadius);
        least->m_pClusterNext = next;
    }
}

bool NavObjectCluster::IgnoresWeapon(NavRacingLineTracker* weapon) const
{
    const Racer* racer = m_pPOVTracker->m_pRacer;
    const Racer* launcher = ControlItemServices::Get().GetLaunchRacer(*weapon->m_pItem);
    if (launcher != nullptr && launcher == racer)
        return true; // never its own
    // Decisions are kept per racer slot; traffic has none and takes no notice.
    if (racer == nullptr || racer->m_uRacerID >= NavRacingLineTracker::kIgnoreEntries)
        return false;
    const uint32_t slot = racer->m_uRacerID;
    if (weapon->m_aeIgnore[slot] != NavRacingLineTracker::NOT_DECIDED)
        return weapon->m_aeIgnore[slot] == NavRacingLineTracker::IGNORING;
    // The weapon's own chance first, then the racer's temperament.
    const bool ignore = weapon->m_NavObjectInfo.m_fIgnoreChance >= RandGame.getRandMT_float() ||
                        IgnoreWeaponChance(*racer) >= RandGame.getRandMT_float();
    weapon->SetIgnoreState(static_cast<int>(slot),
                           ignore ? NavRacingLineTracker::IGNORING : NavRacingLineTracker::NOT_IGNORING,
                           ignore ? kIgnoringTime : kNotIgnoringTime);
    return ignore;
}

// Moved instances are replaced by fresh ones at the head of the list; the
// rest keep their order behind them.
void NavObjectCluster::ProjectForwards()
{
    NavObjectInstance* moved = nullptr;
    NavObjectInstance* kept = nullptr;
    NavObjectInstance** keptTail = &kept;
    NavObjectInstance* next = nullptr;
    for (NavObjectInstance* instance = m_pInstances; instance != nullptr; instance = next) {
        next = instance->m_pClusterNext;
        NavRacingLineLocation predicted;
        NavObjectInstance::eProjection result = instance->m_bHasBeenProjected
                                                    ? NavObjectInstance::KEEP
                                                    : instance->ProjectForwards(m_pPOVTracker, &predicted);
        if (result == NavObjectInstance::MOVE) {
            NavObjectInstance* fresh = NavObjectInstance::Allocate();
            if (fresh != nullptr) {
                fresh->m_pTracker = instance->m_pTracker;
                fresh->m_vfRadius = instance->m_vfRadius;
                fresh->m_vfAvoidRadius = instance->m_vfAvoidRadius;
                fresh->m_fSearchBias = instance->m_fSearchBias;
                fresh->m_locCurrent = predicted;
                fresh->m_bHasBeenProjected = true;
                fresh->m_locCurrent.CalculateSides(fresh);
                fresh->m_pClusterNext = moved;
                moved = fresh;
                continue;
            }
            result = NavObjectInstance::KEEP; // no room: it stays where it is
        }
        if (result == NavObjectInstance::DROP)
            continue;
        instance->m_locCurrent.CalculateSides(instance);
        *keptTail = instance;
        keptTail = &instance->m_pClusterNext;
    }
    *keptTail = nullptr;
    NavObjectInstance** tail = &moved;
    while (*tail != nullptr)
        tail = &(*tail)->m_pClusterNext;
    *tail = kept;
    m_pInstances = moved;
}

// A merge sort, nearest first; of two at one track distance the later in the
// list goes first.
NavObjectInstance* NavObjectCluster::SortInstances(NavObjectInstance* list)
{
    if (list == nullptr || list->m_pClusterNext == nullptr)
        return list;
    NavObjectInstance* slow = list;
    for (NavObjectInstance* fast = list->m_pClusterNext; fast != nullptr && fast->m_pClusterNext != nullptr;
         fast = fast->m_pClusterNext->m_pClusterNext)
        slow = slow->m_pClusterNext;
    NavObjectInstance* back = slow->m_pClusterNext;
    slow->m_pClusterNext = nullptr;
    return Merge(SortInstances(list), SortInstances(back));
}
