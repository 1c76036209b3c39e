#pragma once

class Mission;
class MissionRule;

// Musical parking: racers park in the zones that open when the music stops.
void MusicalParking_Mission_Startup(Mission* mission, MissionRule* rule);
void MusicalParking_Mission_Runtime(Mission* mission, MissionRule* rule);
