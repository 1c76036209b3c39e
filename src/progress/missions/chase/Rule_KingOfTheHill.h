#pragma once

class Mission;
class MissionRule;

// King of the hill: 100 points a second parked alone in the live zone.
void KingOfTheHill_Mission_Startup(Mission* mission, MissionRule* rule);
void KingOfTheHill_Mission_Runtime(Mission* mission, MissionRule* rule);
