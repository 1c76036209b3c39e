#include "progress/ProgressRacerServices.h"

#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionMessageType.h"
#include "racer/Racer.h"

bool ProgressRacerServices::HasMissionRule(MissionRule rule) const
{
    const Mission* mission = Mission::Get();
    if (mission == nullptr)
        return false;
    switch (rule) {
    case MissionRule::KingOfTheHill: return mission->bIsRuleInstalled(kScoreType_KingOfTheHill);
    case MissionRule::RevengeControl: return mission->bIsRuleInstalled(kScoreType_RevengeControl);
    case MissionRule::BattleRace: return mission->bIsRuleInstalled(kScoreType_BattleRace);
    case MissionRule::Grab: return mission->bIsRuleInstalled(kScoreType_Grab);
    case MissionRule::BattleArena: return mission->bIsRuleInstalled(kScoreType_BattleArena);
    case MissionRule::BossBattle: return mission->bIsRuleInstalled(kScoreType_BossBattle);
    case MissionRule::ScoreRace: return mission->lpGetScoreType() == kScoreType_Race;
    case MissionRule::ScoreTutorial: return mission->lpGetScoreType() == kScoreType_Tutorial;
    case MissionRule::ScoreEliminator: return mission->lpGetScoreType() == kScoreType_Eliminator;
    }
    return false;
}

bool ProgressRacerServices::PostMissionMessage(MissionMessage message, Racer* racer, void* other, float value)
{
    Mission* mission = Mission::Get();
    if (mission == nullptr)
        return false;
    ::MissionMessage record{};
    switch (message) {
    case MissionMessage::RacerLanding: record.eMessageType = RacerLanding; break;
    case MissionMessage::RacerToRacerCollision: record.eMessageType = RacerToRacerCollision; break;
    case MissionMessage::RacerToWorldCollision: record.eMessageType = RacerToWorldCollision; break;
    }
    record.lpdataA = racer;
    record.lpdataB = other;
    record.fdata = value;
    return mission->bPostMissionMsg(&record);
}

void ProgressRacerServices::RequestMissionInstruction(uint32_t racer, uint32_t textHash, uint32_t duration,
                                                      uint32_t otherRacer, bool flag)
{
    ::RequestMissionInstruction(racer, textHash, duration, otherRacer, flag);
}

uint32_t ProgressRacerServices::GetMissionRank(uint32_t racer) const
{
    const Mission* mission = Mission::Get();
    return mission != nullptr ? mission->eGetCurrentRank(racer) : RANK_E;
}

bool ProgressRacerServices::GetLastEliminatedRacerId(uint32_t& id) const
{
    const Mission* mission = Mission::Get();
    if (mission == nullptr || mission->lpLastEliminated == nullptr)
        return false;
    id = mission->lpLastEliminated->m_uRacerID;
    return true;
}
