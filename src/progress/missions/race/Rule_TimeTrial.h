#pragma once

class Mission;
class MissionRule;

// Time Trial: only its plugin, which hands out a dash and shows the lap
// times; the time trial's own flow scores it.
void TimeTrial_Mission_Startup(Mission* mission, MissionRule* rule);
void TimeTrial_Mission_Runtime(Mission* mission, MissionRule* rule);
