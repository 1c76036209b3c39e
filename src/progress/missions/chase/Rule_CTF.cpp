/*
 * Pays the mission's focus racer for carrying the flag and slows it meanwhile. The runtime handles
 * one racer a call, so each racer's acceleration factor is set in its own call.
 */
#include "progress/missions/chase/Rule_CTF.h"

#include "framework/GameTime.h"
#include "framework/StateID.h"
#include "progress/missions/chase/CTFPlugin.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "racer/Racer.h"

namespace {

constexpr float kCTFRuleCarrierAcceleration = 0.75f;

} // namespace

void CTF_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_CaptureTheFlag");
    mission->AddPlugin(eCTF_Plugin);
}

void CTF_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    Racer* racer = MissionKind::CurrentRacer(*mission);
    if (racer == nullptr)
        return;
    if (racer != mission->lpGetFocusRacer()) {
        // Gives full acceleration back to a racer that has lost the flag; without this the
        // carrier's 0.75 would stay on it.
        racer->m_fRetardAcceleration = KoFloatInVec(1.0f);
        return;
    }
    auto* plugin = static_cast<CTFPlugin*>(mission->lpGetPlugin(eCTF_Plugin));
    racer->m_fRetardAcceleration = KoFloatInVec(kCTFRuleCarrierAcceleration);
    const float perSecond = plugin != nullptr ? plugin->m_fFlagCarryingScore : 1.0f;
    // Scaled by the step's time: at 1 point a second, a step of 0.05 s adds 0.05.
    rule->SetScore(racer, rule->fGetScore(racer) + perSecond * GameTime::ms_fLogicTime.v);
    if (plugin != nullptr && racer->GetControlStateID() == STATE_Control_Respot) {
        plugin->FlagDrop(*racer, false);
        plugin->FlagRespawn();
    }
}
