#include "progress/missions/race/Rule_RaceDistance.h"

#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"

namespace {

// The grade a gap earns. A grade is taken with a fifth to spare above its
// threshold, or the next one down once the gap is well on the way to it
// (four fifths of its threshold), so the shown grade does not flicker at
// a threshold.
uint32_t RaceDistanceRank(const MissionRule& rule, float gap)
{
    for (uint32_t r = 0; r < RANK_E; ++r) {
        if (gap >= 1.2f * MissionKind::Threshold(rule, r))
            return r;
        if (gap > 0.8f * MissionKind::Threshold(rule, r + 1))
            return r + 1;
    }
    return RANK_E;
}

} // namespace

void RaceDistance_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    mission->AddPlugin(eRaceDistance_Plugin);
    rule->MissionRule_SetupRuleRanks("kScoreType_RaceDistance");
    if (!MissionKind::BeginRollingStart(*mission))
        return;
    // The leader must have its lap counted from where it starts when the
    // second racer sets off behind it.
    RacerInfo* leader = RaceHandler::GetRacerInfo(0u);
    const RacerInfo* second = RaceHandler::GetRacerInfo(1u);
    if (mission->iMissionRacerID == 1 && leader != nullptr && second != nullptr &&
        second->GetCurrentTrackDistance() < leader->GetCurrentTrackDistance())
        leader->ForceMissionLapUpdate(0);
}

void RaceDistance_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    const RacerInfo* info = MissionKind::CurrentInfo(*mission);
    if (info == nullptr || info->m_pMyRacer == nullptr)
        return;
    const uint32_t place = info->m_uCurrentPosition;
    const RacePosition* ahead = RaceHandler::GetRacerInPosition(place == 0 ? 1 : static_cast<int32_t>(place) - 1);
    const RacerInfo* rival = ahead != nullptr ? RaceHandler::GetRacerInfo(ahead->racer_id) : nullptr;
    if (rival == nullptr || rival->m_pMyRacer == nullptr || RaceHandler::GetIsFinished(info->m_pMyRacer) ||
        RaceHandler::GetIsFinished(rival->m_pMyRacer))
        return;
    Racer* racer = info->m_pMyRacer;
    rule->SetScore(racer, info->GetCurrentTrackDistance() - rival->GetCurrentTrackDistance());
    rule->SetScore(racer, MissionKind::Threshold(*rule, RaceDistanceRank(*rule, rule->fGetScore(racer))));
}
