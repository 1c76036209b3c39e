#pragma once

class Mission;
class MissionRule;

// Bomb tag: racers score 10 for each bomb that goes off while they are in.
void BombTag_Mission_Startup(Mission* mission, MissionRule* rule);
void BombTag_Mission_Runtime(Mission* mission, MissionRule* rule);
