#pragma once

class Mission;
class MissionRule;

// Infinite Revenge: collecting enough trigger items (blind data: trigger
// item, count, object to destroy, points) unlocks the racer's special move
// for good; every marked object destroyed during the move earns points.
void Infinite_Revenge_Mission_Startup(Mission* mission, MissionRule* rule);
void Infinite_Revenge_Mission_Runtime(Mission* mission, MissionRule* rule);
// Whether racer index `racer` has unlocked its move.
bool Infinite_Revenge_IsInitiated(unsigned racer);
