#pragma once

class Mission;
class MissionRule;

// Battle Arena: five health each and endless shots; every hit costs the
// victim one and pays the attacker 100, a kill 300; the mission ends when
// at most one racer has health left.
void BattleArena_Mission_Startup(Mission* mission, MissionRule* rule);
void BattleArena_Mission_Runtime(Mission* mission, MissionRule* rule);
// The current racer's health back to full, with its display.
void BattleArena_Mission_ResetRule(Mission* mission, MissionRule* rule);
