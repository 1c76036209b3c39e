#pragma once

class Mission;
class MissionRule;

// Race Distance: a rolling start, then scored by the gap to the racer just
// ahead (the leader: to the second), always as one of the grade thresholds.
void RaceDistance_Mission_Startup(Mission* mission, MissionRule* rule);
void RaceDistance_Mission_Runtime(Mission* mission, MissionRule* rule);
