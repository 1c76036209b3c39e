#pragma once

#include <cstdarg>
#include <cstdint>

// Channelled debug text. Each caller prints on the bit of its area; the line
// is written (to standard error) only when that bit is in the active mask.

struct TTYType {
    const char* name;
    uint32_t mask;
};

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

// Formats and writes only when (mask & g_activeTTYOutputTypes) != 0; otherwise
// the arguments are not even formatted. No newline is added.
void DebugTTYPrint(uint32_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
void DebugTTYPrint_VA(uint32_t mask, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

void EnableTTYOutput(uint32_t mask);
void DisableTTYOutput(uint32_t mask);
void ToggleTTYOutput(uint32_t mask);

int NumTTYTypes();
// Row `i` of the channel table, 0 <= i < NumTTYTypes().
const TTYType* GetTTYType(int i);
