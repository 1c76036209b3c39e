#pragma once

class Mission;
class MissionRule;

// Gates: each counted gate adds the value its model shows.
void Gates_Mission_Startup(Mission* mission, MissionRule* rule);
void Gates_Mission_Runtime(Mission* mission, MissionRule* rule);
