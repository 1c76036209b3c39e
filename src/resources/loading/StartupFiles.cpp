#include "resources/loading/StartupFiles.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "framework/RunFailure.h"
#include "platform/host/HostStop.h"

namespace {

struct StartupFile {
    const char* requested; // as the game requests it
    StartupNeed need;
};

// Every file of the start-up load. The scripts and the tuning tables hold the
// game's rules and menus, the front end's and the race's UI sets are the only
// way a person reaches anything: without them the game cannot run. The
// showcase's studio, the error pop-ups (disc errors fall back to the
// console's font), the reverb and the sound are what a person can do
// without.
constexpr StartupFile kStartupFiles[] = {
    {"Scripts/FrontEndScripts.sbn", StartupNeed::Required},
    {"Scripts/KoMemcardScripts.sbn", StartupNeed::Required},
    {"Scripts/SetupObjects.sbn", StartupNeed::Required},
    {"Scripts/ItemScripts.sbn", StartupNeed::Required},
    {"Resource/surfacetypes.def", StartupNeed::Required},
    {"Resource/RacerParams.dat", StartupNeed::Required},
    {"Resource/TrackParams.dat", StartupNeed::Required},
    {"Resource/TrackEvents.dat", StartupNeed::Required},
    {"Resource/RumbleParams.dat", StartupNeed::Required},
    {"Resource/MissionParams.dat", StartupNeed::Required},
    {"Resource/EffectsParams.dat", StartupNeed::Required},
    {"Resource/AIProfiles.dat", StartupNeed::Required},
    {"Resource/ItemProfiles.dat", StartupNeed::Required},
    {"Resource/GadgetWeighting.dat", StartupNeed::Required},
    {"Resource/AchievementsList.dat", StartupNeed::Required},
    {"Resource/Shopping.dat", StartupNeed::Required},
    {"Resource/VexaMiles.dat", StartupNeed::Required},
    {"Resource/MiscParams.dat", StartupNeed::Required},
    {"Resource/VornToolResources/FrontEnd", StartupNeed::Required},
    {"Resource/VornToolResources/HUD", StartupNeed::Required},
    {"Resource/VornToolResources/Wii_error_popup", StartupNeed::Optional},
    {"Resource/FrontEnd/showcase.vif", StartupNeed::Optional},
    {"reverb_wii.cfg", StartupNeed::Optional},
    {"global/global.xml", StartupNeed::Optional},
    {"global/mixpresets.xml", StartupNeed::Optional},
    {"music/music.xml", StartupNeed::Optional},
    {"sfx/audience.xml", StartupNeed::Optional},
    {"sfx/collision.xml", StartupNeed::Optional},
    {"sfx/hud.xml", StartupNeed::Optional},
    {"sfx/mission.xml", StartupNeed::Optional},
    {"sfx/weapons.xml", StartupNeed::Optional},
    {"cars/common.xml", StartupNeed::Optional},
    {"com/com_eng.xml", StartupNeed::Optional},
    {"com/com_fre.xml", StartupNeed::Optional},
    {"com/com_ger.xml", StartupNeed::Optional},
    {"com/com_ita.xml", StartupNeed::Optional},
    {"com/com_jap.xml", StartupNeed::Optional},
    {"com/com_spa.xml", StartupNeed::Optional},
};

// Disc names compare as the disc looks them up: any case, either slash.
char Fold(char c) { return c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool SameDiscName(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (Fold(*a) != Fold(*b))
            return false;
    return *a == *b;
}

// The files said so far, by their disc names (folded as the disc looks them
// up): a file is said once however often it is asked for.
constexpr int kMaxSaid = 128;
constexpr size_t kSaidName = 96;
char s_said[kMaxSaid][kSaidName];
int s_saidCount = 0;

bool SaidBefore(const char* file)
{
    char folded[kSaidName];
    size_t n = 0;
    for (; file[n] != '\0' && n + 1 < kSaidName; ++n)
        folded[n] = Fold(file[n]);
    folded[n] = '\0';
    for (int i = 0; i < s_saidCount; ++i)
        if (std::strcmp(s_said[i], folded) == 0)
            return true;
    if (s_saidCount < kMaxSaid)
        std::memcpy(s_said[s_saidCount++], folded, n + 1);
    return false;
}

bool (*s_showScreen)() = nullptr;
bool s_requiredFailed = false;


// A UI set is requested by its base name, and read as its language's
// package: "<base>_<language code>.stz".
bool IsLanguagePackage(const char* base, const char* requested)
{
    const size_t length = std::strlen(base);
    if (std::strlen(requested) != length + 7 || requested[length] != '_' || !SameDiscName(requested + length + 3, ".stz"))
        return false;
    for (size_t i = 0; i < length; ++i)
        if (Fold(base[i]) != Fold(requested[i]))
            return false;
    return true;
}

} // namespace

StartupNeed StartupNeedOf(const char* requested)
{
    if (requested == nullptr)
        return StartupNeed::Unlisted;
    for (const StartupFile& row : kStartupFiles)
        if (SameDiscName(row.requested, requested) || IsLanguagePackage(row.requested, requested))
            return row.need;
    return StartupNeed::Unlisted;
}

void SayStartupFileFailed(const char* requested, const char* file, const char* reason)
{
    SayFileFailed(StartupNeedOf(requested), file != nullptr && *file != '\0' ? file : requested, reason);
}

void SayFileFailed(StartupNeed need, const char* file, const char* reason)
{
    if (need == StartupNeed::Unlisted || file == nullptr || SaidBefore(file))
        return;
    // The disc's own form of the name: tables are requested with a backslash.
    char name[256];
    std::snprintf(name, sizeof name, "%s", file);
    for (char* c = name; *c != '\0'; ++c)
        *c = *c == '\\' ? '/' : *c;
    if (need == StartupNeed::Optional) {
        std::fprintf(stderr, "kart: %s: %s\n", name, reason);
        return;
    }
    s_requiredFailed = true;
    RefuseRun(kFailedLoadStatus, "%s: %s", name, reason);
    // Without the application (a tool, a test of a lower layer) the line is
    // all: there is no run to stop or screen to show.
    if (!IsAutomaticRun() && s_showScreen != nullptr && !s_showScreen())
        host_stop::Fail(kFailedLoadStatus);
}

void SayUiSetFailed(const char* requested, const char* file, const char* reason)
{
    const StartupNeed need = StartupNeedOf(requested);
    SayFileFailed(need == StartupNeed::Unlisted ? StartupNeed::Optional : need,
                  file != nullptr && *file != '\0' ? file : requested, reason);
}

bool FileSaidUnder(const char* folder)
{
    const size_t length = std::strlen(folder);
    for (int i = 0; i < s_saidCount; ++i) {
        size_t c = 0;
        while (c < length && s_said[i][c] != '\0' && s_said[i][c] == Fold(folder[c]))
            ++c;
        if (c == length)
            return true;
    }
    return false;
}

void SetStartupFailureScreen(bool (*show)()) { s_showScreen = show; }

bool RequiredStartupFileFailed() { return s_requiredFailed; }

void ResetStartupFileFailures()
{
    s_saidCount = 0;
    s_requiredFailed = false;
}
