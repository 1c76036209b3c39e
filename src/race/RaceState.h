#pragma once

#include <cstdint>

#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/StateBase.h"

// Base of the race flow's states; the race handler's machine makes them
// from the rows of the flow tables.
class RaceState : public StateBase {
protected:
    // A message to the front-end scripts with an integer or unsigned value.
    static void PostInt(uint32_t sender, uint32_t target, uint32_t message, int32_t value);
    static void PostUInt(uint32_t sender, uint32_t target, uint32_t message, uint32_t value);
    // Applies the audio mix preset `hash` when the audio data has it.
    static void ApplyMixPreset(uint32_t hash);
    // Reads the master controller's newly-pressed bit of `input`.
    static bool MasterPressed(int32_t input);
    static void PlaySkipSound();
};

// Registers every race state class with the state machines.
void RegisterRaceStates();
