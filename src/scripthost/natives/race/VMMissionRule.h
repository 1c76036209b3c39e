#pragma once

// The MissionRule natives (group 33): the scripts register the game's
// missions from the mission table, list them, choose the mission of the next
// race, post mission messages and read the mission's score type and grades.
void InstallMissionRuleNatives();
