#pragma once

class Mission;
class MissionRule;

// Don't Crash (insta-fail): the first collision of any racer fails the
// mission, every racer's grade E.
void DontCrash_Insta_Fail_Mission_Startup(Mission* mission, MissionRule* rule);
void DontCrash_Insta_Fail_Mission_Runtime(Mission* mission, MissionRule* rule);
