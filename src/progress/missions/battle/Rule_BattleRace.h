#pragma once

class Mission;
class MissionRule;

// Battle Race: a rolling-start race against computer targets carrying
// health (blind data: the health, 6 without); each hit moves the attacker a
// grade up, the last target destroyed gives the top grade, a target that
// finishes fails the mission.
void BattleRace_Mission_Startup(Mission* mission, MissionRule* rule);
void BattleRace_Mission_Runtime(Mission* mission, MissionRule* rule);
