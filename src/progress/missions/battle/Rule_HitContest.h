#pragma once

class Mission;
class MissionRule;

// Hit Contest: shooting the listed track objects (blind data: pairs of model
// tree name and points) earns their points; the arena's boss, once down,
// earns 1000 and completes the mission.
void HitContest_Mission_Startup(Mission* mission, MissionRule* rule);
void HitContest_Mission_Runtime(Mission* mission, MissionRule* rule);
void HitContest_ResetRule(Mission* mission, MissionRule* rule);
