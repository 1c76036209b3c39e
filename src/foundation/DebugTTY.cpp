/*
 * Gates debug text by channel bit: printing tests the caller's mask against
 * g_activeTTYOutputTypes, which the enable, disable and toggle calls edit, and the table pairs
 * each mask with a name.
 */
#include "foundation/DebugTTY.h"

#include <cstdio>
#include <iterator>

namespace {

// Order matters: -tty and the debug tools list channels in this order.
constexpr TTYType g_ttyTypes[] = {
    {"system", tty::kSystem},
    {"audio", tty::kAudio},
    {"game", tty::kGame},
    {"graphics", tty::kGraphics},
    {"network", tty::kNetwork},
    {"vorntool", tty::kVornTool},
    {"carviewer", tty::kCarViewer},
    {"modelviewer", tty::kModelViewer},
    {"script", tty::kScript},
    {"ps3", tty::kPS3},
    {"xb360", tty::kXB360},
    {"wii", tty::kWii},
    {"pc", tty::kPC},
    {"all", tty::kAll},
};

} // namespace

void DebugTTYPrint(uint32_t mask, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DebugTTYPrint_VA(mask, format, args);
    va_end(args);
}

void DebugTTYPrint_VA(uint32_t mask, const char* format, va_list args)
{
    // One shared bit is enough, so a mask of several channels prints as soon as one of them is
    // active.
    if ((mask & g_activeTTYOutputTypes) == 0)
        return;
    std::vfprintf(stderr, format, args);
}

void EnableTTYOutput(uint32_t mask) { g_activeTTYOutputTypes |= mask; }

void DisableTTYOutput(uint32_t mask) { g_activeTTYOutputTypes &= ~mask; }

// Each bit flips on its own: an active mask of 0b011 toggled by 0b110 becomes 0b101.
void ToggleTTYOutput(uint32_t mask) { g_activeTTYOutputTypes ^= mask; }

int NumTTYTypes() { return static_cast<int>(std::size(g_ttyTypes)); }

const TTYType* GetTTYType(int i) { return &g_ttyTypes[i]; }
