#pragma once

class Mission;
class MissionRule;

// The puzzle kinds: each draws its puzzle when it starts and judges the
// answers the track's triggers report. None of them scores.
void DoTheMath_Mission_Startup(Mission* mission, MissionRule* rule);
void DoTheMath_Mission_Runtime(Mission* mission, MissionRule* rule);
void OddOneOut_Mission_Startup(Mission* mission, MissionRule* rule);
void OddOneOut_Mission_Runtime(Mission* mission, MissionRule* rule);
void MemorizeSequence_Mission_Startup(Mission* mission, MissionRule* rule);
void MemorizeSequence_Mission_Runtime(Mission* mission, MissionRule* rule);
void MatchTheTotal_Mission_Startup(Mission* mission, MissionRule* rule);
void MatchTheTotal_Mission_Runtime(Mission* mission, MissionRule* rule);

// The value the mission's puzzle offers at answer arch `arch` (0 to 2);
// false when the mission has no puzzle or no such arch.
bool PuzzleArchValue(const Mission& mission, int arch, int& value);
