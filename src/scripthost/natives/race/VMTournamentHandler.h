#pragma once

// The tournament natives of groups 33 and 9: the scripts start and end a
// tournament, ask for the mission of its next race and its human players,
// and read the cup just finished, the unlocks and the cups' track lists.
void InstallTournamentNatives();
