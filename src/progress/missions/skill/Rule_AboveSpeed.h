#pragma once

class Mission;
class MissionRule;

// Above Speed: the seconds driven faster than the game set-up's speed
// (kilometres an hour).
void AboveSpeed_Mission_Startup(Mission* mission, MissionRule* rule);
void AboveSpeed_Mission_Runtime(Mission* mission, MissionRule* rule);
