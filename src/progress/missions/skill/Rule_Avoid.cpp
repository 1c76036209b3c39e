/*
 * Starts the score at the RANK_AAA threshold and takes 10 off for each collect. Startup sets up
 * the ranks before it reads that threshold. Runtime handles the end of the time first and the
 * collects after it.
 */
#include "progress/missions/skill/Rule_Avoid.h"

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHud.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"

namespace {

constexpr float kAvoidHitCost = 10.0f;

} // namespace

void Avoid_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_AvoidItems");
    mission->AddPlugin(eAvoid_Plugin);
    mission->bPunishCollision = true;
    rule->SetScore(MissionKind::Threshold(*rule, RANK_AAA));
}

void Avoid_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        if (mission->GetMessage(m).eMessageType != RaceTimeUp)
            continue;
        RaceHandler::SetGameResult(eResult_MissionFailed);
        MissionKind::PostMissionMessage(*mission, MissionFailed);
        // Running out of time replaces whatever was left of the score with the RANK_E threshold.
        rule->SetScore(MissionKind::Threshold(*rule, RANK_E));
    }
    MissionKind::ForEachCollectOfCall(*mission, [rule](Racer& racer, const Item&) {
        // Half the logic rate shows the notice for half a second.
        RequestMissionInstruction(racer.m_uRacerID, Hash("PLAYER_HIT"), GameTime::ms_uiLogicRate / 2, 0xFFFFFFFFu,
                                  true);
        // The cost goes to the racer that made the collect: from 100, three hits leave 70.
        rule->SetScore(&racer, rule->fGetScore(&racer) - kAvoidHitCost);
    });
}
