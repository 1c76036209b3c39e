#pragma once

// Start-up makes the race's mission and the rule store once, hands the
// mission to the race flow and the racers' questions to it; shutdown takes
// them back and frees them.
void InstallMissions();
void RemoveMissions();
