#pragma once

class Mission;
class MissionRule;

// Boss Battle: the racer, with three health, fights the boss item while
// wandering enemies cost it a health point each; the plugin grades the end.
void BossBattle_Mission_Startup(Mission* mission, MissionRule* rule);
void BossBattle_Mission_Runtime(Mission* mission, MissionRule* rule);
