#pragma once

class Mission;
class MissionRule;

// Race: scored by place, the leader getting the number of racers less one;
// its grades are made from the number of racers.
void Race_Mission_Startup(Mission* mission, MissionRule* rule);
void Race_Mission_Runtime(Mission* mission, MissionRule* rule);
