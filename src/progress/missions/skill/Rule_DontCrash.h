#pragma once

class Mission;
class MissionRule;

// Don't Crash: each collision of the racer costs one grade.
void DontCrash_Mission_Startup(Mission* mission, MissionRule* rule);
void DontCrash_Mission_Runtime(Mission* mission, MissionRule* rule);
