#pragma once

#include <cstdint>

#include "scripthost/core/NativeArgs.h"

class RaceManager;
class Racer;

// How the race natives find the racers they act on. A racer named by a
// script, by id or by handle, is taken only while it is one of the current
// race's racers or traffic cars: an id is never trusted as an index and a
// handle kept past clean-up names nothing.
namespace VM {

// The race manager; null before start-up made one.
RaceManager* Race();

// Racer id `id` of the current race (0 to 7 the racers, 8 on the traffic),
// or null when the race has none.
Racer* RacerById(uint32_t id);

// The racer of handle argument i when it names one of the current race's
// racers or traffic cars; null for a stale handle or one from elsewhere.
Racer* ArgRaceRacer(const Args* args, int i);

// A person playing on this console (not over the network, not the AI).
bool IsLocalHuman(const Racer& racer);

} // namespace VM
