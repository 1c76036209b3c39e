/*
 * Turns a text recipe into 16-bit mono samples. ParseRecipe reads settings and a list of sound
 * sources, one instruction a line, and checks them; Synthesize then adds the sources up sample by
 * sample under one shared attack and release. For a looping sound the source frequencies are first
 * nudged by TuneToLoop, whose cycle count mirrors the phase steps Synthesize takes, so the two
 * must change together. SynthesizeFile runs the steps from recipe file to WAV.
 */
#include "Synth.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "ScriptText.h"

namespace {

using script_text::Fail;
using script_text::kPi;
using script_text::Numbers;

constexpr double kMaxSeconds = 60.0;

} // namespace

bool ParseRecipe(const std::string& text, SynthRecipe* out, std::string* error)
{
    // Filled on the side and copied to the caller only at the end, so a failed parse leaves the
    // caller's recipe as it was. A repeated setting replaces the earlier one, while sources add
    // up.
    SynthRecipe recipe;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        double v[3] = {};
        if (word == "loop" || word == "stream") {
            std::string rest;
            if (in >> rest)
                return Fail(error, number, word + " takes nothing");
            (word == "loop" ? recipe.loop : recipe.stream) = true;
        } else if (word == "rate") {
            if (!Numbers(in, v, 1) || v[0] < 8000.0 || v[0] > 48000.0 || v[0] != std::floor(v[0]))
                return Fail(error, number, "rate is a whole number from 8000 to 48000");
            recipe.rate = static_cast<uint32_t>(v[0]);
        } else if (word == "seconds" || word == "attack" || word == "release") {
            if (!Numbers(in, v, 1) || v[0] < 0.0 || v[0] > kMaxSeconds)
                return Fail(error, number, word + " is a time from 0 to 60 seconds");
            (word == "seconds" ? recipe.seconds : word == "attack" ? recipe.attack : recipe.release) = v[0];
        } else if (word == "tone" || word == "square" || word == "noise" || word == "sweep") {
            // How many numbers follow the word: a sweep has start, end and amplitude, a noise has
            // amplitude alone, the others frequency and amplitude. It may not exceed the three
            // places of v.
            const int count = word == "sweep" ? 3 : word == "noise" ? 1 : 2;
            if (!Numbers(in, v, count))
                return Fail(error, number, word + " takes " + std::to_string(count) + " numbers");
            SynthSource source{};
            source.kind = word == "tone"     ? SynthSource::kTone
                          : word == "square" ? SynthSource::kSquare
                          : word == "sweep"  ? SynthSource::kSweep
                                             : SynthSource::kNoise;
            // The amplitude is the last number whatever the kind. "sweep 200 800 0.5" gives from
            // 200, to 800, amplitude 0.5; "tone 440 0.5" gives from and to both 440, so Synthesize
            // can treat it as a sweep that does not move.
            source.amplitude = v[count - 1];
            source.from = count > 1 ? v[0] : 0.0;
            source.to = count > 2 ? v[1] : source.from;
            if (source.amplitude < 0.0 || source.amplitude > 1.0 || source.from < 0.0 || source.to < 0.0 ||
                source.from > recipe.rate / 2.0 || source.to > recipe.rate / 2.0)
                return Fail(error, number, "amplitudes lie in 0 .. 1 and frequencies in 0 .. half the rate");
            recipe.sources.push_back(source);
        } else {
            return Fail(error, number, "unknown instruction \"" + word + "\"");
        }
    }
    // Can be judged only after the last line, since instructions come in any order; line number 0
    // stands for the recipe as a whole. "seconds 0" passes its own check and is refused here.
    if (recipe.seconds <= 0.0)
        return Fail(error, 0, "no length (seconds)");
    if (recipe.sources.empty())
        return Fail(error, 0, "no sound (tone, square, sweep or noise)");
    *out = recipe;
    return true;
}

namespace {

// A looping sound's waves end where they began: each source is moved by the
// least shift that makes it run a whole number of cycles over the sound
// (a sweep keeps its span), so the loop joins without a seam.
std::vector<SynthSource> TuneToLoop(std::vector<SynthSource> sources, size_t count, uint32_t rate)
{
    // Without samples the shift below would divide by zero.
    if (count == 0)
        return sources;
    const double samples = static_cast<double>(count);
    for (SynthSource& source : sources) {
        if (source.kind == SynthSource::kNoise)
            continue;
        // The cycles the sample-by-sample phase adds up to over the sound.
        const double cycles = (source.from * samples + (source.to - source.from) * (samples - 1.0) / 2.0) / rate;
        // Moving both ends by this much changes the sum by shift * samples / rate cycles, just the
        // part missing to a whole number. A tone of 440.3 Hz over 16,000 samples at 16,000 a
        // second makes 440.3 cycles, so it moves by -0.3 to 440 Hz.
        const double shift = (std::round(cycles) - cycles) * rate / samples;
        source.from = std::fmax(0.0, source.from + shift);
        source.to = std::fmax(0.0, source.to + shift);
    }
    return sources;
}

} // namespace

std::vector<int16_t> Synthesize(const SynthRecipe& recipe)
{
    // Rounds down, so a length shorter than one sample gives an empty sound.
    const auto count = static_cast<size_t>(recipe.seconds * recipe.rate);
    std::vector<int16_t> pcm(count);
    // A fixed start makes each run give the same noise. Noise sources share this state and draw
    // from it in turn, so two of them do not get the same numbers.
    uint32_t noise = 0x12345678u;
    const std::vector<SynthSource> sources =
        recipe.loop ? TuneToLoop(recipe.sources, count, recipe.rate) : recipe.sources;
    std::vector<double> phase(sources.size(), 0.0);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / recipe.rate;
        double sum = 0.0;
        for (size_t s = 0; s < sources.size(); ++s) {
            const SynthSource& source = sources[s];
            const double frequency =
                source.from + (source.to - source.from) * static_cast<double>(i) / static_cast<double>(count);
            // The wave is taken before the phase moves on, so each source starts at phase 0.
            const double wave = std::sin(2.0 * kPi * phase[s]);
            // Phase is counted in cycles and added up step by step, which keeps a sweep smooth as
            // its frequency changes. Dropping whole cycles leaves the sine unchanged and keeps the
            // number small and exact.
            phase[s] = std::fmod(phase[s] + frequency / recipe.rate, 1.0);
            switch (source.kind) {
            case SynthSource::kTone:
            case SynthSource::kSweep:
                sum += source.amplitude * wave;
                break;
            case SynthSource::kSquare:
                sum += source.amplitude * (wave >= 0.0 ? 1.0 : -1.0);
                break;
            case SynthSource::kNoise:
                noise = noise * 1664525u + 1013904223u;
                // The upper 24 bits run from 0 to 16777215; dividing by half of that and taking
                // away 1 spreads them over -1 to 1.
                sum += source.amplitude * (static_cast<double>(noise >> 8) / 8388607.5 - 1.0);
                break;
            }
        }
        double gain = 1.0;
        if (recipe.attack > 0.0 && t < recipe.attack)
            gain = t / recipe.attack;
        // Where attack and release overlap the smaller gain wins. With 1 second, attack 0.8 and
        // release 0.5, at 0.75 the attack gives 0.94 and the release 0.5, so 0.5 is used.
        if (const double left = recipe.seconds - t; recipe.release > 0.0 && left < recipe.release)
            gain = std::fmin(gain, left / recipe.release);
        // Sources can add up beyond full scale, two of amplitude 0.8 to as much as 1.6; limiting
        // the sum first clips it at 32767 instead of overflowing the 16-bit sample.
        const double sample = std::fmax(-1.0, std::fmin(1.0, sum * gain)) * 32767.0;
        pcm[i] = static_cast<int16_t>(std::lround(sample));
    }
    return pcm;
}

int SynthesizeFile(const std::string& recipePath, const std::string& out)
{
    std::string text;
    if (!script_text::ReadFile(recipePath, &text))
        return 1;
    SynthRecipe recipe;
    std::string error;
    if (!ParseRecipe(text, &recipe, &error)) {
        std::fprintf(stderr, "kartaudio: %s: %s\n", recipePath.c_str(), error.c_str());
        return 1;
    }
    return script_text::WriteMonoWav(out, recipe.rate, Synthesize(recipe));
}
