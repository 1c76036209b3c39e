#pragma once

#include <cstdint>

// What the race manager asks of the items above it: the item manager's
// life with the race manager, its clean-up with each race, the gadget
// weighting arrays the awards read, and switching every item off at the
// race's end. The item layer installs one implementation at start-up;
// until then these do nothing (a race without items).
class RaceItemServices {
public:
    virtual ~RaceItemServices() = default;

    // The services in force: the installed ones, else these defaults.
    static RaceItemServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(RaceItemServices* services);

    // With the race manager's construction.
    virtual void InitialiseItems() {}
    // At a race's clean-up (restart kept) and with the manager's end.
    virtual void CleanupItems(bool) {}
    // Every item's activation (active, immediately, keep pickups).
    virtual void SetActivationAll(bool, bool, bool) {}
    // Gadget weighting arrays 0 and 1 from the sheets for `numRacers`
    // racers, at set-up; freed at a full clean-up.
    virtual void BuildGadgetWeightings(uint32_t) {}
    virtual void FreeGadgetWeightings() {}
};
