#pragma once

class Mission;
class MissionRule;

// Tag (and Missile Tag): the mission's focus racer is "it"; bumping another
// racer passes the tag, at most once in 1.5 seconds.
void Tag_Mission_Startup(Mission* mission, MissionRule* rule);
void Tag_Mission_Runtime(Mission* mission, MissionRule* rule);
void MissileTag_Mission_Startup(Mission* mission, MissionRule* rule);
