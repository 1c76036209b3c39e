// netcon: one console's network manager on the real-time clock, over its own
// profile file, following a short list of commands and printing what it sees.
//   netcon [host options] -profile FILE -name NAME [-nationality N]
//          [-timeout SECONDS] COMMAND...
// Commands:
//   signin             signs in ("signed in", or "sign-in error N" and stop)
//   code               prints "code dddd-dddd-dddd"
//   add CODE           stores a friend and syncs the roster ("added CODE R")
//   wait-online CODE   waits until that friend is listed online with a name
//                      ("online NAME CODE")
//   list               prints "friend NAME CODE STATUS" for each friend
//   wait-event         waits for a reset event (a friend's match invite):
//                      "event invite SLOT"
//   wait-file PATH     waits until PATH exists
//   signout            signs out
// The profile file holds the online block of the save data; it is read at
// start and written back at the end. Each wait gives up after the timeout
// (wall seconds), printing "timeout: ..." and exiting with 1.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "online/NetEvents.h"
#include "online/NetManager.h"
#include "online/NetSignIn.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcFriend.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSThread.h"
#include "progress/SaveData.h"

namespace {

constexpr int kLogicStepMs = 20;

struct Settings {
    std::string profile;
    std::string name;
    uint32_t nationality = 0;
    int timeoutSeconds = 30;
    std::vector<std::string> commands;
};

uint8_t* OnlineBlock() { return g_SaveData.m_Licence[0].GetLicenceData()->m_OnlineId; }
constexpr size_t kBlockBytes = LicenceStruct::kOnlineIdBytes;

void LoadProfile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (file)
        file.read(reinterpret_cast<char*>(OnlineBlock()), kBlockBytes);
}

bool SaveProfile(const std::string& path)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(OnlineBlock()), kBlockBytes);
        if (!file)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

// One network frame, then the rest of the logic step.
void Frame()
{
    g_NetManager.Update();
    OSSleepTicks(OSMillisecondsToTicks(kLogicStepMs));
}

// Runs frames until `done`; false (reported) when the timeout passes first.
bool RunUntil(const Settings& settings, const char* what, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(settings.timeoutSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            Say("timeout: %s", what);
            return false;
        }
        Frame();
    }
    return true;
}

bool Idle(const Settings& settings, const char* what)
{
    Frame(); // the command's reply comes in a frame of its own
    return RunUntil(settings, what, [] { return !wfcIsBusy(nullptr); });
}

const wfcRos* ListedFriend(const std::string& code)
{
    wfcFriendConstructList();
    for (int32_t i = 0; i < wfcFriendGetCount(); ++i) {
        const wfcRos* entry = wfcFriendGetEntry(i);
        if (code == entry->FriendKey)
            return entry;
    }
    return nullptr;
}

// Runs the commands in order; false at the first that fails.
bool Run(const Settings& settings)
{
    NetSignIn& signIn = *g_NetManager.GetSignIn();
    const std::vector<std::string>& commands = settings.commands;
    for (size_t i = 0; i < commands.size(); ++i) {
        const std::string& command = commands[i];
        const bool hasArgument = i + 1 < commands.size();
        if (command == "signin") {
            signIn.SignIn(0);
            if (!Idle(settings, "sign-in"))
                return false;
            if (!signIn.IsInitialised()) {
                Say("sign-in error %d", wfcGetError());
                return false;
            }
            Say("signed in");
        } else if (command == "code") {
            char text[16];
            wfcGetOwnFriendKey(text);
            Say("code %s", text);
        } else if (command == "add" && hasArgument) {
            const std::string& code = commands[++i];
            const int32_t result = wfcFriendAdd(code.c_str(), "", 0);
            wfcFriendSync();
            if (!Idle(settings, "roster sync"))
                return false;
            Say("added %s %d", code.c_str(), result);
        } else if (command == "wait-online" && hasArgument) {
            const std::string& code = commands[++i];
            const std::string what = "friend " + code + " online";
            if (!RunUntil(settings, what.c_str(), [&] {
                    const wfcRos* entry = ListedFriend(code);
                    return entry && entry->Status != 0 && entry->Name[0] != '\0';
                }))
                return false;
            Say("online %s %s", ListedFriend(code)->Name, code.c_str());
        } else if (command == "list") {
            wfcFriendConstructList();
            for (int32_t f = 0; f < wfcFriendGetCount(); ++f) {
                const wfcRos* entry = wfcFriendGetEntry(f);
                Say("friend %s %s %d", entry->Name, entry->FriendKey, entry->Status);
            }
        } else if (command == "wait-event") {
            NetEvents& events = *g_NetManager.GetEvents();
            if (!RunUntil(settings, "a reset event", [&] { return events.IsResetEvent(); }))
                return false;
            Say("event invite %d", events.GetResetMatchInviteId());
            events.ClearResetEvent();
        } else if (command == "wait-file" && hasArgument) {
            const std::string& path = commands[++i];
            const std::string what = "file " + path;
            struct stat st {};
            if (!RunUntil(settings, what.c_str(), [&] { return stat(path.c_str(), &st) == 0; }))
                return false;
        } else if (command == "signout") {
            signIn.Reset();
            if (!Idle(settings, "sign-out"))
                return false;
            Say("signed out");
        } else {
            Say("unknown command %s", command.c_str());
            return false;
        }
    }
    return true;
}

int Usage(const char* message)
{
    std::fprintf(stderr, "netcon: %s\nusage: netcon [host options] -profile FILE -name NAME [-nationality N] "
                         "[-timeout SECONDS] COMMAND...\n",
                 message);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    char error[256] = "";
    if (!host_options::Take(&argc, argv, error, sizeof error))
        return Usage(error);
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "-profile" && hasValue)
            settings.profile = argv[++i];
        else if (option == "-name" && hasValue)
            settings.name = argv[++i];
        else if (option == "-nationality" && hasValue)
            settings.nationality = static_cast<uint32_t>(std::atoi(argv[++i]));
        else if (option == "-timeout" && hasValue)
            settings.timeoutSeconds = std::atoi(argv[++i]);
        else
            settings.commands.push_back(option);
    }
    if (settings.profile.empty() || settings.name.empty())
        return Usage("-profile and -name are required");

    LoadProfile(settings.profile);
    Licence& licence = g_SaveData.m_Licence[0];
    licence.SetLicenceName(settings.name.c_str());
    licence.SetLicenceNationality(settings.nationality);
    g_NetManager.Init();
    g_SaveData.SetCurrentLicence(0); // the online layer takes the profile's block
    const bool ok = Run(settings);
    g_NetManager.Release();
    if (!SaveProfile(settings.profile)) {
        std::fprintf(stderr, "netcon: cannot write %s\n", settings.profile.c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
