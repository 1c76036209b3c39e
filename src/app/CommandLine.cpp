#include "app/CommandLine.h"

#include <cstdlib>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"

const CommandLineOption g_CommandLineOptions[kNumCommandLineOptions] = {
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
};

namespace {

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

bool Apply(const CommandLineOption& row, const char* value)
{
    const uint32_t key = Hash(row.key);
    switch (row.type) {
    case kCommandLineString:
        g_GameSettings.Set(key, value);
        return true;
    case kCommandLineInteger:
        // atoi's result without its undefined overflow: out-of-range text
        // saturates in strtol and then wraps to 32 bits.
        g_GameSettings.Set(key, static_cast<uint32_t>(std::strtol(value, nullptr, 10)));
        return true;
    case kCommandLineFloat:
        g_GameSettings.Set(key, static_cast<float>(std::strtod(value, nullptr)));
        return true;
    case kCommandLineTTY:
        return SwitchTTYChannel(value);
    }
    return false;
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
}
