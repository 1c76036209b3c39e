#pragma once

#include <cstdint>

// Video interface values shared by the render-mode records and the VI calls.

enum VITvFormat : uint32_t {
    VI_TV_NTSC = 0,
    VI_TV_PAL = 1, // 50 Hz
    VI_TV_MPAL = 2,
    VI_TV_DEBUG = 3,
    VI_TV_DEBUG_PAL = 4, // 50 Hz
    VI_TV_EURGB60 = 5,
};

enum VIScanMode : uint32_t {
    VI_SCAN_INTERLACE = 0,
    VI_SCAN_DOUBLE_STRIKE = 1,
    VI_SCAN_PROGRESSIVE = 2,
};

// A television mode word: scan in bits 0-1, format from bit 2.
constexpr uint32_t VI_TVMODE(VITvFormat format, VIScanMode scan) { return (static_cast<uint32_t>(format) << 2) | scan; }
constexpr VITvFormat VITvModeFormat(uint32_t tvMode) { return static_cast<VITvFormat>(tvMode >> 2); }
constexpr VIScanMode VITvModeScan(uint32_t tvMode) { return static_cast<VIScanMode>(tvMode & 3); }

enum VIXfbMode : uint32_t {
    VI_XFB_SINGLE_FIELD = 0,
    VI_XFB_DOUBLE_FIELD = 1,
};

// Display gamma in tenths: VI_GM_0_1 (1) is gamma 0.1, VI_GM_3_0 (30) gamma
// 3.0. Every value from 1 to 30 is valid; the named ones are those the game
// spells out.
enum VIGamma : uint32_t {
    VI_GM_0_1 = 1,
    VI_GM_0_5 = 5,
    VI_GM_1_0 = 10,
    VI_GM_1_5 = 15,
    VI_GM_3_0 = 30,
};
