#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ModelImage.h"

namespace model {

// What the model tool sends a viewer for one file, framed as the viewers'
// link carries it: a "newstart" header (CPU and GPU sizes, the platform, the
// file's name), then the forest's data image and its graphics image as runs
// of "bigdata" packets of at most `chunk` bytes.
std::vector<uint8_t> PreviewStream(const std::string& fileName, const Images& images, const char* platform = "wii",
                                   size_t chunk = 32768);

} // namespace model
