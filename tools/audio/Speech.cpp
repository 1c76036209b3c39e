/*
 * Turns short English lines into 16-bit mono samples by rule, with no recorded speech. A script is
 * parsed into named lines, each with its voice and level; a line's text becomes a list of Phones
 * by spelling, and Speak runs a glottal pulse and noise through resonators that glide from one
 * Phone to the next. The Phones must be complete before synthesis starts, with pace applied and
 * formants borrowed, since Speak only reads them. Parsing stops at the first error, and SpeakFile
 * ties reading, lookup, synthesis and writing together.
 */
#include "Speech.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "ScriptText.h"

namespace {

using script_text::Fail;
using script_text::kPi;
using script_text::Numbers;

// Counted after a racer's name has been filled in, so a template can fit for one racer and be too
// long for another.
constexpr size_t kMaxTextLength = 200;

// One speech sound. Formants are a man's (formant scale 1); a sound with
// none of its own (a hiss, a stop, a pause) takes its neighbour's, so the
// vowels glide through it.
struct Phone {
    // Vowels take a word's stress; sonorants (nasals, liquids, glides) have
    // formants of their own; the rest (hisses, stops, breath, pauses) not.
    enum Kind { kVowel, kSonorant, kOther } kind;
    // Length at pace 1; ReadText stretches stressed and final vowels and then divides by the
    // voice's pace.
    double seconds;
    // In Hz. An f1 of 0 marks a sound that has not yet been given formants, which is how the
    // second borrowing pass in ReadText finds it.
    double f1 = 0.0, f2 = 0.0, f3 = 0.0;
    double voice = 0.0;     // voicing, through the formants
    double breath = 0.0;    // noise, through the formants
    double hiss = 0.0;      // noise, through its own band
    double hissCentre = 0.0, hissBand = 0.0;
    double lift = 1.0;      // pitch factor: a word's stress, a line's end
    bool HasFormants() const { return kind == kVowel || kind == kSonorant; }
};

Phone Vowel(double f1, double f2, double f3, double seconds) { return {Phone::kVowel, seconds, f1, f2, f3, 1.0}; }
// A sonorant's voice level stays below a vowel's 1.0, so nasals and glides sound weaker than the
// vowels beside them.
Phone Sonorant(double f1, double f2, double f3, double voice)
{
    return {Phone::kSonorant, 0.06, f1, f2, f3, voice};
}
// The formants stay 0 here and are borrowed later; a hiss with `voice` above 0, as for z or v,
// sends its voiced part through those borrowed formants while the noise takes its own band.
Phone Hiss(double amount, double centre, double band, double voice, double seconds = 0.09)
{
    Phone p{Phone::kOther, seconds};
    p.voice = voice;
    p.hiss = amount;
    p.hissCentre = centre;
    p.hissBand = band;
    return p;
}
Phone Pause(double seconds) { return {Phone::kOther, seconds}; }
Phone Breath(double amount, double seconds)
{
    Phone p{Phone::kOther, seconds};
    p.breath = amount;
    return p;
}

// A stop: the closure (voiced faintly for b, d, g), the burst, and for
// p, t, k the breath before the vowel.
void Stop(std::vector<Phone>& out, double centre, double band, bool voiced)
{
    Phone closure{Phone::kOther, voiced ? 0.04 : 0.05};
    closure.voice = voiced ? 0.15 : 0.0;
    out.push_back(closure);
    out.push_back(Hiss(voiced ? 0.3 : 0.4, centre, band, 0.0, 0.015));
    if (!voiced)
        out.push_back(Breath(0.25, 0.03));
}

const Phone kAh = Vowel(730, 1090, 2440, 0.11);
const Phone kEh = Vowel(530, 1840, 2480, 0.10);
const Phone kIh = Vowel(390, 1990, 2550, 0.09);
const Phone kOh = Vowel(570, 840, 2410, 0.11);
const Phone kUh = Vowel(520, 1190, 2390, 0.09);
const Phone kEe = Vowel(270, 2290, 3010, 0.12);
const Phone kOo = Vowel(300, 870, 2240, 0.12);
const Phone kEr = Vowel(490, 1350, 1690, 0.12);

// Two of these in a row make a gliding vowel: "ai" is 0.066 s of kAh and 0.072 s of kEe, 0.138 s
// in all, a little longer than one full vowel.
Phone Half(Phone vowel)
{
    vowel.seconds *= 0.6;
    return vowel;
}

bool IsVowelLetter(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// The sounds of one word, letter by letter (two-letter spellings first).
void ReadWord(const std::string& word, std::vector<Phone>& out)
{
    const size_t n = word.size();
    for (size_t i = 0; i < n;) {
        const char c = word[i];
        // At the word's last letter `next` is '\0' and `two` holds one letter, so neither a
        // two-letter spelling nor the doubled-consonant test can match there.
        const char next = i + 1 < n ? word[i + 1] : '\0';
        const std::string two = word.substr(i, 2);
        size_t used = 2;
        if (two == "sh")
            out.push_back(Hiss(0.35, 2700, 1400, 0.0));
        else if (two == "ch") {
            Stop(out, 4200, 2500, false);
            // The unvoiced Stop ends in a breath, and that is what the hiss replaces; the closure
            // and the burst stay.
            out.back() = Hiss(0.35, 2700, 1400, 0.0, 0.07);
        } else if (two == "th")
            out.push_back(Hiss(0.1, 5000, 5000, 0.25, 0.07));
        else if (two == "ng")
            out.push_back(Sonorant(280, 2300, 2750, 0.35));
        else if (two == "ck" || two == "qu") {
            Stop(out, 2100, 1200, false);
            if (two == "qu")
                out.push_back(Sonorant(300, 610, 2200, 0.5));
        } else if (two == "ph")
            out.push_back(Hiss(0.12, 4500, 5000, 0.0));
        else if (two == "wh")
            out.push_back(Sonorant(300, 610, 2200, 0.5));
        else if (two == "ee" || two == "ea")
            out.push_back(kEe);
        else if (two == "oo")
            out.push_back(kOo);
        else if (two == "er" && (i + 2 == n || !IsVowelLetter(word[i + 2])))
            out.push_back(kEr);
        else if (two == "ai" || two == "ay") {
            out.push_back(Half(kAh));
            out.push_back(Half(kEe));
        } else if (two == "ou" || two == "ow") {
            out.push_back(Half(kAh));
            out.push_back(Half(kOo));
        } else if (two == "oi" || two == "oy") {
            out.push_back(Half(kOh));
            out.push_back(Half(kEe));
        } else if (c == next && !IsVowelLetter(c)) {
            // Only the first of the two is skipped, and the second is read with the letter after
            // it: in "success" the second c meets the e and hisses. The `continue` passes over `i
            // += used`, so the index moves here.
            ++i; // a doubled consonant sounds once
            continue;
        } else {
            used = 1;
            switch (c) {
            case 'a': out.push_back(kAh); break;
            // Words of up to three letters keep their last e, so "the" still has a vowel. The
            // length test also guarantees that word[i - 1] exists.
            case 'e':
                // A word's last e is silent after a consonant ("take").
                if (i + 1 == n && n > 3 && !IsVowelLetter(word[i - 1]))
                    break;
                out.push_back(kEh);
                break;
            case 'i': out.push_back(kIh); break;
            case 'o': out.push_back(kOh); break;
            case 'u': out.push_back(kUh); break;
            // At the start of a word y is a glide, as in "yes"; later it is a full vowel, as in
            // "very". The spellings "ay" and "oy" were taken above.
            case 'y': out.push_back(i == 0 ? Sonorant(260, 2070, 3020, 0.5) : kEe); break;
            case 'm': out.push_back(Sonorant(280, 900, 2200, 0.35)); break;
            case 'n': out.push_back(Sonorant(280, 1700, 2600, 0.35)); break;
            case 'l': out.push_back(Sonorant(360, 1300, 2700, 0.55)); break;
            case 'r': out.push_back(Sonorant(420, 1300, 1600, 0.55)); break;
            case 'w': out.push_back(Sonorant(300, 610, 2200, 0.5)); break;
            case 's': out.push_back(Hiss(0.32, 5200, 2000, 0.0)); break;
            case 'z': out.push_back(Hiss(0.2, 5200, 2000, 0.3)); break;
            case 'f': out.push_back(Hiss(0.12, 4500, 5000, 0.0)); break;
            case 'v': out.push_back(Hiss(0.08, 4500, 5000, 0.35)); break;
            case 'h': out.push_back(Breath(0.3, 0.05)); break;
            case 'j':
                Stop(out, 4200, 2500, true);
                // The voiced Stop adds no breath, so the last sound is its burst: here the hiss
                // replaces the burst, and only the closure is kept.
                out.back() = Hiss(0.25, 2700, 1400, 0.3, 0.06);
                break;
            case 'c':
                // Before e, i or y a c is the same hiss as s, so "race" ends like "pass";
                // elsewhere it is the stop of k.
                if (next == 'e' || next == 'i' || next == 'y')
                    out.push_back(Hiss(0.32, 5200, 2000, 0.0));
                else
                    Stop(out, 2100, 1200, false);
                break;
            case 'x':
                Stop(out, 2100, 1200, false);
                out.push_back(Hiss(0.32, 5200, 2000, 0.0));
                break;
            case 'p': Stop(out, 900, 1500, false); break;
            case 'b': Stop(out, 900, 1500, true); break;
            case 't': Stop(out, 4200, 2500, false); break;
            case 'd': Stop(out, 4200, 2500, true); break;
            case 'k':
            case 'q': Stop(out, 2100, 1200, false); break;
            case 'g': Stop(out, 2100, 1200, true); break;
            default: break; // an apostrophe
            }
        }
        i += used;
    }
}

// The sounds of a line: its words with a short gap between them and a
// pause at each comma, the first vowel of each word stressed, the last
// vowel lifted for "!" and "?".
std::vector<Phone> ReadText(const std::string& text, double pace)
{
    std::vector<Phone> phones;
    phones.push_back(Pause(0.02));
    std::string word;
    char ending = '.';
    const auto flush = [&] {
        if (word.empty())
            return;
        // The word's sounds begin at this index, so the search for a vowel to stress cannot reach
        // back into an earlier word.
        const size_t first = phones.size();
        ReadWord(word, phones);
        for (size_t i = first; i < phones.size(); ++i) {
            if (phones[i].kind == Phone::kVowel) {
                phones[i].seconds *= 1.25;
                phones[i].lift = 1.12;
                break;
            }
        }
        word.clear();
    };
    for (const char raw : text) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
        // An apostrophe stays inside the word, where ReadWord passes over it; breaking here would
        // give "don't" two stressed parts.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
            word += c;
            continue;
        }
        // Whatever is not a letter or apostrophe ends the word before its own pause is added. A
        // comma followed by a space gives 0.14 + 0.025 = 0.165 s, while end marks add no pause and
        // only the last one counts.
        flush();
        if (c == ' ' || c == '-')
            phones.push_back(Pause(0.025));
        else if (c == ',')
            phones.push_back(Pause(0.14));
        else if (c == '!' || c == '?' || c == '.')
            ending = c;
    }
    flush();
    for (auto it = phones.rbegin(); it != phones.rend(); ++it) {
        if (it->kind == Phone::kVowel) {
            // The lift is set, not multiplied, so it replaces the word's stress of 1.12, while the
            // lengths multiply: the single word "go!" has its vowel at 0.11 * 1.25 * 1.4 = 0.1925
            // s with a lift of 1.2.
            it->lift = ending == '?' ? 1.35 : ending == '!' ? 1.2 : 0.92;
            it->seconds *= ending == '.' ? 1.2 : 1.4;
            break;
        }
    }
    phones.push_back(Pause(0.08));
    // Pauses are scaled as well, so pace 2 halves the whole line. The two pauses at the ends keep
    // the total above zero even when the text holds no words, and Speak divides by that total.
    for (Phone& p : phones)
        p.seconds /= pace;
    // Sounds without formants of their own take the next sound's that has
    // some (the last ones the one before; a line of no vowel a neutral one).
    const auto take = [](Phone& to, const Phone& from) {
        to.f1 = from.f1;
        to.f2 = from.f2;
        to.f3 = from.f3;
    };
    // This points into `phones`, so nothing may be added to the vector from here on. Walking
    // backwards makes the nearest later sound with formants the lender: in "stop" the s and the t
    // take those of the o.
    const Phone* after = nullptr;
    for (auto it = phones.rbegin(); it != phones.rend(); ++it) {
        if (it->HasFormants())
            after = &*it;
        else if (after != nullptr)
            take(*it, *after);
    }
    // Only sounds after the last one with formants still have f1 at 0, such as the final p of
    // "stop", which takes the o's from before it.
    const Phone* before = &kUh;
    for (Phone& p : phones) {
        if (p.HasFormants())
            before = &p;
        else if (p.f1 == 0.0)
            take(p, *before);
    }
    return phones;
}

// A two-pole resonator: unity gain at 0 Hz (formants, in a row) or at its
// centre (a hiss's band).
struct Resonator {
    // The last two outputs and inputs. They must carry over from sample to sample and from sound
    // to sound, as a reset in mid-line would click.
    double y1 = 0.0, y2 = 0.0, x1 = 0.0, x2 = 0.0;

    double Formant(double x, double centre, double band, double rate)
    {
        // The pole radius: a wider band gives a smaller r and a faster decay, and any positive
        // band keeps r below 1, so the filter is stable. The input factor 1 - b - c cancels the
        // feedback at 0 Hz, which lets the formants run in a row without changing the overall
        // level there.
        const double r = std::exp(-kPi * band / rate);
        const double b = 2.0 * r * std::cos(2.0 * kPi * centre / rate);
        const double c = -r * r;
        const double y = (1.0 - b - c) * x + b * y1 + c * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
    double Band(double x, double centre, double band, double rate)
    {
        const double r = std::exp(-kPi * band / rate);
        // Subtracting the input of two samples ago puts zeros at 0 Hz and at half the rate, and
        // the factor (1 - r * r) / 2 brings the gain at the centre to about 1 whatever the width.
        const double y = 0.5 * (1.0 - r * r) * (x - x2) + 2.0 * r * std::cos(2.0 * kPi * centre / rate) * y1 -
                         r * r * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The glottis's flow over one period (phase 0 .. 1): it opens over 40 %,
// closes over 16 % and stays shut.
double GlottalFlow(double phase)
{
    constexpr double kOpen = 0.4;
    constexpr double kClose = 0.16;
    // Both pieces are 1 where they meet at phase 0.4, and the second reaches 0 at 0.56, so the
    // flow itself has no jumps. The closing ends at its steepest, and that sharp stop is what
    // excites the formants.
    if (phase < kOpen)
        return 0.5 * (1.0 - std::cos(kPi * phase / kOpen));
    if (phase < kOpen + kClose)
        return std::cos(0.5 * kPi * (phase - kOpen) / kClose);
    return 0.0;
}

// The clamp makes a glide finish and then hold: once t passes 1 the result stays at `to` for the
// rest of the sound.
double Mix(double from, double to, double t) { return from + (to - from) * std::clamp(t, 0.0, 1.0); }

} // namespace

// Needs a positive pace, pitch and rate, and a level of at most 1, as the parser ensures for a
// script's lines. The noise starts from a fixed value, so the same arguments give the same
// samples.
std::vector<int16_t> Speak(const SpeechVoice& voice, const std::string& text, uint32_t rate, double level)
{
    const std::vector<Phone> phones = ReadText(text, voice.pace);
    double total = 0.0;
    for (const Phone& p : phones)
        total += p.seconds;
    const auto count = static_cast<size_t>(total * rate);
    // Voice and hiss are kept apart until the end because the voice is scaled by its own loudest
    // sample first, while the hiss keeps the amounts given in the Phones.
    std::vector<double> voiced(count, 0.0);
    std::vector<double> hissed(count, 0.0);
    Resonator formant[4];
    Resonator band;
    uint32_t noise = 0x2545F491u;
    double phase = 0.0;
    double lastFlow = 0.0;
    size_t at = 0;
    double elapsed = 0.0;
    constexpr double kGlide = 0.025;  // seconds for formants and pitch to move
    constexpr double kFade = 0.008;   // seconds for levels to move
    // Centres are held below half the rate, past which the cosine in the resonators would fold
    // them back to a lower frequency. At 8000 Hz the room is 3600, so a top formant of 3500 * 1.1
    // = 3850 is cut to 3600.
    const double nyquistRoom = 0.45 * rate;
    for (size_t p = 0; p < phones.size(); ++p) {
        const Phone& now = phones[p];
        // The first sound has nothing to glide from, so it starts from itself.
        const Phone& was = p > 0 ? phones[p - 1] : now;
        // Ends come from the running time and not from lengths rounded one by one, so rounding
        // does not add up along the line; `at` carries on from sound to sound, which leaves
        // neither gaps nor overlaps.
        const auto end = std::min(count, static_cast<size_t>((elapsed + now.seconds) * rate));
        for (; at < end; ++at) {
            const double t = static_cast<double>(at) / rate;
            const double into = t - elapsed;
            const double glide = into / kGlide;
            // Levels move about three times as fast as formants, so that at pace 1 a stop's burst
            // of 0.015 s still reaches its full level.
            const double fade = into / kFade;
            // A falling line, lifted on stressed and final vowels, with a
            // slight waver.
            const double lift = Mix(was.lift, now.lift, glide);
            // Before the lift and the waver, a voice of 100 Hz starts the line at 110 Hz and ends
            // it at 90 Hz.
            const double pitch = voice.pitch * (1.1 - 0.2 * t / total) * lift *
                                 (1.0 + 0.012 * std::sin(2.0 * kPi * 5.5 * t));
            // The phase is summed step by step, as working it out from t times a changing pitch
            // would make it jump. One subtraction is enough to wrap it, because a step is far less
            // than 1 at the pitches and rates a script allows.
            phase += pitch / rate;
            if (phase >= 1.0)
                phase -= 1.0;
            const double flow = GlottalFlow(phase);
            // The flow's steepest slope is 0.5 * pi / 0.16, about 9.8 per period, and a sample
            // advances pitch / rate of a period. Dividing by both keeps the pulse near 1 in size
            // at its strongest, whatever the pitch and rate.
            const double pulse = (flow - lastFlow) / (9.8 * pitch / rate);
            lastFlow = flow;
            noise = noise * 1664525u + 1013904223u;
            // The low 8 bits of such a generator repeat quickly, so they are dropped; the other 24
            // map 0 .. 16777215 onto -1 .. 1.
            const double white = static_cast<double>(noise >> 8) / 8388607.5 - 1.0;
            double x = Mix(was.voice, now.voice, fade) * pulse + Mix(was.breath, now.breath, fade) * white;
            const double f[4] = {Mix(was.f1, now.f1, glide), Mix(was.f2, now.f2, glide), Mix(was.f3, now.f3, glide),
                                 3500.0};
            constexpr double kBands[4] = {80.0, 100.0, 140.0, 250.0};
            for (int k = 0; k < 4; ++k)
                x = formant[k].Formant(x, std::min(f[k] * voice.formants, nyquistRoom), kBands[k], rate);
            voiced[at] = x;
            const double hiss = Mix(was.hiss, now.hiss, fade);
            // A sound without a hiss still needs a band, since the hiss before it fades out during
            // its first 8 ms. A width of 0 would make r equal to 1, a resonance that never dies
            // away.
            const double centre = std::min(now.hissCentre != 0.0 ? now.hissCentre : 3000.0, nyquistRoom);
            const double width = now.hissBand != 0.0 ? now.hissBand : 2000.0;
            hissed[at] = hiss * band.Band(white, centre, width, rate);
        }
        elapsed += now.seconds;
    }
    // The voice at its own loudest is 1, the hiss beside it as the sounds
    // say; then the whole to the level asked, faded in and out.
    double loudest = 0.0;
    for (const double v : voiced)
        loudest = std::max(loudest, std::fabs(v));
    std::vector<double> mixed(count);
    double peak = 0.0;
    for (size_t i = 0; i < count; ++i) {
        // A line such as "shh" has no voice at all, hence the test before the division; the test
        // on `peak` below does the same for a silent line.
        mixed[i] = (loudest > 0.0 ? voiced[i] / loudest : 0.0) + hissed[i];
        peak = std::max(peak, std::fabs(mixed[i]));
    }
    std::vector<int16_t> pcm(count);
    // The largest sample lands on the level asked, 16383.5 for 0.5, and a level of at most 1 keeps
    // every sample within 16 bits.
    const double gain = peak > 0.0 ? level * 32767.0 / peak : 0.0;
    const double fadeIn = 0.005 * rate;
    const double fadeOut = 0.03 * rate;
    for (size_t i = 0; i < count; ++i) {
        // At 16000 Hz the fades take 80 and 480 samples. The first sample is exactly 0, and `count
        // - i` is never below 1, so the unsigned subtraction cannot wrap.
        const double edge = std::min({1.0, static_cast<double>(i) / fadeIn, static_cast<double>(count - i) / fadeOut});
        pcm[i] = static_cast<int16_t>(std::lround(mixed[i] * gain * edge));
    }
    return pcm;
}

namespace {

bool IsNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// Digits are left out because ReadWord has no sounds for them: numbers must be spelled out.
bool IsTextCharacter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == ' ' || c == '\'' || c == '-' || c == ',' ||
           c == '.' || c == '!' || c == '?';
}

constexpr char kVoiceReason[] =
    "voice takes a pitch (50 .. 400 Hz), a formant scale (0.7 .. 1.5) and a pace (0.5 .. 2)";

// The order is pitch, formant scale, pace, the same in which the parser fills a SpeechVoice. The
// limits also stand in kVoiceReason, so the two change together.
bool ValidVoice(const double* v)
{
    return v[0] >= 50.0 && v[0] <= 400.0 && v[1] >= 0.7 && v[1] <= 1.5 && v[2] >= 0.5 && v[2] <= 2.0;
}

// Adds `spoken` to the script once its name and text are known to be sound.
bool AddLine(const SpeechLine& spoken, int number, std::set<std::string>* names, SpeechScript* script,
             std::string* error)
{
    if (spoken.name.empty() || !std::all_of(spoken.name.begin(), spoken.name.end(), IsNameCharacter))
        return Fail(error, number, "a line's name is made of a-z, 0-9 and _");
    if (!names->insert(spoken.name).second)
        return Fail(error, number, "a second line named " + spoken.name);
    // At least one letter is asked for, as "?!" alone would pass the character test and leave
    // nothing to say.
    if (spoken.text.empty() || spoken.text.size() > kMaxTextLength ||
        !std::all_of(spoken.text.begin(), spoken.text.end(), IsTextCharacter) ||
        !std::any_of(spoken.text.begin(), spoken.text.end(),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }))
        return Fail(error, number, "a line's text is 1 to 200 letters, spaces, apostrophes, hyphens and , . ! ?");
    script->lines.push_back(spoken);
    return true;
}

// `text` with every `from` in it replaced by `to`.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again and the loop ends. `from` must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct Racer {
    std::string id;
    std::string said;
    SpeechVoice voice;
    double level;
};

struct Template {
    SpeechLine line;
    // Where the template stands in the script, so that an error found only after filling it in
    // still names that line.
    int number;
};

// This in a line's name is what makes it a template. In an ordinary line, braces are refused by
// the character tests.
constexpr char kRacerId[] = "{id}";
constexpr char kRacerName[] = "{Name}";

} // namespace

// Instructions act in order: voice and level hold for the lines and racers below them, while the
// rate is one for the whole script and the last one given wins. The result is built in a local
// script, so `*out` is untouched on failure.
bool ParseSpeechScript(const std::string& text, SpeechScript* out, std::string* error)
{
    SpeechScript script;
    SpeechVoice voice;
    double level = 0.5;
    std::set<std::string> names;
    std::vector<Racer> racers;
    std::vector<Template> templates;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        // A colon is looked for before any instruction word, so "rate: go" is a line named "rate".
        // Comments are cut off first and may hold colons.
        if (const size_t colon = line.find(':'); colon != std::string::npos) {
            SpeechLine spoken{"", "", voice, level, ""};
            const size_t start = line.find_first_not_of(" \t");
            spoken.name = line.substr(start, colon - start);
            const size_t from = line.find_first_not_of(" \t", colon + 1);
            // The \r of a CRLF line end is trimmed only here, so for a line with no text `to` can
            // fall before `from`, which the test below turns into an empty text.
            const size_t to = line.find_last_not_of(" \t\r");
            spoken.text = from != std::string::npos && to >= from ? line.substr(from, to - from + 1) : "";
            // Templates wait until the whole script is read, so racers may be listed below them;
            // their names and texts are checked once filled in.
            if (spoken.name.find(kRacerId) != std::string::npos)
                templates.push_back({spoken, number});
            else if (!AddLine(spoken, number, &names, &script, error))
                return false;
            continue;
        }
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        double v[3] = {};
        if (word == "rate") {
            if (!Numbers(in, v, 1) || v[0] < 8000.0 || v[0] > 48000.0 || v[0] != std::floor(v[0]))
                return Fail(error, number, "rate is a whole number from 8000 to 48000");
            script.rate = static_cast<uint32_t>(v[0]);
        } else if (word == "level") {
            if (!Numbers(in, v, 1) || v[0] <= 0.0 || v[0] > 1.0)
                return Fail(error, number, "level lies in 0 .. 1");
            level = v[0];
        } else if (word == "voice") {
            if (!Numbers(in, v, 3) || !ValidVoice(v))
                return Fail(error, number, kVoiceReason);
            voice = {v[0], v[1], v[2]};
        } else if (word == "racer") {
            // Starts with the voice and level in force here; three numbers at the line's end
            // replace the voice but not the level.
            Racer racer{"", "", voice, level};
            if (!(in >> racer.id >> racer.said) ||
                !std::all_of(racer.id.begin(), racer.id.end(), IsNameCharacter) ||
                !std::all_of(racer.said.begin(), racer.said.end(), IsTextCharacter))
                return Fail(error, number, "racer takes a name (a-z, 0-9 and _), the name said and a voice or none");
            in >> std::ws;
            // The spaces are skipped first, so reaching the end here means that no voice was given
            // and not that blanks remain.
            if (!in.eof()) {
                if (!Numbers(in, v, 3) || !ValidVoice(v))
                    return Fail(error, number, kVoiceReason);
                racer.voice = {v[0], v[1], v[2]};
            }
            racers.push_back(racer);
        } else {
            return Fail(error, number, "unknown instruction \"" + word + "\"");
        }
    }
    if (!templates.empty() && racers.empty())
        return Fail(error, templates.front().number, "a line for each racer, and no racer");
    // Each racer says every racer's line in its own voice, in the order given.
    for (const Racer& racer : racers) {
        for (const Template& t : templates) {
            const SpeechLine spoken{Replace(t.line.name, kRacerId, racer.id),
                                    Replace(t.line.text, kRacerName, racer.said), racer.voice, racer.level, racer.id};
            // The same checks as for ordinary lines apply, so two racers with one id, or a
            // filled-in name already in use, are caught as duplicates.
            if (!AddLine(spoken, t.number, &names, &script, error))
                return false;
        }
    }
    if (script.lines.empty())
        return Fail(error, 0, "no lines");
    *out = script;
    return true;
}

bool SpeakLine(const SpeechScript& script, const std::string& name, std::vector<int16_t>* pcm)
{
    // Names are unique in a parsed script, so the first match is the only one; without a match
    // `*pcm` is left as it was.
    for (const SpeechLine& line : script.lines) {
        if (line.name == name) {
            *pcm = Speak(line.voice, line.text, script.rate, line.level);
            return true;
        }
    }
    return false;
}

bool ReadSpeechScript(const std::string& path, SpeechScript* script)
{
    std::string text;
    // ReadFile has already printed its reason, so only parse errors are printed below, with the
    // path in front.
    if (!script_text::ReadFile(path, &text))
        return false;
    std::string error;
    if (!ParseSpeechScript(text, script, &error)) {
        std::fprintf(stderr, "kartaudio: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

int SpeakFile(const std::string& scriptPath, const std::string& name, const std::string& out)
{
    SpeechScript script;
    if (!ReadSpeechScript(scriptPath, &script))
        return 1;
    std::vector<int16_t> pcm;
    if (!SpeakLine(script, name, &pcm)) {
        std::fprintf(stderr, "kartaudio: %s: no line named %s\n", scriptPath.c_str(), name.c_str());
        return 1;
    }
    return script_text::WriteMonoWav(out, script.rate, std::move(pcm));
}
