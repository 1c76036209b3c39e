#include "app/CommandLineCheck.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/VornHash.h"
#include "framework/RunFailure.h"
#include "framework/Settings.h"
#include "progress/missions/MissionSheet.h"
#include "race/manager/RaceManager.h"
#include "resources/setup/SetupManager.h"

namespace {

int s_argc = 0;
char** s_argv = nullptr;

// The text of a string setting, copied (the value's text buffer is shared);
// false when the command line did not give it.
bool TextSetting(const char* key, char* text, size_t size)
{
    if (!g_GameSettings.Exists(Hash(key)))
        return false;
    std::snprintf(text, size, "%s", g_GameSettings.Get(key).AsString());
    return true;
}

// The text given after the last `option` on the command line; null when
// none was.
const char* OptionText(const char* option)
{
    const char* text = nullptr;
    for (int i = 0; i + 1 < s_argc; ++i)
        if (std::strcmp(s_argv[i], option) == 0)
            text = s_argv[i + 1];
    return text;
}

bool IsMode(const char* mode)
{
    for (const char* known : kCommandLineModes)
        if (std::strcmp(known, mode) == 0)
            return true;
    return false;
}

// Why the track (in mission mode, the mission; in a race, a track or a
// cup) cannot be raced; null when it can. A mission's or cup's own tracks
// are checked when their races load.
const char* TrackRefusal(const char* name, const char* mode)
{
    if (std::strcmp(mode, "mission_mode") == 0)
        return MissionSheet::HasMission(Hash(name)) ? nullptr : "the disc has no such mission";
    const bool race = mode[0] == '\0' || std::strcmp(mode, "race") == 0;
    if (RaceManager::IsTrackAvailable(name) || (race && MissionSheet::HasCup(Hash(name))))
        return nullptr;
    return race ? "the disc has no such track or cup" : "the disc has no such track";
}

// The modes that use each option naming a race's part; a mode not listed
// has no use for it. No mode ("") is the front end, whose menus start from
// every option.
struct OptionUse {
    const char* key;
    const char* option;
    std::initializer_list<const char*> modes;
};
const OptionUse kOptionUses[] = {
    {"cmdline_track", "-track",
     {"", "race", "time_trial", "split_screen", "mission_mode", "ai_test", "traffic_test", "tso_viewer",
      "video_capture"}},
    {"cmdline_car", "-car",
     {"", "race", "time_trial", "split_screen", "mission_mode", "ai_test", "traffic_test", "car_viewer",
      "tso_viewer", "video_capture"}},
    {"cmdline_num_laps", "-num_laps",
     {"", "race", "time_trial", "split_screen", "mission_mode", "ai_test", "traffic_test", "network_test"}},
    {"cmdline_num_consoles", "-num_consoles", {"", "network_test"}},
    {"cmdline_items", "-items", {"", "network_test"}},
};

// Says which options `mode` has no use for; true when one was said.
bool SayUnusedOptions(const char* mode)
{
    bool said = false;
    for (const OptionUse& use : kOptionUses) {
        if (!g_GameSettings.Exists(Hash(use.key)))
            continue;
        bool used = false;
        for (const char* m : use.modes)
            used = used || std::strcmp(m, mode) == 0;
        if (!used) {
            const char* text = OptionText(use.option);
            RefuseRun(kRefusedOptionStatus, "%s %.32s: -mode %s has no use for it", use.option,
                      text != nullptr ? text : "", mode);
            said = true;
        }
    }
    return said;
}

} // namespace

void SetCommandLineToCheck(int argc, char** argv)
{
    s_argc = argv != nullptr ? argc : 0;
    s_argv = argv;
}

bool IsCommandLineToCheck() { return s_argv != nullptr; }

bool CheckCommandLineSettings()
{
    bool accepted = true;
    char mode[64] = "";
    if (TextSetting("cmdline_mode", mode, sizeof mode) && !IsMode(mode)) {
        RefuseRun(kRefusedOptionStatus, "-mode %s: no such mode (kart --help lists them)", mode);
        accepted = false;
    }
    char track[RaceManager::kTrackNameSize + 1] = "";
    if (TextSetting("cmdline_track", track, sizeof track)) {
        if (const char* why = TrackRefusal(track, mode)) {
            RefuseRun(kRefusedOptionStatus, "-track %s: %s", track, why);
            accepted = false;
        }
    } else if (std::strcmp(mode, "mission_mode") == 0) {
        RefuseRun(kRefusedOptionStatus, "-mode mission_mode: name the mission with -track (the missions are the "
                                        "columns of MissionParams.csv)");
        accepted = false;
    }
    char car[128] = "";
    if (TextSetting("cmdline_car", car, sizeof car) && SetupManager::FindRacerSetup(Hash(car)) == nullptr) {
        RefuseRun(kRefusedOptionStatus, "-car %s: the disc has no such racer", car);
        accepted = false;
    }
    // An automatic run stops on an option its mode cannot use; a person's
    // run races without it.
    if (accepted && IsMode(mode) && SayUnusedOptions(mode) && IsAutomaticRun())
        accepted = false;
    return accepted;
}

void DropCommandLineMode() { g_GameSettings.Set(Hash("cmdline_mode"), ""); }
