#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Spoken lines for the sample disc: a small formant synthesiser. Text is
// read letter by letter into speech sounds (vowels, nasals and liquids,
// hisses, stops), whose formants a glottal pulse and noise are filtered
// through, under a falling pitch with a lift on each word and a rise or
// fall where the line ends in "?" or "!". It sounds like a voice saying
// something, in a voice of its own, rather than like words a listener
// could write down.
//
// A script holds spoken lines, one sound each ('#' starts a comment):
//
//   rate 16000            samples a second (8000 .. 48000; 16000 if absent)
//   level 0.5             the loudest sample, of full scale (0.5 if absent)
//   voice 118 1.0 1.1     pitch in Hz (50 .. 400), formant scale (0.7 ..
//                         1.5; 1 a man's, about 1.17 a woman's) and pace
//                         (0.5 .. 2; above 1 faster)
//   com_lead_blaze: Blaze takes the lead!
//
// A line is its sound's name ([a-z0-9_], unique in the script), a colon and
// its text: letters, spaces, apostrophes, hyphens and , . ! ? It is spoken
// at the level and in the voice set last before it (so one script may hold
// several speakers); the rate holds for the whole script.
//
// Lines every racer says, or that are said of every racer, are written once
// and spoken for each racer of the script's table:
//
//   racer drovik Drovik 150 1.05 1.0   a racer: its name ([a-z0-9_]), the
//                         name said of it, and its voice (as "voice" takes
//                         it; the voice set last if none)
//   com_lead_{id}: {Name} takes the lead!
//
// A line whose name holds "{id}" is spoken once for each racer, in the
// racer's voice and at the level set before the racer, after the script's
// other lines: "{id}" becomes the racer's name, "{Name}" in its text the
// name said.
struct SpeechVoice {
    double pitch = 120.0;
    double formants = 1.0;
    double pace = 1.0;
};

struct SpeechLine {
    std::string name;
    std::string text;
    SpeechVoice voice;
    double level = 0.5;
    std::string racer; // the racer a line is said for, empty for the others
};

struct SpeechScript {
    uint32_t rate = 16000;
    std::vector<SpeechLine> lines;
};

// False, with the line and the reason, for anything it does not know.
bool ParseSpeechScript(const std::string& text, SpeechScript* out, std::string* error);

// `text` spoken in `voice`, 16-bit mono at `rate`, its loudest sample at
// `level` of full scale. The same samples on every run.
std::vector<int16_t> Speak(const SpeechVoice& voice, const std::string& text, uint32_t rate, double level);

// The line `name` of the script, spoken as the script says.
bool SpeakLine(const SpeechScript& script, const std::string& name, std::vector<int16_t>* pcm);

// Reads and parses the script file at `path`; false, with the reason on
// standard error, when it cannot.
bool ReadSpeechScript(const std::string& path, SpeechScript* script);

// kartaudio speak SCRIPT NAME OUT.wav: the exit status (0 done, 1 failed).
int SpeakFile(const std::string& script, const std::string& name, const std::string& out);
