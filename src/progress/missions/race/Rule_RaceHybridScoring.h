#pragma once

class Mission;
class MissionRule;

// Race hybrid scoring: the place gives the grade, the leader's lead over the
// racer behind and the last racer's gap to the one ahead shade it.
void RaceHybridScoring_Mission_Startup(Mission* mission, MissionRule* rule);
void RaceHybridScoring_Mission_Runtime(Mission* mission, MissionRule* rule);
