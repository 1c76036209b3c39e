#pragma once

class Mission;
class MissionRule;

// Time Taken: the seconds raced so far.
void TimeTaken_Mission_Startup(Mission* mission, MissionRule* rule);
void TimeTaken_Mission_Runtime(Mission* mission, MissionRule* rule);
