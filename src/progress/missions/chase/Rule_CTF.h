#pragma once

class Mission;
class MissionRule;

// Capture the flag: the carrier earns a point a second at three quarters
// of its acceleration; a respot drops the flag back to a spawn place.
void CTF_Mission_Startup(Mission* mission, MissionRule* rule);
void CTF_Mission_Runtime(Mission* mission, MissionRule* rule);
