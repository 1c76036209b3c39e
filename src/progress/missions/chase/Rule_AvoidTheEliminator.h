#pragma once

class Mission;
class MissionRule;

// Avoid the Eliminator: when the race clock's countdown (30 s, then 15 s)
// runs out the last racer is knocked out, scoring the number of racers
// behind it; the last racer left completes the mission.
void AvoidTheEliminator_Mission_Startup(Mission* mission, MissionRule* rule);
void AvoidTheEliminator_Mission_Runtime(Mission* mission, MissionRule* rule);
