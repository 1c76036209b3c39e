// The audio tool:
//   kartaudio synth RECIPE OUT.wav
//       renders a text recipe (Synth.h) as 16-bit mono PCM.
//   kartaudio speak SCRIPT NAME OUT.wav
//       speaks the line NAME of a speech script (Speech.h) as 16-bit mono
//       PCM.
//   kartaudio bank SCRIPT OUT.bnk INDEX [--racer ID]
//       speaks every line of a speech script (or only those said of racer
//       ID) into one audio bank of DSP-ADPCM samples, and writes its index
//       (the bank's size and each line's offset).
//   kartaudio describe IN.xml OUT.xml INDEX... [--racer ID]
//       copies an audio description (written for racer ID: "{id}" and
//       "{ID}" in it its name), its "@NAME" values replaced by the numbers
//       the indexes give.
//   kartaudio encode IN.wav OUT.dsp|OUT.was [--loop]
//       16-bit PCM to DSP-ADPCM (stereo is mixed down), or to a stream file
//       of the WAV's one or two channels.
//   kartaudio play IN.dsp|IN.was OUT.wav SECONDS [--loop]
//       plays DSP-ADPCM data through the game's audio manager and a channel,
//       centred, or a stream through the game's streamer (which also loops
//       when the stream says so), on the virtual clock, and writes what the
//       mixer puts out.
//   kartaudio measure IN.wav
//       how loud a mix is: its peak, the share of its samples at full
//       scale over the whole and in its worst two seconds, and its longest
//       silence once it has first sounded.
// Synth, speak, bank, encode and play give the same bytes on every run.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AudioTool.h"
#include "Speech.h"
#include "SpeechBank.h"
#include "Synth.h"
#include "WavMeasure.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: kartaudio synth RECIPE OUT.wav\n"
                         "       kartaudio speak SCRIPT NAME OUT.wav\n"
                         "       kartaudio bank SCRIPT OUT.bnk INDEX [--racer ID]\n"
                         "       kartaudio describe IN.xml OUT.xml INDEX... [--racer ID]\n"
                         "       kartaudio encode IN.wav OUT.dsp|OUT.was [--loop]\n"
                         "       kartaudio play IN.dsp|IN.was OUT.wav SECONDS [--loop]\n"
                         "       kartaudio measure IN.wav\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool loop = false;
    std::string racer;
    for (auto it = args.begin(); it != args.end();) {
        if (*it == "--loop") {
            loop = true;
            it = args.erase(it);
        } else if (*it == "--racer" && it + 1 != args.end() && racer.empty() && !it[1].empty()) {
            racer = it[1];
            it = args.erase(it, it + 2);
        } else {
            ++it;
        }
    }
    if (!racer.empty() && (args.empty() || (args[0] != "bank" && args[0] != "describe")))
        return Usage();
    if (args.size() == 3 && args[0] == "synth" && !loop)
        return SynthesizeFile(args[1], args[2]);
    if (args.size() == 4 && args[0] == "speak" && !loop)
        return SpeakFile(args[1], args[2], args[3]);
    if (args.size() == 4 && args[0] == "bank" && !loop)
        return MakeBankFile(args[1], args[2], args[3], racer);
    if (args.size() >= 3 && args[0] == "describe" && !loop)
        return ResolveDescriptionFile(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()),
                                      racer);
    if (args.size() == 2 && args[0] == "measure" && !loop)
        return MeasureWavFile(args[1]);
    if (args.size() == 3 && args[0] == "encode")
        return EncodeWavFile(args[1], args[2], loop);
    if (args.size() == 4 && args[0] == "play") {
        char* end = nullptr;
        const double seconds = std::strtod(args[3].c_str(), &end);
        if (end == args[3].c_str() || *end != '\0' || seconds <= 0.0 || seconds > 3600.0)
            return Usage();
        const std::string& in = args[1];
        const bool stream = in.size() >= 4 && in.compare(in.size() - 4, 4, ".was") == 0;
        return (stream ? PlayStreamFile : PlayDSPFile)(in, args[2], seconds, loop);
    }
    return Usage();
}
