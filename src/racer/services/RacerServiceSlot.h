#pragma once

// The slot of one of the racer's upward seams: the implementation a higher
// layer installs, else the seam's own neutral answers. Each seam class
// derives from the slot of itself.
template <class Services>
class RacerServiceSlot {
public:
    // The services in force: the installed ones, else the defaults.
    static Services& Get() { return s_pCurrent != nullptr ? *s_pCurrent : s_defaults; }
    // Installs `services` (null restores the defaults); not owned.
    static void Set(Services* services) { s_pCurrent = services; }
    static bool IsInstalled() { return s_pCurrent != nullptr; }

private:
    static inline Services s_defaults;
    static inline Services* s_pCurrent = nullptr;
};
