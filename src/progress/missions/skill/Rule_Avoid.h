#pragma once

class Mission;
class MissionRule;

// Avoid: from the AAA threshold every item touched costs 10; running out of
// race time fails the mission at E.
void Avoid_Mission_Startup(Mission* mission, MissionRule* rule);
void Avoid_Mission_Runtime(Mission* mission, MissionRule* rule);
