#pragma once

class Mission;
class MissionRule;

// The tutorial: scored by race position, the leader getting the number of
// racers less one. Its plugin shows the tutorial screen's HUD.
void Tutorial_Mission_Startup(Mission* mission, MissionRule* rule);
void Tutorial_Mission_Runtime(Mission* mission, MissionRule* rule);
