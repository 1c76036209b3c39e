#include "progress/missions/skill/Rule_AboveSpeed.h"

#include "framework/GameTime.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionSheet.h"
#include "racer/Racer.h"
#include "resources/setup/GameSetup.h"

namespace {

// Metres a second to kilometres an hour.
constexpr float kAboveSpeedToKph = 3.6f;

} // namespace

void AboveSpeed_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_AboveSpeedSeconds");
}

void AboveSpeed_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    const GameSetup* game = MissionSheet::CurrentGameSetup();
    const Racer* racer = MissionKind::CurrentRacer(*mission);
    if (game == nullptr || racer == nullptr)
        return;
    const float kph = racer->m_fSpeed.v * static_cast<float>(GameTime::ms_uiLogicRate) * kAboveSpeedToKph;
    if (kph > game->m_fScoreTypeData)
        rule->SetScore(rule->fGetScore() + GameTime::ms_fLogicTime.v);
}
