#pragma once

#include <cstdint>

#include "platform/audio/AX.h"

// The mixer's channel library: levels in tenths of a decibel, a pan and a
// front-to-back span per voice, turned into the voice's gains (AXPBMIX).
// MIXInitChannel sets a voice's gains at once; later changes reach the
// voice at the next MIXUpdateSettings, which the owner calls once per audio
// frame. Calls take the mixer's lock (AX.h), so any thread may make them.
//
// Levels: 0 is unity, -960 or less silence, at most +6 dB in all. Pan: 0
// left, 64 centre, 127 right. Span: 127 front, 0 back (the surround
// channels, used in the mixer's surround mode AX_MODE_DPL2 only).

inline constexpr int32_t kMIXSilence = -960;
inline constexpr int32_t kMIXPanLeft = 0;
inline constexpr int32_t kMIXPanCentre = 64;
inline constexpr int32_t kMIXPanRight = 127;
inline constexpr int32_t kMIXSpanFront = 127;

// Mode bits of a channel: an auxiliary send taken before the fader (else
// the fader moves it too).
inline constexpr uint32_t kMIXAuxAPreFader = 1;
inline constexpr uint32_t kMIXAuxBPreFader = 2;

// Forgets every channel.
void MIXInit();
void MIXQuit();

// Gives `voice` a channel with these settings and sets its gains. The owner
// releases the channel before it frees the voice.
void MIXInitChannel(AXVPB* voice, uint32_t mode, int32_t input, int32_t auxA, int32_t auxB, int32_t pan, int32_t span,
                    int32_t fader);
void MIXReleaseChannel(AXVPB* voice);

void MIXSetPan(AXVPB* voice, int32_t pan);
void MIXSetFader(AXVPB* voice, int32_t fader);

// Hands every changed channel's gains to its voice.
void MIXUpdateSettings();
