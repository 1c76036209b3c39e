#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line per "COLI" chunk of a chunked data file, zipped (".zif") or not:
// for a collision mesh its name, counts, octree depth and bounds; for other
// layouts the name hash and version. False on a file whose blocks or
// tables do not fit.
bool DescribeCollisionMeshes(const std::vector<uint8_t>& file, std::string* out, std::string* error);

// Links the file as the game's loader links it and checks every "COLI"
// chunk as the game's collision registry does. False, with the game's
// reason in `error`, for a file the game refuses. The program routes global
// new to the game's heaps.
bool CheckCollisionFile(const std::vector<uint8_t>& file, std::string* error);
