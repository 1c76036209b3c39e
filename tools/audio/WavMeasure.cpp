/*
 * Measures how loud a mix is and prints the result as one line. MeasureWavFile reads the file,
 * MeasureLoudness goes over the samples and DescribeLoudness formats what it found. The measuring
 * takes three passes over the frames: peak and full-scale counts, then silences, then the worst
 * window, which relies on the running totals of the first pass.
 */
#include "WavMeasure.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kFullScale = 32767;

// Widened before the magnitude is taken: -32768 becomes 32768, which 16 bits cannot hold, and
// counts as full scale like 32767 and -32767.
bool AtFullScale(int16_t sample) { return std::abs(int32_t{sample}) >= kFullScale; }

} // namespace

WavLoudness MeasureLoudness(const WavData& wav, double windowSeconds)
{
    WavLoudness out;
    const size_t channels = wav.channels != 0 ? wav.channels : 1;
    out.samples = wav.samples.size();
    out.window = windowSeconds;
    out.seconds = wav.sampleRate != 0 ? static_cast<double>(wav.samples.size() / channels) / wav.sampleRate : 0.0;
    // Full-scale counts per frame, summed over sliding windows.
    const size_t frames = wav.samples.size() / channels;
    // prefix[f] is the number of full-scale samples before frame f, so frames a to b - 1 hold
    // prefix[b] - prefix[a] of them, and a window costs one subtraction whatever its length.
    std::vector<uint32_t> prefix(frames + 1, 0);
    for (size_t f = 0; f < frames; ++f) {
        uint32_t count = 0;
        for (size_t c = 0; c < channels; ++c) {
            const int16_t s = wav.samples[f * channels + c];
            out.peak = std::max(out.peak, std::abs(int32_t{s}));
            count += AtFullScale(s) ? 1 : 0;
        }
        prefix[f + 1] = prefix[f] + count;
    }
    out.atFullScale = prefix[frames];
    // Silences: runs of frames whose every sample is 0, from the first sound on.
    size_t first = frames;
    size_t run = 0;
    for (size_t f = 0; f < frames; ++f) {
        bool silent = true;
        for (size_t c = 0; c < channels; ++c)
            silent = silent && wav.samples[f * channels + c] == 0;
        // first == frames means nothing has sounded yet, so leading silence is not counted as a
        // run. In a file of zeros it stays so, and firstSound becomes the whole length.
        if (first == frames) {
            if (!silent)
                first = f;
            continue;
        }
        run = silent ? run + 1 : 0;
        // Strictly greater, so the earliest of equally long silences is kept. A run of 3 ending at
        // frame 9 starts at frame 9 + 1 - 3 = 7.
        if (static_cast<double>(run) / wav.sampleRate > out.longestSilence) {
            out.longestSilence = static_cast<double>(run) / wav.sampleRate;
            out.silenceFrom = static_cast<double>(f + 1 - run) / wav.sampleRate;
        }
    }
    out.firstSound = wav.sampleRate != 0 ? static_cast<double>(first) / wav.sampleRate : 0.0;
    // At least one frame each, or a tiny window would give a step of 0 and the loop below would
    // not advance.
    const size_t window = std::max<size_t>(1, static_cast<size_t>(windowSeconds * wav.sampleRate));
    const size_t step = std::max<size_t>(1, window / 2);
    for (size_t from = 0; from < frames; from += step) {
        const size_t to = std::min(frames, from + window);
        // Divided by the window's real length, since the last one may be cut short by the end of
        // the mix.
        const double share =
            static_cast<double>(prefix[to] - prefix[from]) / static_cast<double>((to - from) * channels);
        if (share > out.worstShare) {
            out.worstShare = share;
            out.worstFrom = static_cast<double>(from) / wav.sampleRate;
        }
        // Later windows would lie wholly inside this one: with 100 frames, a window of 40 and a
        // step of 20, the last starts at 60.
        if (to == frames)
            break;
    }
    return out;
}

std::string DescribeLoudness(const std::string& name, const WavLoudness& loudness)
{
    const double dbfs = loudness.peak > 0 ? 20.0 * std::log10(loudness.peak / 32767.0) : -INFINITY;
    char line[400];
    // A name too long for the buffer cuts the line off at 399 characters.
    std::snprintf(line, sizeof line,
                  "%s: %.2f s, peak %d (%.2f dBFS), %llu of %llu samples at full scale (%.4f %%), worst %g s from "
                  "%.2f s: %.4f %%; sound from %.2f s, longest silence after %.2f s from %.2f s",
                  name.c_str(), loudness.seconds, loudness.peak, dbfs,
                  static_cast<unsigned long long>(loudness.atFullScale),
                  static_cast<unsigned long long>(loudness.samples), 100.0 * loudness.Share(), loudness.window,
                  loudness.worstFrom,
                  100.0 * loudness.worstShare, loudness.firstSound, loudness.longestSilence, loudness.silenceFrom);
    return line;
}

int MeasureWavFile(const std::string& path)
{
    WavData wav;
    std::string error;
    if (!ReadWav(path, &wav, &error)) {
        std::fprintf(stderr, "kartaudio: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::printf("%s\n", DescribeLoudness(path, MeasureLoudness(wav)).c_str());
    return 0;
}
