#pragma once

class Mission;
class MissionRule;

// Drift to Score: points for every second of drifting on the ground, more
// the faster (full rate from 160 mph) and the harder the drift.
void DriftToScore_Mission_Startup(Mission* mission, MissionRule* rule);
void DriftToScore_Mission_Runtime(Mission* mission, MissionRule* rule);
