#pragma once

class Mission;
class MissionRule;

// Time gates: the distance driven scores; each gate buys time, a penalty
// gate costs a grade.
void TimeGates_Mission_Startup(Mission* mission, MissionRule* rule);
void TimeGates_Mission_Runtime(Mission* mission, MissionRule* rule);
