#pragma once

class Mission;
class MissionRule;

// Air time to score: each target gate driven through scores its value.
void AirTimeToScore_Mission_Startup(Mission* mission, MissionRule* rule);
void AirTimeToScore_Mission_Runtime(Mission* mission, MissionRule* rule);
