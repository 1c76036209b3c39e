#pragma once

#include <cstdint>
#include <string>

#include "WavFile.h"

// How loud a mix is, read from its samples: the peak and how many samples
// sit at full scale (a magnitude of 32767 or more, where a clamped sum ends
// up), over the whole file and in its worst window; and the longest silence
// (every channel exactly 0) once the mix has first sounded.
struct WavLoudness {
    uint64_t samples = 0;         // every channel's
    uint64_t atFullScale = 0;     // of them
    int32_t peak = 0;             // largest magnitude
    double seconds = 0.0;
    double window = 0.0;          // seconds
    double worstShare = 0.0;      // share at full scale in the worst window, 0 .. 1
    double worstFrom = 0.0;       // where that window starts, seconds
    double firstSound = 0.0;      // seconds of silence before anything sounds
    double longestSilence = 0.0;  // seconds, after the first sound
    double silenceFrom = 0.0;     // where it starts, seconds
    double Share() const
    {
        return samples != 0 ? static_cast<double>(atFullScale) / static_cast<double>(samples) : 0.0;
    }
};

// The worst window is `windowSeconds` long, stepped by half of it.
WavLoudness MeasureLoudness(const WavData& wav, double windowSeconds = 2.0);

// kartaudio measure IN.wav: one line, e.g.
//   "race.wav: 86.02 s, peak 32767 (0.00 dBFS), 66200 of 5505280 samples at
//    full scale (1.2025 %), worst 2 s from 23.00 s: 12.0100 %; sound from
//    4.47 s, longest silence after 0.02 s from 9.30 s"
// The exit status (0 read, 1 not).
int MeasureWavFile(const std::string& path);
std::string DescribeLoudness(const std::string& name, const WavLoudness& loudness);
