#include "progress/missions/chase/Rule_Tag.h"

#include "framework/GameTime.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionKindHelpers.h"
#include "progress/missions/MissionRule.h"
#include "race/MissionMessageType.h"
#include "racer/Racer.h"

namespace {

// Seconds after a pass before the tag can pass again; the clock stops at
// its limit.
constexpr float kTagLockout = 1.5f;
constexpr float kTagClockLimit = 2.5f;

void TagStartup(Mission* mission, MissionRule* rule, const char* kindName)
{
    if (mission == nullptr || rule == nullptr)
        return;
    rule->MissionRule_SetupRuleRanks(kindName);
    mission->lpFocusRacer = MissionKind::CurrentRacer(*mission);
}

} // namespace

void Tag_Mission_Startup(Mission* mission, MissionRule* rule) { TagStartup(mission, rule, "kScoreType_Tag"); }

void MissileTag_Mission_Startup(Mission* mission, MissionRule* rule)
{
    TagStartup(mission, rule, "kScoreType_MissileTag");
}

void Tag_Mission_Runtime(Mission* mission, MissionRule* rule)
{
    if (mission == nullptr || rule == nullptr || mission->iMissionRacerID >= MissionRule::kNumRacers)
        return;
    // Each racer's lockout clock: seconds since it last passed or took the
    // tag.
    float* clocks = rule->fWorkScore;
    float& clock = clocks[mission->iMissionRacerID];
    if (clock < kTagClockLimit)
        clock += GameTime::ms_fLogicTime.v;
    // The racer who is "it" passes the tag, in its own call, so each bump
    // is taken once a step.
    Racer* it = mission->lpFocusRacer;
    if (it == nullptr || it->m_uRacerID != mission->iMissionRacerID || clock <= kTagLockout)
        return;
    for (uint32_t m = 0; m < mission->GetNumMessages(); ++m) {
        const MissionMessage& message = mission->GetMessage(m);
        if (message.eMessageType != RacerToRacerCollision)
            continue;
        Racer* a = Mission::AsRacer(message.lpdataA);
        Racer* b = Mission::AsRacer(message.lpdataB);
        Racer* next = b == it ? a : a == it ? b : nullptr;
        if (next == nullptr)
            continue;
        mission->lpFocusRacer = next;
        clock = 0.0f;
        if (next->m_uRacerID < MissionRule::kNumRacers)
            clocks[next->m_uRacerID] = 0.0f;
        return;
    }
}
