#pragma once

class Mission;
class MissionRule;

// Time Remaining: the seconds left of the race's time limit, never below 0.
void TimeRemaining_Mission_Startup(Mission* mission, MissionRule* rule);
void TimeRemaining_Mission_Runtime(Mission* mission, MissionRule* rule);
