#pragma once

#include <cstdint>

#include "progress/missions/MissionRule.h"

// One row per built rule kind: its score type and its two functions. The
// rule store builds a template from each row; each kind adds its row.
struct MissionRuleKind {
    ScoreType_t type;
    MissionRuleFunction startup;
    MissionRuleFunction runtime;
};

extern const MissionRuleKind kMissionRuleKinds[];
extern const uint32_t kNumMissionRuleKinds;
