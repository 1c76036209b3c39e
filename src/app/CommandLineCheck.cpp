#include "app/CommandLineCheck.h"

#include <cstdio>
#include <cstring>

#include "foundation/VornHash.h"
#include "framework/RunFailure.h"
#include "framework/Settings.h"
#include "progress/missions/MissionSheet.h"
#include "race/RaceManager.h"
#include "resources/SetupManager.h"

namespace {

bool s_check = false;

// The text of a string setting, copied (the value's text buffer is shared);
// false when the command line did not give it.
bool TextSetting(const char* key, char* text, size_t size)
{
    if (!g_GameSettings.Exists(Hash(key)))
        return false;
    std::snprintf(text, size, "%s", g_GameSettings.Get(key).AsString());
    return true;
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

} // namespace

void SetCommandLineToCheck(bool check) { s_check = check; }
bool IsCommandLineToCheck() { return s_check; }

bool CheckCommandLineSettings()
{
    bool accepted = true;
    char mode[64] = "";
    if (TextSetting("cmdline_mode", mode, sizeof mode) && !IsMode(mode)) {
        RefuseRun(kRefusedOptionStatus, "-mode %s: no such mode (kart --help lists them)", mode);
        accepted = false;
    }
    if (const uint32_t key = Hash("cmdline_num_laps"); g_GameSettings.Exists(key)) {
        const int laps = g_GameSettings.Get(key).get<int>();
        if (laps < kMinCommandLineLaps || laps > kMaxCommandLineLaps) {
            RefuseRun(kRefusedOptionStatus, "-num_laps %d: a race has %d to %d laps", laps, kMinCommandLineLaps,
                      kMaxCommandLineLaps);
            accepted = false;
        }
    }
    char track[RaceManager::kTrackNameSize + 1] = "";
    if (TextSetting("cmdline_track", track, sizeof track)) {
        if (const char* why = TrackRefusal(track, mode)) {
            RefuseRun(kRefusedOptionStatus, "-track %s: %s", track, why);
            accepted = false;
        }
    }
    char car[128] = "";
    if (TextSetting("cmdline_car", car, sizeof car) && SetupManager::FindRacerSetup(Hash(car)) == nullptr) {
        RefuseRun(kRefusedOptionStatus, "-car %s: the disc has no such racer", car);
        accepted = false;
    }
    return accepted;
}

void DropCommandLineMode() { g_GameSettings.Set(Hash("cmdline_mode"), ""); }
