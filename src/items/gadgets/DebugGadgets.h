#pragma once

#include <cstdint>
#include <span>

// The developer menu's "Gadgets" entries: each hands one gadget kind at once
// to every racer, or to the first local player only, through the racers'
// ordinary gadget slot (so a debug gadget travels and behaves like a
// picked-up one), then closes the menu and lets the game run again. Racers
// under another console's control get nothing from this console.
namespace DebugGadgets {

struct Entry {
    const char* label;            // the menu's text
    const char* name;             // the callback's name
    void (*callback)(void* unused);
    uint32_t kind;                // the gadget kind
    bool firstLocalPlayerOnly;
};

// The eighteen entries in menu order.
std::span<const Entry> Entries();

// What every entry does: gives `kind` and resumes the game.
void Give(uint32_t kind, bool firstLocalPlayerOnly);

} // namespace DebugGadgets
