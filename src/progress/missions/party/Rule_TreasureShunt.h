#pragma once

class Mission;
class MissionRule;

// Treasure shunt: a point for each treasure, lost again when bumped.
void TreasureShunt_Mission_Startup(Mission* mission, MissionRule* rule);
void TreasureShunt_Mission_Runtime(Mission* mission, MissionRule* rule);
