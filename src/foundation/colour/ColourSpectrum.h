#pragma once

#include <cstdint>

// A colour on the ramp blue (0) - cyan (0.25) - green (0.5) - yellow (0.75) -
// red (1) for a value clamped to [0, 1], packed 0xRRGGBBAA with alpha 255:
// the byte order of the console's colour type. Used by debug drawing.
uint32_t ColourSpectrumBGR(float value);
