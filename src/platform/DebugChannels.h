#pragma once

#include <cstdint>

// The debug text channels' bits and the active mask. The mask lives in the
// console layer, the lowest one, so that its own reports (OSReport) obey the
// same -tty choice as the game's debug text.

namespace tty {
inline constexpr uint32_t kSystem = 0x00008000u;
inline constexpr uint32_t kAudio = 0x00020000u;
inline constexpr uint32_t kGame = 0x00040000u;
inline constexpr uint32_t kGraphics = 0x00100000u;
inline constexpr uint32_t kNetwork = 0x00200000u;
inline constexpr uint32_t kVornTool = 0x00400000u;
inline constexpr uint32_t kCarViewer = 0x00800000u;
inline constexpr uint32_t kModelViewer = 0x01000000u;
inline constexpr uint32_t kScript = 0x02000000u;
inline constexpr uint32_t kPS3 = 0x10000000u;
inline constexpr uint32_t kXB360 = 0x20000000u;
inline constexpr uint32_t kWii = 0x40000000u;
inline constexpr uint32_t kPC = 0x80000000u;
inline constexpr uint32_t kAll = 0xFFFFFFFFu;
// Every named channel but "all", plus the unnamed bits 16 and 19.
inline constexpr uint32_t kDefaultMask = 0xF3FF8000u;
} // namespace tty

extern uint32_t g_activeTTYOutputTypes;
