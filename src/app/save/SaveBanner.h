#pragma once

#include <cstdint>

// "banner.bin", what the console's data management screen shows of the
// save, in the console's save-banner layout (big-endian):
//
//   0      "WIBN"
//   4      flags, 1
//   8      icon animation speed, 0x000f (16 bits); reserved bytes to 32
//   32     title, 32 UTF-16 characters (the game's title, zero-filled)
//   96     subtitle, 32 UTF-16 characters (empty)
//   160    banner picture, 192 x 64 texels
//   24736  two icon pictures, 48 x 48 texels each
//
// Pictures are in the RGB5A3 texel format, in tiles of 4 x 4 texels.
inline constexpr uint32_t g_dwSaveDataBannerSize = 0x84a0;

// The banner template, its pictures drawn on first use; the comments are
// cleared and filled with the title on every call. It is the buffer the
// save system writes the banner from and compares a stored one with.
uint8_t* FillSaveBannerComments();
