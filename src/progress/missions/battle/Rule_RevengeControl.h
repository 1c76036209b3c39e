#pragma once

class Mission;
class MissionRule;

// Revenge Control: every person's special move runs without end; each
// weapon hit reported scores 10 over the hitting racer's score. Dormant
// beside other rules.
void RevengeControl_Mission_Startup(Mission* mission, MissionRule* rule);
void RevengeControl_Mission_Runtime(Mission* mission, MissionRule* rule);
