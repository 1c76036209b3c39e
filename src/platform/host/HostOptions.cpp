/*
 * Turns the "--" arguments of the command line into one Options value, applies it to the platform
 * and leaves the game its own arguments. Take looks each option up in kOptionRows, whose row
 * parses the value into a local Options; the rules between options and the directories are checked
 * next, then the clock, console settings, television format and frame limit are set. Only then is
 * the result stored in s_options, which Get hands out, and argv compacted. A parser that refuses
 * its value writes the message through Errors and ends Take with false.
 */
#include "platform/host/HostOptions.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dvd/DVD.h"
#include "platform/host/HostStop.h"
#include "platform/nand/NAND.h"
#include "platform/vi/VI.h"

namespace host_options {
namespace {

// Holds the defaults until Take succeeds; a refused command line does not change it.
Options s_options;

// A word of the command line and the value it stands for; Pick searches arrays of these and builds
// its error text from the same names, so a new entry needs no other change there.
template <typename T>
struct Choice {
    const char* name;
    T value;
};

constexpr Choice<host_clock::Mode> kClocks[] = {{"virtual", host_clock::Mode::Virtual},
                                                {"realtime", host_clock::Mode::RealTime}};

// EuRGB60 is a PAL console allowed to show 60 Hz modes.
struct Television {
    VITvFormat format;
    uint8_t euRgb60;
};
constexpr Choice<Television> kTelevisions[] = {
    {"ntsc", {VI_TV_NTSC, 0}}, {"pal", {VI_TV_PAL, 0}}, {"eurgb60", {VI_TV_PAL, 1}}};

constexpr Choice<Video> kVideos[] = {{"none", Video::None}, {"gl", Video::Gl}};

constexpr Choice<SCAspectRatio> kAspects[] = {{"4:3", kSCAspect4x3}, {"16:9", kSCAspect16x9}};

constexpr Choice<SCLanguage> kLanguages[] = {
    {"japanese", kSCLanguageJapanese}, {"english", kSCLanguageEnglish}, {"german", kSCLanguageGerman},
    {"french", kSCLanguageFrench},     {"spanish", kSCLanguageSpanish}, {"italian", kSCLanguageItalian},
    {"dutch", kSCLanguageDutch},
};

// Writes the message of a failure into the caller's buffer, cut to its size and always terminated
// when there is room for anything.
class Errors {
public:
    Errors(char* out, size_t size) : m_out(out), m_size(size) {}

    // Returns false in every case, so that a parser can fail with "return errors.Fail(...)". The
    // attribute counts the hidden object as argument 1, which makes the format argument 2.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_size > 0) {
            va_list args;
            va_start(args, format);
            std::vsnprintf(m_out, m_size, format, args);
            va_end(args);
        }
        return false;
    }

private:
    char* m_out;
    size_t m_size;
};

// Compares whole words, case included, and leaves *out alone when none matches.
template <typename T, size_t N>
bool Pick(const Choice<T> (&choices)[N], const char* option, const char* text, T* out, Errors& errors)
{
    for (const Choice<T>& c : choices) {
        if (std::strcmp(c.name, text) == 0) {
            *out = c.value;
            return true;
        }
    }
    char names[160] = "";
    for (size_t i = 0; i < N; ++i) {
        // Joins the names as prose: the television choices give "ntsc, pal or eurgb60". strncat's
        // limit excludes the terminator it adds, hence the 1 taken off the room left.
        std::strncat(names, i == 0 ? "" : (i + 1 == N ? " or " : ", "), sizeof(names) - std::strlen(names) - 1);
        std::strncat(names, choices[i].name, sizeof(names) - std::strlen(names) - 1);
    }
    return errors.Fail("%s: expected %s, got \"%s\"", option, names, text);
}

bool Frames(const char* text, uint32_t* out, Errors& errors)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // The first character must be a digit because strtoull also accepts leading blanks and a sign,
    // and would turn "-1" into a huge value. errno, cleared above, tells of a number too large
    // even for 64 bits.
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value == 0 || value > UINT32_MAX)
        return errors.Fail("--frames: expected a whole number from 1 to 4294967295, got \"%s\"", text);
    *out = static_cast<uint32_t>(value);
    return true;
}

// How long the game waits for an input pipe's writer, in whole seconds.
bool InputTimeout(const char* option, const char* text, Options* options, Errors& errors)
{
    constexpr unsigned long kMostSeconds = 3600;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    // The same checks as in Frames, so 0, "5s" and 3601 are refused while 3600 passes.
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value == 0 || value > kMostSeconds)
        return errors.Fail("%s: expected a whole number of seconds from 1 to %lu, got \"%s\"", option, kMostSeconds,
                           text);
    options->inputTimeoutSeconds = static_cast<uint32_t>(value);
    return true;
}

// A TCP port; 0 too (the host picks a free one) when `anyAllowed`.
bool Port(const char* option, const char* text, uint16_t* out, Errors& errors, bool anyAllowed = false)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    // Used by both the check and the message, so the range the user reads is the one applied.
    const unsigned long lowest = anyAllowed ? 0 : 1;
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value < lowest || value > 65535)
        return errors.Fail("%s: expected a port from %lu to 65535, got \"%s\"", option, lowest, text);
    *out = static_cast<uint16_t>(value);
    return true;
}

// A dotted IPv4 address, into host order.
bool Address(const char* option, const char* text, uint32_t* out, Errors& errors)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text, &parsed) != 1)
        return errors.Fail("%s: expected an IPv4 address such as 127.0.0.1, got \"%s\"", option, text);
    *out = ntohl(parsed.s_addr);
    return true;
}

bool ReadableFile(const char* option, const char* path, Errors& errors)
{
    // The file may be a pipe, and without O_NONBLOCK opening one that has no writer yet would hang
    // here. Only the opening is tested; nothing is read.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errors.Fail("%s %s: cannot read this file", option, path);
    close(fd);
    return true;
}

// virtual, realtime, or realtime:N with N from 1 to 16.
bool Clock(const char* option, const char* value, Options* options, Errors& errors)
{
    const char* colon = std::strchr(value, ':');
    if (!colon)
        return Pick(kClocks, option, value, &options->clock, errors);
    char* end = nullptr;
    errno = 0;
    const unsigned long rate = std::strtoul(colon + 1, &end, 10);
    // Comparing nine characters ties the rate to realtime, so "virtual:2" is refused although its
    // number is good. "realtime:4:2" fails too, as the number ends at the second colon and not at
    // the end of the text.
    if (std::strncmp(value, "realtime:", 9) != 0 || colon[1] < '0' || colon[1] > '9' || *end != '\0' ||
        errno != 0 || rate < 1 || rate > host_clock::kMaxRealTimeRate)
        return errors.Fail("%s: expected virtual, realtime or realtime:N with N from 1 to %u, got \"%s\"", option,
                           host_clock::kMaxRealTimeRate, value);
    options->clock = host_clock::Mode::RealTime;
    options->clockRate = static_cast<uint32_t>(rate);
    return true;
}

// One word sets two options: eurgb60 gives the PAL format with the 60 Hz flag at 1, pal the same
// format with 0.
bool SetTelevision(const char* option, const char* value, Options* options, Errors& errors)
{
    Television tv{};
    if (!Pick(kTelevisions, option, value, &tv, errors))
        return false;
    options->tv = tv.format;
    options->euRgb60 = tv.euRgb60;
    return true;
}

// The digits from `begin` to `end`, at most UINT32_MAX; false for anything else.
bool FrameOutNumber(const char* begin, const char* end, uint32_t* value)
{
    uint64_t number = 0;
    for (const char* c = begin; c != end; ++c) {
        // The limit is tested before multiplying: 429496729 may still take a digit and reach at
        // most 4294967299, which 64 bits hold and the check after the loop refuses. However long
        // the text, the number cannot wrap.
        if (*c < '0' || *c > '9' || number > UINT32_MAX / 10)
            return false;
        number = number * 10 + static_cast<uint64_t>(*c - '0');
    }
    if (begin == end || number > UINT32_MAX)
        return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

// DIR, DIR:EVERY or DIR:EVERY:FIRST, EVERY a whole number from 1 and FIRST
// one from 0 (the numbers are the last colons' fields).
bool FrameOut(const char* option, const char* text, Options* options, Errors& errors)
{
    size_t length = std::strlen(text);
    uint32_t fields[2] = {}; // from the end
    int count = 0;
    for (; count < 2; ++count) {
        const char* colon = nullptr;
        // Finds the last colon before `length`, which shrinks with each field taken.
        for (size_t i = length; i-- > 0 && colon == nullptr;)
            colon = text[i] == ':' ? text + i : nullptr;
        if (colon == nullptr)
            break;
        if (!FrameOutNumber(colon + 1, text + length, &fields[count])) {
            // A last field that is no number is an error rather than part of the name, so "a:b" is
            // refused and has to be written "a:b:1". For the field before it, the same failure
            // just ends the search.
            if (count == 0)
                return errors.Fail("%s: expected DIR, DIR:EVERY or DIR:EVERY:FIRST with EVERY a whole number from 1, "
                                   "got \"%s\"",
                                   option, text);
            break;
        }
        length = static_cast<size_t>(colon - text);
    }
    // The field found last is EVERY whether one or two were given; without numbers every frame is
    // written.
    const uint32_t every = count == 0 ? 1 : fields[count - 1];
    if (every == 0)
        return errors.Fail("%s: expected DIR, DIR:EVERY or DIR:EVERY:FIRST with EVERY a whole number from 1, got \"%s\"",
                           option, text);
    // `length` now covers the directory alone. It may be empty, as in ":5", and must leave one
    // byte for the terminator.
    if (length == 0 || length >= sizeof options->frameOut)
        return errors.Fail("%s: expected a directory, got \"%s\"", option, text);
    std::memcpy(options->frameOut, text, length);
    options->frameOut[length] = '\0';
    options->frameOutEvery = every;
    options->frameOutFirst = count == 2 ? fields[0] : 0;
    return true;
}

// The pictures' directory: made when it does not exist, and writable.
bool PictureDirectory(const char* path, Errors& errors)
{
    // An existing path passes here whatever it is; the stat below tells a directory from a file.
    // Only the last part of the path is made, so its parent must exist.
    if (mkdir(path, 0755) != 0 && errno != EEXIST)
        return errors.Fail("--frame-out %s: the directory cannot be made", path);
    struct stat info{};
    if (stat(path, &info) != 0 || !S_ISDIR(info.st_mode) || access(path, W_OK) != 0)
        return errors.Fail("--frame-out %s: not a writable directory", path);
    return true;
}

// WxH, each a whole number from 1 to 16384.
bool ParseSize(const char* text, uint32_t* width, uint32_t* height)
{
    char* end = nullptr;
    if (text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    const unsigned long w = std::strtoul(text, &end, 10);
    // The digit after the x is checked before the second strtoul, which would otherwise accept a
    // sign or blanks, as in "640x-1".
    if (*end != 'x' || end[1] < '0' || end[1] > '9' || errno != 0)
        return false;
    const unsigned long h = std::strtoul(end + 1, &end, 10);
    // errno was cleared once for both numbers, so it still stands for the second. The sizes are
    // written only after every check, and a refused text leaves them as they were.
    if (*end != '\0' || errno != 0 || w == 0 || h == 0 || w > 16384 || h > 16384)
        return false;
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return true;
}

// The argument after --window is its size when it starts with a digit (a
// game option there starts with a dash).
bool LooksLikeSize(const char* text) { return text[0] >= '0' && text[0] <= '9'; }

// `text` is null when --window stands alone; the size in the options then stays as it is.
bool WindowSize(const char* option, const char* text, Options* options, Errors& errors)
{
    options->window = true;
    if (text != nullptr && !ParseSize(text, &options->windowWidth, &options->windowHeight))
        return errors.Fail("%s: expected WxH, each a whole number from 1 to 16384, got \"%s\"", option, text);
    return true;
}

// ADDR:PORT with a numeric IPv4 address, for --online.
bool OnlineService(const char* option, const char* text, Options* options, Errors& errors)
{
    const char* colon = std::strrchr(text, ':');
    char* end = nullptr;
    const unsigned long port = colon ? std::strtoul(colon + 1, &end, 10) : 0;
    const size_t length = colon ? static_cast<size_t>(colon - text) : 0;
    in_addr parsed{};
    // The missing colon is tested first because `end` is null in that case and *end must not be
    // read. The length test keeps the copy below, terminator included, within onlineAddress.
    if (!colon || length == 0 || length >= sizeof options->onlineAddress || colon[1] < '0' || colon[1] > '9' ||
        *end != '\0' || port == 0 || port > 65535)
        return errors.Fail("%s: expected ADDR:PORT (a numeric IPv4 address), got \"%s\"", option, text);
    std::memcpy(options->onlineAddress, text, length);
    options->onlineAddress[length] = '\0';
    // Checked on the copy, as inet_pton needs a text that ends where the address does.
    if (inet_pton(AF_INET, options->onlineAddress, &parsed) != 1)
        return errors.Fail("%s: expected ADDR:PORT (a numeric IPv4 address), got \"%s\"", option, text);
    options->onlinePort = static_cast<uint16_t>(port);
    return true;
}

// What an option takes after it: a value, a value only when the next
// argument is one (`accepts` says), or nothing.
enum class Takes : uint8_t { Value, OptionalValue, Nothing };

// One row per option: its usage and how its value goes into the options.
struct OptionRow {
    const char* name;
    const char* value; // the value's placeholder in the usage
    const char* help;
    // Returns false after writing the message. `value` is null for an option that takes nothing
    // and for an optional value not given.
    bool (*parse)(const char* option, const char* value, Options* options, Errors& errors);
    Takes takes = Takes::Value;
    // Has to be set on a row with Takes::OptionalValue, where ValuesAt calls it without a null
    // check.
    bool (*accepts)(const char* value) = nullptr; // Takes::OptionalValue
};

// Parsing and the usage text both read this table, so an option needs just its row here. The
// lambdas use the comma operator to assign and then return true. --disc and --nand store the
// pointer into the argument's text and make no copy, so that text must outlive the options.
constexpr OptionRow kOptionRows[] = {
    {"--disc", "DIR", "the disc: a directory holding its identity file disc.id (none: no disc in the drive)",
     [](const char*, const char* v, Options* o, Errors&) { return (o->disc = v), true; }},
    {"--nand", "DIR", "the internal storage, a writable directory (none: no storage)",
     [](const char*, const char* v, Options* o, Errors&) { return (o->nand = v), true; }},
    {"--clock", "virtual|realtime[:N]",
     "the clock: virtual (the default) repeats exactly and runs as fast as it can; realtime:N runs N times (1-16) "
     "the wall's pace",
     Clock},
    {"--frames", "N", "stop cleanly after N video frames (also on SIGINT or SIGTERM)",
     [](const char*, const char* v, Options* o, Errors& e) { return Frames(v, &o->frames, e); }},
    {"--input", "FILE", "the controllers' input script (none: only --window's are connected)",
     [](const char* n, const char* v, Options* o, Errors& e) { return ReadableFile(n, v, e) && ((o->input = v), true); }},
    {"--input-timeout", "SECONDS",
     "how long the game waits for an --input pipe's writer (5 by default): for its first line, and on the virtual "
     "clock for the line past the frame the game has reached; on the real-time clock the game never waits for it",
     InputTimeout},
    {"--tv", "ntsc|pal|eurgb60", "the console's television setting (ntsc by default)", SetTelevision},
    {"--aspect", "4:3|16:9", "the console's aspect setting",
     [](const char* n, const char* v, Options* o, Errors& e) { return Pick(kAspects, n, v, &o->aspect, e); }},
    {"--language", "NAME", "the console's language: japanese, english, german, french, spanish, italian or dutch",
     [](const char* n, const char* v, Options* o, Errors& e) { return Pick(kLanguages, n, v, &o->language, e); }},
    {"--audio-out", "FILE", "where the audio mix goes, as a WAV file (none: discarded)",
     [](const char*, const char* v, Options* o, Errors&) { return (o->audioOut = v), true; }},
    {"--online", "ADDR:PORT", "where the online service (kartd) listens (127.0.0.1:47610 by default)", OnlineService},
    {"--online-keys", "FILE", "the online key file (game_key=, ranking_key=), readable by its owner only",
     [](const char*, const char* v, Options* o, Errors&) { return (o->onlineKeys = v), true; }},
    {"--video", "none|gl", "none (the default) draws nothing; gl draws through OpenGL (EGL, no display), with --frame-out the frames written",
     [](const char* n, const char* v, Options* o, Errors& e) { return Pick(kVideos, n, v, &o->video, e); }},
    {"--frame-out", "DIR[:EVERY[:FIRST]]", "with --video gl, write every (EVERYth) shown frame (from the FIRSTth on) as DIR/frame_NNNNNN.png",
     FrameOut},
    {"--window", "[WxH]", "play in a window (W x H pixels): keyboard, pads and sound; implies gl and real time",
     WindowSize, Takes::OptionalValue, LooksLikeSize},
    {"--fullscreen", "", "play in a window filling the screen (as --window)",
     [](const char*, const char*, Options* o, Errors&) { return (o->window = o->fullscreen = true); }, Takes::Nothing},
    {"--script-debug", "PORT",
     "let a remote script debugger connect on this TCP port (0: a free one, printed; none: nothing listens)",
     [](const char* n, const char* v, Options* o, Errors& e) {
         // Port 0 is a valid request here, so a flag of its own says that the debugger is on. The
         // two links below use port 0 for "off" and have Port refuse it.
         return Port(n, v, &o->scriptDebugPort, e, true) && (o->scriptDebug = true);
     }},
    {"--host-link", "PORT", "let a host program (kartshot) pull pictures over the host link on this TCP port "
     "(none: the link is off)",
     [](const char* n, const char* v, Options* o, Errors& e) { return Port(n, v, &o->hostLinkPort, e); }},
    {"--preview-link", "PORT", "let the model tool (kartpreview) send models to the viewers on this TCP port "
     "(none: the viewers have no link)",
     [](const char* n, const char* v, Options* o, Errors& e) { return Port(n, v, &o->previewLinkPort, e); }},
    {"--tool-bind", "ADDR", "the address the developer tools' listeners bind (127.0.0.1 by default)",
     [](const char* n, const char* v, Options* o, Errors& e) { return Address(n, v, &o->toolBindAddress, e); }},
};

// What the host reads from the environment before main runs.
constexpr const char* kEnvironmentRows[][2] = {
    {"KART_MEM1_MB", "size of the first memory bank (MEM1) in MiB, 1 to 2000; the console's 24 by default"},
    {"KART_MEM2_MB", "size of the second memory bank (MEM2) in MiB, 1 to 2000; the console's 64 by default"},
};

// Needs the whole name, so "--clock=virtual" finds no row and Take reports it as unknown.
const OptionRow* FindRow(const char* option)
{
    for (const OptionRow& row : kOptionRows) {
        if (std::strcmp(row.name, option) == 0)
            return &row;
    }
    return nullptr;
}

// Every argument starting with two dashes belongs to the host, known or not; one with a single
// dash is left to the game.
bool IsHostOption(const char* arg) { return arg[0] == '-' && arg[1] == '-'; }

// How many arguments after argv[i], a host option, are its value: 0 or 1.
int ValuesAt(int argc, char** argv, int i, const OptionRow& row)
{
    const bool next = i + 1 < argc && !IsHostOption(argv[i + 1]);
    switch (row.takes) {
    case Takes::Value:
        // Answers 1 even at the end of the command line; Take checks that the value is there
        // before it reads it.
        return 1;
    case Takes::OptionalValue:
        // After --window, "1280x720" is taken as its value, while "-x" or a word is left to the
        // game. "12abc" is taken too, and then refused by ParseSize.
        return next && row.accepts(argv[i + 1]) ? 1 : 0;
    case Takes::Nothing:
        break;
    }
    return 0;
}

// The tools' listeners trust whoever connects: off loopback, anyone who can
// reach the address can drive them.
void WarnOfExposedListeners(const Options& options)
{
    if (options.toolBindAddress >> 24 == 127)
        return;
    const struct {
        bool on;
        const char* what;
    } listeners[] = {
        {options.scriptDebug, "--script-debug (stop scripts, read and run script code)"},
        {options.hostLinkPort != 0, "--host-link (read the pictures on screen)"},
        {options.previewLinkPort != 0, "--preview-link (load models into the viewers)"},
    };
    for (const auto& listener : listeners) {
        if (listener.on)
            std::fprintf(stderr, "kart: warning: --tool-bind %u.%u.%u.%u exposes %s beyond this machine\n",
                         options.toolBindAddress >> 24, options.toolBindAddress >> 16 & 0xFF,
                         options.toolBindAddress >> 8 & 0xFF, options.toolBindAddress & 0xFF, listener.what);
    }
}

} // namespace

// Looks at every argument after the program's name, even one that another option would take as its
// value, and works without Take.
bool HelpAsked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kHelpOption) == 0)
            return true;
    }
    return false;
}

void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "Host options (taken before the game's own):\n");
    for (const OptionRow& row : kOptionRows) {
        char option[40];
        // An option without a value has an empty placeholder and gets the short format, which
        // avoids a trailing blank. The longest row, --frame-out with its placeholder, has 31
        // characters: it fits the buffer but overruns the column of 27, so its help starts further
        // right.
        std::snprintf(option, sizeof option, row.value[0] != '\0' ? "%s %s" : "%s", row.name, row.value);
        std::fprintf(out, "  %-27s %s\n", option, row.help);
    }
    std::fprintf(out, "  %-27s %s\n", kHelpOption, "this text");
    std::fprintf(out, "\nEnvironment:\n");
    for (const auto& row : kEnvironmentRows)
        std::fprintf(out, "  %-27s %s\n", row[0], row[1]);
}

// Works in two passes: the first reads and checks without touching argv, and the second removes
// the host's arguments once nothing can fail any more. On false, argc and argv are as they came
// and `error` holds the message.
bool Take(int* argc, char** argv, char* error, size_t errorSize)
{
    Errors errors(error, errorSize);
    Options options;
    // The options alone cannot tell a default from the same value given by hand, and --window
    // treats the two differently.
    bool clockGiven = false;
    bool videoGiven = false;
    for (int i = 1; i < *argc; ++i) {
        if (!IsHostOption(argv[i]))
            continue;
        const OptionRow* row = FindRow(argv[i]);
        if (row == nullptr)
            return errors.Fail("unknown host option %s", argv[i]);
        const int values = ValuesAt(*argc, argv, i, *row);
        // Must come before the parse call, which reads argv[i + 1]. Another host option does not
        // count as a value, so "--disc --window" is reported as a missing value.
        if (row->takes == Takes::Value && (i + 1 >= *argc || IsHostOption(argv[i + 1])))
            return errors.Fail("%s: missing its value", argv[i]);
        if (!row->parse(argv[i], values > 0 ? argv[i + 1] : nullptr, &options, errors))
            return false;
        clockGiven = clockGiven || std::strcmp(row->name, "--clock") == 0;
        videoGiven = videoGiven || std::strcmp(row->name, "--video") == 0;
        // Steps over the value, so that it is not looked at as an argument itself.
        i += values;
    }
    if (options.window && !clockGiven)
        options.clock = host_clock::Mode::RealTime; // a person plays at the console's pace
    // --window alone turns gl on, but with an explicit "--video none" the two contradict each
    // other and the command line is refused.
    if (options.window && videoGiven && options.video != Video::Gl)
        return errors.Fail("--window shows what --video gl draws: leave --video out or make it gl");
    if (options.window)
        options.video = Video::Gl;

    // The directories are checked before anything is applied.
    if (options.disc != nullptr) {
        const host_dvd::RootStatus status = host_dvd::SetRoot(options.disc);
        if (status != host_dvd::RootStatus::Ok)
            return errors.Fail("--disc %s: %s", options.disc, host_dvd::DescribeRootStatus(status));
    }
    if (options.nand != nullptr && !host_nand::SetRoot(options.nand))
        return errors.Fail("--nand %s: not a writable directory", options.nand);
    // Comes after --window has set gl, so "--window --frame-out shots" works without --video.
    if (options.frameOut[0] != '\0' && options.video != Video::Gl)
        return errors.Fail("--frame-out needs --video gl: without it no frame is drawn");
    // The last check of all, as it may create the directory: a command line refused earlier leaves
    // none behind.
    if (options.frameOut[0] != '\0' && !PictureDirectory(options.frameOut, errors))
        return false;

    WarnOfExposedListeners(options);

    host_clock::SetMode(options.clock, options.clockRate);
    // Starts from the defaults, so settings that have no option keep their values.
    host_sc::Settings settings = host_sc::kDefaults;
    settings.aspectRatio = options.aspect;
    settings.language = options.language;
    settings.euRgb60Mode = options.euRgb60;
    host_sc::Set(settings);
    host_vi::SetSystemTvFormat(options.tv);
    host_stop::SetFrameLimit(options.frames);
    s_options = options;

    // argv[0] stays, and the game's arguments move down over the host's in their order: "kart
    // --frames 60 -x" becomes "kart -x" with a count of 2.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        // FindRow cannot return null here, since the first pass refused unknown options. `kept`
        // never passes i, so ValuesAt still sees the arguments ahead unchanged and decides as it
        // did before.
        if (IsHostOption(argv[i]))
            i += ValuesAt(*argc, argv, i, *FindRow(argv[i]));
        else
            argv[kept++] = argv[i];
    }
    // Keeps the list ending in a null pointer as main's argv does; when nothing was removed, that
    // null is already in place.
    if (kept < *argc)
        argv[kept] = nullptr;
    *argc = kept;
    return true;
}

// Returns a reference to the stored options, so one taken before Take shows the new values
// afterwards.
const Options& Get() { return s_options; }

} // namespace host_options
