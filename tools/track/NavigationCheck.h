#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Links a track file as the game's loader links it and checks every "TRAK"
// chunk as the game's navigation handler does. False, with the game's
// reason in `error`, for a file the game refuses. The program routes global
// new to the game's heaps.
bool CheckNavigationFile(const std::vector<uint8_t>& file, std::string* error);
