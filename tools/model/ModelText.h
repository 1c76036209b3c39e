#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ModelImage.h"

namespace model {

// Reads the text form of models (MODEL_FORMAT.md) into forests, each with
// its name. False, with "line N: what" in `error`, for text it does not take.
bool ParseModelText(const std::string& text, std::vector<std::pair<std::string, Forest>>& forests, std::string& error);

// The texels of a texture of one colour in `format` (GX_TF_RGBA8,
// GX_TF_RGB565 or GX_TF_I8), whole tiles.
std::vector<uint8_t> SolidTexels(uint32_t format, uint16_t width, uint16_t height, const uint8_t rgba[4]);

} // namespace model
