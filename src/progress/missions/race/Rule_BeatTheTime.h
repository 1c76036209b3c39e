#pragma once

class Mission;
class MissionRule;

// Beat the Time: each racer's own countdown (32 s) restarts with a
// checkpoint's seconds the first time it passes it; a racer whose
// countdown runs out is eliminated.
void BeatTheTime_Mission_Startup(Mission* mission, MissionRule* rule);
void BeatTheTime_Mission_Runtime(Mission* mission, MissionRule* rule);
