#include "progress/missions/MissionRuleKinds.h"

#include "progress/missions/Rule_Tutorial.h"

const MissionRuleKind kMissionRuleKinds[] = {
    {kScoreType_Tutorial, Tutorial_Mission_Startup, Tutorial_Mission_Runtime},
};
const uint32_t kNumMissionRuleKinds = sizeof kMissionRuleKinds / sizeof kMissionRuleKinds[0];
