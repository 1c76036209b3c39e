/*
 * Grades the current racer by place and stores the grade's threshold as its score, so the score is
 * replaced each step and does not build up. Only the two ends of the field look at distance: the
 * leader searches behind and the last racer ahead, both through FindHybridGap. It shares the race
 * plugin with the Race rule and the rank set-up name with Race Distance.
 */
#include "progress/missions/race/Rule_RaceHybridScoring.h"

#include <algorithm>

#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "track/nav/NavData.h"

namespace {

// Gaps along the track, in metres, that lift the leader's grade or sink
// the last racer's.
constexpr float kHybridLeadForAAA = 35.0f;
constexpr float kHybridLeadForAA = 25.0f;
constexpr float kHybridGapForE = 25.0f;
constexpr float kHybridSearchLimit = 50000.0f;
constexpr uint32_t kHybridBehind = 1;
constexpr uint32_t kHybridAhead = 2;

enum class HybridGap { NoWaypoint, NoRacer, Found };

// The track gap from the racer's nearest waypoint to the nearest other
// racer in `direction` (behind or ahead).
HybridGap FindHybridGap(const Racer& racer, uint32_t direction, float& gap)
{
    // The gap goes in holding the search limit and is meaningful to the caller only when the
    // result is Found. Without navigation data, a waypoint or a race manager it is left untouched.
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    const Viff::NavData::NavWaypoint* waypoint = nav != nullptr ? nav->FindClosestWaypoint(racer.m_vPosition) : nullptr;
    if (waypoint == nullptr || RaceManager::s_pInstance == nullptr)
        return HybridGap::NoWaypoint;
    gap = kHybridSearchLimit;
    const Racer* other = RaceManager::s_pInstance->GetNearestRacerTrackDist(
        waypoint->m_fTrackDist, nullptr, &racer, direction, gap, false, nullptr, false, nullptr, nullptr);
    return other != nullptr ? HybridGap::Found : HybridGap::NoRacer;
}

} // namespace

void RaceHybridScoring_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    mission->AddPlugin(eRace_Plugin);
    rule->MissionRule_SetupRuleRanks("kScoreType_RaceDistance");
}

void RaceHybridScoring_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    const RacerInfo* info = MissionKind::CurrentInfo(*mission);
    if (info == nullptr || info->m_pMyRacer == nullptr)
        return;
    const uint32_t place = info->m_uCurrentPosition;
    const uint32_t racers = RaceHandler::GetNumRacers();
    // The work score is written before any gap search, so it follows the place even in a step that
    // leaves the score alone. The test keeps the index inside the array.
    if (mission->iMissionRacerID < MissionRule::kNumRacers)
        rule->fWorkScore[mission->iMissionRacerID] = static_cast<float>(place + 2);
    // This stands for the middle places: place 1 gives 3, place 2 gives 4, and RANK_E is the cap.
    uint32_t rank = std::min<uint32_t>(place + 2, RANK_E);
    float gap = 0.0f;
    if (place == 0) {
        rank = RANK_A;
        // A lead of 40 earns AAA, 30 earns AA and 20 earns A; exactly 35 is still AA. If nothing
        // is found behind, the leader keeps A.
        if (FindHybridGap(*info->m_pMyRacer, kHybridBehind, gap) == HybridGap::Found)
            rank = gap > kHybridLeadForAAA ? RANK_AAA : gap > kHybridLeadForAA ? RANK_AA : RANK_A;
    } else if (place + 1 == racers) {
        // A racer alone in the race took the leader's branch above. Here a missing waypoint keeps
        // the previous score, while a gap of 30 gives E and one of 25 or less gives D.
        switch (FindHybridGap(*info->m_pMyRacer, kHybridAhead, gap)) {
        case HybridGap::NoWaypoint:
            return;
        case HybridGap::NoRacer:
            rank = RANK_A;
            break;
        case HybridGap::Found:
            rank = gap > kHybridGapForE ? RANK_E : RANK_D;
            break;
        }
    }
    rule->SetScore(MissionKind::Threshold(*rule, rank));
}
