#include "progress/missions/skill/Rule_AboveSpeed.h"

#include <cmath>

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
// No kart goes faster: the vehicle tuning's top speed is 1000 mph at most.
constexpr float kMostKph = 1609.0f;

// The speed above which driving counts, in km/h: a finite number above 0 that
// a kart can reach, or none.
bool AboveSpeedLimit(const GameSetup& game, float* kph)
{
    *kph = game.m_fScoreTypeData;
    return std::isfinite(*kph) && *kph > 0.0f && *kph <= kMostKph;
}

} // namespace

void AboveSpeed_Mission_Startup(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks("kScoreType_AboveSpeedSeconds");
    // Said once, in the first racer's start-up.
    float kph = 0.0f;
    const GameSetup* game = MissionSheet::CurrentGameSetup();
    if (game != nullptr && !AboveSpeedLimit(*game, &kph) && mission->iMissionRacerID == 0)
        MissionKind::SayOfMissionValue("ScoreType_Data",
                                       "%g is no speed above 0 km/h that a kart reaches (%g at most): not taken, no "
                                       "speed counts",
                                       static_cast<double>(kph), static_cast<double>(kMostKph));
}

void AboveSpeed_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr)
        return;
    const GameSetup* game = MissionSheet::CurrentGameSetup();
    const Racer* racer = MissionKind::CurrentRacer(*mission);
    if (game == nullptr || racer == nullptr)
        return;
    float limit = 0.0f;
    const float kph = racer->m_fSpeed.v * static_cast<float>(GameTime::ms_uiLogicRate) * kAboveSpeedToKph;
    if (AboveSpeedLimit(*game, &limit) && kph > limit)
        rule->SetScore(rule->fGetScore() + GameTime::ms_fLogicTime.v);
}
