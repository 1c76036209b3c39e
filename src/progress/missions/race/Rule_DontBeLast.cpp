#include "progress/missions/race/Rule_DontBeLast.h"

#include <cstdlib>

#include "framework/GameTime.h"
#include "progress/missions/race/DontBeLastPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSetupScript.h"
#include "race/HUDController.h"
#include "race/MissionMessageType.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"

namespace {

// Points lost each second per place behind the leader; at the most the
// last of eight is out within a second.
float gScoreRate = 1.0f;
constexpr float kMaxScoreRate = 100.0f;
constexpr uint32_t kDontBeLastOutComment = 0x9816AB41u;

// A racer is out: its score becomes the seconds it lasted; when a person
// goes out, every racer still in is ranked by index and time.
void DontBeLastKnockOut(Mission& mission, MissionRule& rule, DontBeLastPlugin& plugin, Racer& racer)
{
    plugin.SetRacerEliminated(static_cast<int>(racer.m_uRacerID));
    MissionKind::StartSound(mission.GetNoise_Elimination());
    MissionKind::HudComment(kDontBeLastOutComment);
    if (HUDController* hud = MissionKind::Hud())
        hud->StopAudio();
    rule.SetScore(MissionKind::ElapsedRaceSeconds());
    mission.bEliminateCarFromMission(&racer);
    if (!racer.IsControlType_Human())
        return;
    const auto frames = static_cast<float>(RaceHandler::GetRaceTime());
    for (uint32_t k = 0; k < RaceHandler::GetNumRacers() && k < MissionRule::kNumRacers; ++k)
        if (!plugin.IsRacerEliminated(static_cast<int>(k)))
            rule.SetScore(static_cast<uint8_t>(k), (100.0f * static_cast<float>(k) + frames) * GameTime::ms_fLogicTime.v);
}

} // namespace

void DontBeLast_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_Survival");
    mission->AddPlugin(eDontBeLast_Plugin);
    if (auto* plugin = static_cast<DontBeLastPlugin*>(mission->lpGetPlugin(eDontBeLast_Plugin)))
        plugin->mpRule = rule;
    CallGameSetupRuleFunction("DriftToScorePredicate", rule);
    rule->SetScore(DontBeLastPlugin::kStartScore);
    // A rate below 0 would raise the scores of those behind.
    gScoreRate = MissionKind::BlindFloat(*rule, 0, 1.0f, 0.0f, kMaxScoreRate);
}

void DontBeLast_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    auto* plugin = static_cast<DontBeLastPlugin*>(mission->lpGetPlugin(eDontBeLast_Plugin));
    const RacerInfo* info = MissionKind::CurrentInfo(*mission);
    if (plugin == nullptr || info == nullptr || info->m_pMyRacer == nullptr)
        return;
    Racer& racer = *info->m_pMyRacer;
    if (plugin->IsRacerEliminated(static_cast<int>(racer.m_uRacerID)))
        return;
    // Frame time: fixed on the virtual clock, so a run repeats.
    rule->SetScore(rule->fGetScore() -
                   gScoreRate * GameTime::ms_fLastFrameTime * static_cast<float>(info->m_uCurrentPosition));
    if (rule->fGetScore() < 0.0f)
        DontBeLastKnockOut(*mission, *rule, *plugin, racer);
    if (RaceHandler::GetNumRacers() - MissionKind::CountEliminatedRacers() == 1) {
        RaceHandler::SetGameResult(eResult_MissionComplete);
        MissionKind::PostMissionMessage(*mission, MissionOver);
    }
}
