#pragma once

#include <cstdint>

#include "engine/debug/KoDebugPrint.h"

// The debug menu's colours, packed red in bits 0-7, green, blue, alpha in
// bits 24-31.
namespace debug_menu_colours {

constexpr uint32_t Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(a) << 24;
}

constexpr uint32_t kBlue = Pack(0, 0, 255, 255);        // the root's name
constexpr uint32_t kGreen = Pack(0, 255, 0, 255);       // the highlighted child
constexpr uint32_t kYellow = Pack(255, 255, 0, 255);    // the entered child
constexpr uint32_t kGrey = Pack(208, 208, 208, 255);    // the other children
constexpr uint32_t kWhite = Pack(255, 255, 255, 255);   // "->", the footer, a flash
constexpr uint8_t kOpenSubMenuAlpha = 48;
constexpr uint8_t kEditingAlpha = 128;

constexpr uint32_t WithAlpha(uint32_t colour, uint8_t alpha)
{
    return (colour & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24;
}

inline KoDebugPrintColour Unpack(uint32_t colour)
{
    return {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour >> 16),
            static_cast<uint8_t>(colour >> 24)};
}

} // namespace debug_menu_colours
