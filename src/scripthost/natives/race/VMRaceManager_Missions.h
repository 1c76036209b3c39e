#pragma once

// The RaceManager natives (group 9) that walk the mission pyramid, ask for
// rivals and list the tracks and racers of the tuning tables for the menus.
void InstallRaceMissionNatives();
