#pragma once

class Mission;
class MissionRule;

// Boost to Score: the seconds spent boosting; the star effect shows at the
// start of each boost.
void BoostToScore_Mission_Startup(Mission* mission, MissionRule* rule);
void BoostToScore_Mission_Runtime(Mission* mission, MissionRule* rule);
