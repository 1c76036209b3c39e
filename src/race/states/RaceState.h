#pragma once

#include <cstdint>

#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/StateBase.h"

class RaceManager;

// Base of the race flow's states; the race handler's machine makes them
// from the rows of the flow tables.
class RaceState : public StateBase {
protected:
    // The master controller's buttons the race states read.
    static constexpr int32_t kEVI_ButtonBottom = 31;
    static constexpr int32_t kEVI_ButtonAccept = 35;

    // A message to the front-end scripts with an integer or unsigned value.
    static void PostInt(uint32_t sender, uint32_t target, uint32_t message, int32_t value);
    static void PostUInt(uint32_t sender, uint32_t target, uint32_t message, uint32_t value);
    // Applies the audio mix preset `hash` when the audio data has it.
    static void ApplyMixPreset(uint32_t hash);
    // Reads the master controller's newly-pressed bit of `input`.
    static bool MasterPressed(int32_t input);
    static void PlaySkipSound();
};

// The race manager the race states act on: the one of the run.
RaceManager& Manager();

// Registers every race state class with the state machines, and joins the
// set-up manager's load to the loading state.
void RegisterRaceStates();
