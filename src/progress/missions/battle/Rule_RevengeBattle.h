#pragma once

class Mission;
class MissionRule;

// Revenge Battle: grades only; the battle scores elsewhere.
void RevengeBattle_Mission_Startup(Mission* mission, MissionRule* rule);
void RevengeBattle_Mission_Runtime(Mission* mission, MissionRule* rule);
