#pragma once

class Mission;
class MissionRule;

// Car target: landings near the track's targets score.
void CarTarget_Mission_Startup(Mission* mission, MissionRule* rule);
void CarTarget_Mission_Runtime(Mission* mission, MissionRule* rule);
