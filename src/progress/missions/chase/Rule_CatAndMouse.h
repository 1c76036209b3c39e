#pragma once

class Mission;
class MissionRule;

// Cat and mouse: mice score the cheese they collect; the cat catches mice.
void CatAndMouse_Mission_Startup(Mission* mission, MissionRule* rule);
void CatAndMouse_Mission_Runtime(Mission* mission, MissionRule* rule);
