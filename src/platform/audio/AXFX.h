#pragma once

#include <cstdint>

#include "platform/audio/AX.h"

// The mixer's effects: a reverb for an auxiliary bus (AX.h) in the mixer's
// surround layout. Each of the bus's four channels runs through a pre-delay,
// early reflections (a pattern of taps chosen by `earlyMode`) and a fused
// tail (three damped feedback delays of a room size chosen by `fusedMode`,
// decaying by 60 dB over `fusedTime` seconds, then two all-pass diffusers
// whose strength is `coloration`); `crosstalk` blends each side's tail with
// its partner (left with right, surround left with surround right).
//
// The callback replaces the bus with outGain x (earlyGain x early +
// fusedGain x tail); a bus named in `busIn` is added to the input, one named
// in `busOut` receives sendGain x that output.
//
// Parameters are read when the reverb starts, the gains also while it runs;
// modes and times outside their ranges are held to them. Memory comes from
// the allocation hooks, taken when a reverb starts and given back when it
// shuts down.

inline constexpr uint32_t AXFX_REVERBHI_EARLY_MODES = 8;
inline constexpr uint32_t AXFX_REVERBHI_FUSED_MODES = 6;
inline constexpr float AXFX_REVERBHI_MAX_PRE_DELAY = 1.0f; // seconds

// A bus another effect reads or writes: four channels of a frame.
using AXFX_BUS = AXAuxBuffers;

struct AXFXReverbState;

struct AXFX_REVERBHI_EXP_DPL2 {
    AXFXReverbState* state; // set while the reverb runs
    uint32_t earlyMode;     // 0 .. AXFX_REVERBHI_EARLY_MODES - 1
    float preDelayTimeMax;  // seconds, the delay's room (at most AXFX_REVERBHI_MAX_PRE_DELAY)
    float preDelayTime;     // seconds, at most preDelayTimeMax
    uint32_t fusedMode;     // 0 .. AXFX_REVERBHI_FUSED_MODES - 1
    float fusedTime;        // seconds to fall by 60 dB
    float coloration;       // 0 .. 1
    float damping;          // 0 .. 1, high frequencies die sooner
    float crosstalk;        // 0 .. 1
    float earlyGain;
    float fusedGain;
    AXFX_BUS* busIn;
    AXFX_BUS* busOut;
    float outGain;
    float sendGain;
};

using AXFXAllocFunc = void* (*)(uint32_t size);
using AXFXFreeFunc = void (*)(void* block);

// Where the effects take their memory; null hooks return to the default
// (the program's allocator).
void AXFXSetHooks(AXFXAllocFunc alloc, AXFXFreeFunc free);

// Takes the memory of `reverb` for its parameters; its delays start silent
// (their memory is cleared when the first sound reaches them). False, with
// the reverb silent, when the memory cannot be had. A running reverb is shut
// down first.
bool AXFXReverbHiExpInitDpl2(AXFX_REVERBHI_EXP_DPL2* reverb);
// Gives the memory back; the reverb then returns silence.
void AXFXReverbHiExpShutdownDpl2(AXFX_REVERBHI_EXP_DPL2* reverb);
// An auxiliary-bus callback: `data` is the bus (AXAuxBuffers), `reverb` the
// AXFX_REVERBHI_EXP_DPL2 that processes it.
void AXFXReverbHiExpCallbackDpl2(void* data, void* reverb);
