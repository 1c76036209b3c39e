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
