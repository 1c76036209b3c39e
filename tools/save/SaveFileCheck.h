#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Checks a stored save file ("savedata.bin") as the game's load does: its
// size, its header (size, version, checksum) and its data checksum, then
// reads the save data through the game's reader and, when the disc's
// mission pyramid is set up (MissionPyramid::Setup), puts each profile's
// mission records in its order as the game does after a load. Lists each
// field normalised on the way, then the current profile and, for each
// profile, its name, totals (miles, time played, games, races and missions
// played), the achievements it holds and its mission records (the mission,
// by its names on the disc when the pyramid is known, else by its hash;
// best grade and score; unlocked or not). Appends a line per finding to
// `report`; true when every check passed.
bool CheckSaveFile(const std::vector<uint8_t>& file, std::string& report);
