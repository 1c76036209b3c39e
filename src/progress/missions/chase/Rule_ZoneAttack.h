#pragma once

class Mission;
class MissionRule;

// Zone attack: a point a step in a strip of the target colour, half a
// point off in another.
void ZoneAttack_Mission_Startup(Mission* mission, MissionRule* rule);
void ZoneAttack_Mission_Runtime(Mission* mission, MissionRule* rule);
