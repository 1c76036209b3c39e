#pragma once

class Mission;
class MissionRule;

// Don't Crash (insta-fail): the racer's first collision fails the mission.
void DontCrash_Insta_Fail_Mission_Startup(Mission* mission, MissionRule* rule);
void DontCrash_Insta_Fail_Mission_Runtime(Mission* mission, MissionRule* rule);
