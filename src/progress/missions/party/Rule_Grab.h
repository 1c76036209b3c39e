#pragma once

class Mission;
class MissionRule;

// Gem grab: each gem held earns 5 points a second and slows its holder.
void Grab_Mission_Startup(Mission* mission, MissionRule* rule);
void Grab_Mission_Runtime(Mission* mission, MissionRule* rule);
