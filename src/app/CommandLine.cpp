#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>

#include "app/CommandLineCheck.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/RunFailure.h"
#include "framework/Settings.h"
#include "race/manager/RaceManager.h"

constexpr CommandLineOption g_CommandLineOptions[kNumCommandLineOptions] = {
    {"cmdline_mode", kCommandLineString, "-mode",
     ".. -mode <time_trial|race|split_screen|mission_mode|model_viewer|ai_test|network_test|traffic_test|car_viewer|"
     "tso_viewer|render_test|video_capture>"},
    {"cmdline_track", kCommandLineString, "-track",
     ".. -track <track_name> (with -mode mission_mode: <mission set-up name>; with -mode race, or a cup's name)"},
    {"cmdline_car", kCommandLineString, "-car", ".. -car <car_name>"},
    {"cmdline_seed", kCommandLineInteger, "-seed", ".. -seed <random_seed>"},
    {"cmdline_lag", kCommandLineInteger, "-lag", ".. -lag <lag in ms>"},
    {"cmdline_debughud", kCommandLineInteger, "-debug_hud", ".. -debug_hud <0|1 - off|on>"},
    {"cmdline_aispeed", kCommandLineFloat, "-ai_speed", ".. -ai_speed <0.0 .. 1.0>"},
    {"cmdline_audio", kCommandLineInteger, "-audio", ".. -audio <0|1 - off|on>"},
    {"cmdline_rumble", kCommandLineInteger, "-rumble", ".. -rumble <0|1 - off|on>"},
    {"cmdline_updatelimit", kCommandLineInteger, "-updatelimit", ".. -updatelimit <0|1 - off|on>"},
    {"cmdline_autotest", kCommandLineString, "-autotest", ".. -autotest <0 - off|1 - race>"},
    {"cmdline_autotimeout", kCommandLineInteger, "-autotimeout", ".. -autotimeout <num_seconds>"},
    {"cmdline_missionhud", kCommandLineInteger, "-mission_hud", ".. -mission_hud <0|1 - off|on>"},
    {"cmdline_tty", kCommandLineTTY, "-tty", ".. -tty <[-]audio|graphics|game|...>"},
    {"cmdline_auto_sh_gen", kCommandLineInteger, "-auto_sh_gen", ".. -auto_sh_gen <0|1 - off|on>"},
    {"cmdline_sh_gen", kCommandLineInteger, "-sh_gen", ".. -sh_gen <0|1 - off|on>"},
    {"cmdline_shad_cmp_mt", kCommandLineInteger, "-shad_cmp_mt", ".. -shad_cmp_mt <0|1 - off|on>"},
    {"cmdline_coleventofflne", kCommandLineInteger, "-coleventofflne", ".. -coleventofflne <0|1 - off|on>"},
    {"cmdline_30Hz", kCommandLineInteger, "-30hz", ".. -30hz <0|1 - off|on>"},
    {"cmdline_num_laps", kCommandLineInteger, "-num_laps", ".. -num_laps <num laps>"},
    {"cmdline_audio_debug", kCommandLineInteger, "-audio_debug_text", ".. -audio_debug_text <0|1 - off|on>"},
    {"cmdline_soft_reset", kCommandLineInteger, "-reset_status", ".. -reset_status <0|1 - off|on>"},
    {"cmdline_no_ai_racers", kCommandLineInteger, "-no_ai_racers", ".. -no_ai_racers <0|1 - off|on>"},
    {"cmdline_quickstart", kCommandLineInteger, "-quickstart", ".. -quickstart <0|1 - off|on>"},
    {"cmdline_master", kCommandLineInteger, "-master", ".. -master <controller num>"},
    {"cmdline_shaderbuild", kCommandLineInteger, "-shaderbuild", ".. -shaderbuild<...>"},
    {"cmdline_num_consoles", kCommandLineInteger, "-num_consoles",
     ".. -num_consoles <consoles a network test waits for>"},
    {"cmdline_items", kCommandLineInteger, "-items", ".. -items <0|1 - off|on: a network test's items>"},
};

namespace {

// The numbers each number option takes, checked as they are read: a whole
// number typed as digits alone (no sign, space, base or exponent: "1e3" is
// no number of seconds), or for a float plain decimals, within the range its
// use allows. "<option> <text>: <what> <min> to <max> <unit>" says a refusal.
struct NumberRange {
    const char* option;
    double min;
    double max;
    const char* what;
    const char* unit;
    // A refusal of an option that describes the race asked for leaves a
    // person's run at the front end's menu rather than racing without it.
    bool describesRace = false;
};

constexpr const char* kSwitch = "(0 off, 1 on)";
constexpr NumberRange kNumberRanges[] = {
    {"-seed", 0, 4294967295.0, "a seed is", ""},
    {"-lag", 0, 10000, "a lag is", "ms"},
    {"-debug_hud", 0, 1, "it is", kSwitch},
    {"-ai_speed", 0, 1, "the computer racers' speed is", ""},
    {"-audio", 0, 1, "it is", kSwitch},
    {"-rumble", 0, 1, "it is", kSwitch},
    {"-updatelimit", 0, 1, "it is", kSwitch},
    {"-autotimeout", 0, 86400, "the idle time-out is", "seconds (0: ten minutes)"},
    {"-mission_hud", 0, 1, "it is", kSwitch},
    {"-auto_sh_gen", 0, 1, "it is", kSwitch},
    {"-sh_gen", 0, 1, "it is", kSwitch},
    {"-shad_cmp_mt", 0, 1, "it is", kSwitch},
    {"-coleventofflne", 0, 1, "it is", kSwitch},
    {"-30hz", 0, 1, "it is", kSwitch},
    {"-num_laps", RaceManager::kMinLaps, RaceManager::kMaxLaps, "a race has", "laps", true},
    {"-audio_debug_text", 0, 1, "it is", kSwitch},
    {"-reset_status", 0, 1, "it is", kSwitch},
    {"-no_ai_racers", 0, 1, "it is", kSwitch},
    {"-quickstart", 0, 1, "it is", kSwitch},
    {"-master", 0, 3, "the master controller is", ""},
    {"-shaderbuild", 0, 1, "it is", kSwitch},
    {"-num_consoles", kMinCommandLineConsoles, kMaxCommandLineConsoles, "a network test waits for", "consoles", true},
    {"-items", 0, 1, "a network test's items are", "(off or on)", true},
};

constexpr const NumberRange* RangeOf(const char* option)
{
    for (const NumberRange& range : kNumberRanges) {
        const char* a = range.option;
        const char* b = option;
        while (*a != '\0' && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b)
            return &range;
    }
    return nullptr;
}

constexpr bool EveryNumberHasItsRange()
{
    for (const CommandLineOption& row : g_CommandLineOptions)
        if ((row.type == kCommandLineInteger || row.type == kCommandLineFloat) && RangeOf(row.option) == nullptr)
            return false;
    return true;
}
static_assert(EveryNumberHasItsRange(), "every number option has the range its use allows");

// `text` as digits, and for a float an optional fraction after a point;
// false for anything else or past `max` (checked as it is read, so nothing
// long wraps).
bool ReadNumber(const char* text, bool fraction, double max, double* value)
{
    double number = 0.0;
    const char* c = text;
    for (; *c >= '0' && *c <= '9'; ++c) {
        number = number * 10.0 + (*c - '0');
        if (number > max)
            return false;
    }
    const bool digits = c != text;
    if (fraction && *c == '.') {
        double scale = 0.1;
        const char* first = ++c;
        for (; *c >= '0' && *c <= '9'; ++c, scale /= 10.0)
            number += (*c - '0') * scale;
        if (!digits && c == first)
            return false;
    } else if (!digits) {
        return false;
    }
    *value = number;
    return *c == '\0';
}

// The numbers refused as the line is read, said once it is read whole (an
// automatic run is known by then).
struct RefusedNumber {
    const NumberRange* range;
    const char* text;
};
constexpr int kMaxRefused = 8;
RefusedNumber s_refused[kMaxRefused];
int s_refusedCount = 0;

// Switches the first channel named by `value` ("-name" disables); false when
// no channel has that name.
bool SwitchTTYChannel(const char* value)
{
    const bool disable = value[0] == '-';
    const char* name = disable ? value + 1 : value;
    for (int i = 0; i < NumTTYTypes(); ++i) {
        const TTYType* channel = GetTTYType(i);
        if (std::strcmp(channel->name, name) != 0)
            continue;
        if (disable)
            DisableTTYOutput(channel->mask);
        else
            EnableTTYOutput(channel->mask);
        return true;
    }
    return false;
}

// A number option's value, stored when it is one its use allows; else
// nothing is stored (the option is not given) and the refusal kept.
void ApplyNumber(const CommandLineOption& row, const char* value)
{
    const NumberRange& range = *RangeOf(row.option);
    double number = 0.0;
    if (ReadNumber(value, row.type == kCommandLineFloat, range.max, &number) && number >= range.min &&
        number <= range.max) {
        if (row.type == kCommandLineFloat)
            g_GameSettings.Set(Hash(row.key), static_cast<float>(number));
        else
            g_GameSettings.Set(Hash(row.key), static_cast<uint32_t>(number));
        return;
    }
    if (s_refusedCount < kMaxRefused)
        s_refused[s_refusedCount++] = {&range, value};
}

bool Apply(const CommandLineOption& row, const char* value)
{
    switch (row.type) {
    case kCommandLineString:
        g_GameSettings.Set(Hash(row.key), value);
        return true;
    case kCommandLineInteger:
    case kCommandLineFloat:
        ApplyNumber(row, value);
        return true;
    case kCommandLineTTY:
        return SwitchTTYChannel(value);
    }
    return false;
}

// Says each refused number; an automatic run stops on it, a person's runs
// without it, at the front end's menu when it described the race.
void SayRefusedNumbers()
{
    for (int i = 0; i < s_refusedCount; ++i) {
        const NumberRange& range = *s_refused[i].range;
        char limits[64];
        std::snprintf(limits, sizeof limits, "%.10g to %.10g", range.min, range.max);
        RefuseRun(kRefusedOptionStatus, "%s %.32s: %s %s%s%s", range.option, s_refused[i].text, range.what, limits,
                  range.unit[0] != '\0' ? " " : "", range.unit);
        if (range.describesRace)
            g_GameSettings.Set(Hash("cmdline_mode"), "");
    }
    s_refusedCount = 0;
}

} // namespace

void PrintCommandLineUsage(std::FILE* out)
{
    std::fprintf(out, "Game options:\n");
    for (const CommandLineOption& row : g_CommandLineOptions) {
        // The texts start with "..", the usage's indent.
        const char* text = std::strncmp(row.help, ".. ", 3) == 0 ? row.help + 3 : row.help;
        std::fprintf(out, "  %s\n", text);
    }
}

void ReadCommandLine(int argc, char** argv)
{
    int i = 0;
    while (i + 1 < argc) {
        const char* candidate = argv[i];
        const char* value = argv[i + 1];
        bool matched = false;
        for (const CommandLineOption& row : g_CommandLineOptions) {
            if (std::strcmp(row.option, candidate) == 0 && Apply(row, value)) {
                matched = true;
                break;
            }
        }
        i += matched ? 2 : 1;
    }
    SayRefusedNumbers();
}
