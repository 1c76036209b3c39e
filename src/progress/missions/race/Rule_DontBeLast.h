#pragma once

class Mission;
class MissionRule;

// Don't Be Last: each racer's score of 100 drains by its race position
// each second (times the blind data's rate); at 0 it is out, and the last
// racer left completes the mission.
void DontBeLast_Mission_Startup(Mission* mission, MissionRule* rule);
void DontBeLast_Mission_Runtime(Mission* mission, MissionRule* rule);
