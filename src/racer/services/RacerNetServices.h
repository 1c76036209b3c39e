#pragma once

#include <cstdint>

#include "racer/services/RacerServiceSlot.h"

class Racer;

// What a racer asks of online play above it: which console owns and drives
// each racer, and the racer's network state. The online layer installs one
// implementation at start-up; until then, and for every question an
// implementation does not override, the answers here stand: an offline race,
// every racer this console's and driven here.
class RacerNetServices : public RacerServiceSlot<RacerNetServices> {
public:
    virtual ~RacerNetServices() = default;

    // The racer belongs to this console.
    virtual bool IsLocal(uint32_t) const { return true; }
    // This console drives the racer: a local human, or an AI racer it hosts.
    virtual bool IsLocalControl(uint32_t) const { return true; }
    // An online match exists and is initialised.
    virtual bool IsInOnlineMatch() const { return false; }
    // Racing-line changes of locally driven racers go to the other consoles.
    virtual bool IsRacerInterpolationEnabled() const { return false; }
    // A racer's network records live in the racer and are reset when it is
    // initialised: neutral-by-design, there is nothing else to free.
    virtual void NetworkCleanup(Racer&) {}
    // Every logic step of every racer: a remote racer follows the records
    // its console sent (the racer then takes its travel direction).
    virtual void UpdateNetwork(Racer&) {}
    // neutral-by-design: the racer's debug draw has no network view to add.
    virtual void NetworkRender(Racer&) {}
    // The racer's result goes to the other consoles of the online race.
    virtual void SynchroniseRaceResult(Racer&) {}
};
