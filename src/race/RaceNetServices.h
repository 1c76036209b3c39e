#pragma once

// What the race asks of the online layer above it. The online layer
// installs its implementation at start-up; until then these do nothing
// (a race without network play).
class RaceNetServices {
public:
    virtual ~RaceNetServices() = default;

    // The services in force: the installed ones, else these defaults.
    static RaceNetServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(RaceNetServices* services);

    // Once per view while the race renders: the network's on-screen notices.
    virtual void RenderOverlays() {}
};
