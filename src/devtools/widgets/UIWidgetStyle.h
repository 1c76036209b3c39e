#pragma once

#include <cstdint>

// Looks the controls share. Colours are 0xRRGGBB00: the toolkit's alpha is
// or-ed in when drawn.
inline constexpr int32_t kControlFrameEdge = 8;          // nine-segment edges of buttons and fields
inline constexpr uint32_t kControlPressedTint = 0xFFFFFF00;  // pressed with the pointer over it
inline constexpr uint32_t kControlReleasedTint = 0xC0C0C000; // every other time
inline constexpr uint32_t kControlLabelColour = 0xFF7F0000;  // orange texts
inline constexpr int32_t kControlTextHeight = 16;        // the height centring and layout assume
