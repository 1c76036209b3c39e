#pragma once

class Mission;
class MissionRule;

// Jump to Score: 20 points a second in the air, times the blind data's
// first word while stunting.
void JumpToScore_Mission_Startup(Mission* mission, MissionRule* rule);
void JumpToScore_Mission_Runtime(Mission* mission, MissionRule* rule);
