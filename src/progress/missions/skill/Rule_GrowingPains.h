#pragma once

class Mission;
class MissionRule;

// Growing pains: shrink by eating the shrink object, then escape.
void GrowingPains_Mission_Startup(Mission* mission, MissionRule* rule);
void GrowingPains_Mission_Runtime(Mission* mission, MissionRule* rule);
