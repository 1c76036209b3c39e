#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Checks a track's chunked data file, zipped or not, as a race sets the
// track up: linked by the game's loader with every chunk handler the game
// registers and forests built by the engine, each chunk taken by its
// handler, and then the render forest, collision mesh and navigation data a
// circuit needs found among what was linked (under "track.<kind>", else
// "<trackName>.<kind>" when a track name is given). `graphics` is the
// file's graphics companion, zipped or not; empty when it has none. False,
// with the game's reason in `reason`, for a file the race would refuse. The
// program routes global new to the game's heaps.
bool CheckTrackFile(const std::vector<uint8_t>& stored, const std::vector<uint8_t>& graphics, const char* trackName,
                    std::string* reason);

// The same link without what a circuit asks of the data: a chunked file the
// game loads for its forests (a model file). False, with the game's reason,
// for a chunk the game refuses.
bool CheckChunkedFile(const std::vector<uint8_t>& stored, const std::vector<uint8_t>& graphics, std::string* reason);
