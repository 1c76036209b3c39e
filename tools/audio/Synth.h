#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text recipes for the sample disc's sounds, one instruction a line ('#'
// starts a comment):
//
//   rate 32000            samples a second (8000 .. 48000; 32000 if absent)
//   seconds 0.2           length (above 0, at most 60; required)
//   tone 880 0.5          a sine at 880 Hz, amplitude 0.5 of full scale
//   square 220 0.3        a square wave
//   sweep 200 1200 0.4    a sine gliding from 200 Hz to 1,200 Hz
//   noise 0.2             white noise (the same on every run)
//   attack 0.01           fade in over 10 ms
//   release 0.05          fade out over the last 50 ms
//   loop                  the sound loops (its sample data loops whole; each
//                         tone, square and sweep is tuned to a whole number of
//                         cycles over the sound, so the loop has no seam)
//   stream                the sound is streamed from the disc (music)
//
// Sources add up; the sum is clipped to 16 bits.
struct SynthSource {
    enum Kind { kTone, kSquare, kSweep, kNoise } kind;
    double from = 0.0; // Hz
    double to = 0.0;   // Hz, sweeps
    double amplitude = 0.0;
};

struct SynthRecipe {
    uint32_t rate = 32000;
    double seconds = 0.0;
    double attack = 0.0;
    double release = 0.0;
    bool loop = false;
    bool stream = false;
    std::vector<SynthSource> sources;
};

// False, with the line and the reason, for anything it does not know.
bool ParseRecipe(const std::string& text, SynthRecipe* out, std::string* error);
std::vector<int16_t> Synthesize(const SynthRecipe& recipe);

// kartaudio synth RECIPE OUT.wav: the exit status (0 done, 1 failed).
int SynthesizeFile(const std::string& recipe, const std::string& out);
