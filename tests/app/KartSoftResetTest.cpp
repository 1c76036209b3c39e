#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "KartOutput.h"
#include "RunKart.h"
#include "RunKartHere.h"
#include "TestPaths.h"
#include "app/input/VrnInputManager.h"
#include "app/movie/BKTMoviePlayer.h"
#include "foundation/VornHash.h"
#include "online/NetEvents.h"
#include "online/NetManager.h"
#include "platform/controllers/InputScript.h"
#include "platform/vi/VI.h"
#include "race/handler/RaceHandler.h"
#include "ui/scenes/SceneManager.h"

// The soft reset a person meets: a game left idle at the menus or in a race
// past the inactivity time-out, or whose person accepts an invitation to
// another match while racing, goes back to its title; the race is left and
// the save keeps what it gave. Runs of the game program in this process, on
// a fresh internal storage.

namespace {

size_t Count(const std::string& output, const std::string& what)
{
    size_t count = 0;
    for (size_t at = output.find(what); at != std::string::npos; at = output.find(what, at + what.size()))
        ++count;
    return count;
}

// The game program on the sample disc and the storage `nand` for `frames`
// frames, with `options`.
std::pair<int, std::string> Play(const std::string& nand, int frames, std::vector<std::string> options)
{
    std::vector<std::string> arguments = {"--disc", KART_SAMPLE_DISC, "--nand", nand, "--frames",
                                          std::to_string(frames)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunHere(arguments);
}

// The menus' input script (content/input/menu.input, a person with the
// window's keyboard) up to the race it starts: a single race of one lap on
// the harbour with Blaze, started at frame 746.
std::string MenusToTheRace()
{
    std::ifstream in(std::string(KART_CONTENT_DIR) + "/input/menu.input");
    std::string script;
    for (std::string line; std::getline(in, line) && line != "# the race";)
        script += line + "\n";
    return script;
}

// What a retrace observer saw, in a run's last frames: the title's scene,
// the race's HUD, a movie playing, the race flow not at rest.
struct TitleSeen {
    bool title, hud, movie, racing;
};
TitleSeen s_seen{};
uint32_t s_lookAt = 0;

void LookAtTheScreen(uint32_t count)
{
    if (count == s_lookAt)
        s_seen = {g_scene_manager.IsSceneCreated(::Hash("FE_TITLE")), g_scene_manager.IsSceneCreated(::Hash("HUD")),
                  BKTMoviePlayer::IsMovieRunning(), RaceHandler::GetCurrentState() != STATE_Idle};
}

// Idle at the menus: presses 200 frames apart (a little over three
// seconds, within the five-second time-out) keep the menus, through the
// first list to the profiles; left alone there, the menus unwind to the title, whose movie
// plays again, and the next press opens the menus at their first list.
TEST(KartSoftReset, APersonIdleAtTheMenusComesBackToTheTitle)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    std::string script = "0 remote0 nunchuk\n406 remote0 nunchuk buttons=A\n410 remote0 nunchuk\n";
    for (int frame = 446; frame <= 1446; frame += 200) // down to Profile, the seventh row
        script += std::to_string(frame) + " remote0 nunchuk stick=0,-1\n" + std::to_string(frame + 4) +
                  " remote0 nunchuk\n";
    script += "1646 remote0 nunchuk buttons=A\n1650 remote0 nunchuk\n";
    script += "2400 remote0 nunchuk buttons=A\n2404 remote0 nunchuk\n";
    work.Write("idle.input", script);
    s_lookAt = 2300;
    host_vi::SetRetraceObserver(LookAtTheScreen);
    const auto [status, output] =
        Play(work / "nand", 2500, {"--input", work / "idle.input", "-autotimeout", "5", "-tty", "system", "-tty",
                                   "script"});
    host_vi::SetRetraceObserver(nullptr);
    ASSERT_EQ(status, 0) << output;
    ExpectInOrder(output, {"menu: title\n", "menu: screen main (7 rows)\n", "menu: main: Profile\n",
                           "menu: screen profile (4 rows)\n", "RequestSoftReset\n",
                           "menu: soft reset (idle): back to the title\n", "menu: title\n",
                           "menu: screen main (7 rows)\n"});
    EXPECT_EQ(Count(output, "RequestSoftReset\n"), 1u) << output;
    EXPECT_TRUE(s_seen.title);
    EXPECT_TRUE(s_seen.movie);
}

// Idle in a race: the person drives from the countdown for a few seconds,
// then lets go; the race is left (no results, no lap), its HUD goes, the
// title comes back with its movie, and the menus follow it.
TEST(KartSoftReset, APersonIdleInARaceComesBackToTheTitle)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    std::string script = MenusToTheRace();
    for (int frame = 906; frame <= 1306; frame += 100) // the intros
        script += std::to_string(frame) + " remote0 nunchuk buttons=A\n" + std::to_string(frame + 4) +
                  " remote0 nunchuk\n";
    script += "1406 remote0 nunchuk buttons=A\n1806 remote0 nunchuk\n"; // driving, then idle
    script += "2700 remote0 nunchuk buttons=A\n2704 remote0 nunchuk\n";
    work.Write("idle.input", script);
    s_lookAt = 2600;
    host_vi::SetRetraceObserver(LookAtTheScreen);
    const auto [status, output] =
        Play(work / "nand", 2900, {"--input", work / "idle.input", "-autotimeout", "5", "-tty", "system", "-tty",
                                   "game", "-tty", "script"});
    host_vi::SetRetraceObserver(nullptr);
    ASSERT_EQ(status, 0) << output;
    ExpectInOrder(output, {"menu: start race on harbour_easy with blaze, 1 laps", "New state = <STATE_Racing>",
                           "RequestSoftReset\n", "results: soft reset: the race is left\n",
                           "race: left at a soft reset\n", "menu: soft reset (idle): back to the title\n",
                           "menu: title\n", "menu: screen main (7 rows)\n"});
    EXPECT_EQ(Count(output, "RequestSoftReset\n"), 1u) << output;
    EXPECT_EQ(output.find("race: lap"), std::string::npos) << output;
    EXPECT_EQ(output.find("race: result"), std::string::npos) << output;
    EXPECT_EQ(output.find("race: done"), std::string::npos) << output;
    EXPECT_TRUE(s_seen.title);
    EXPECT_TRUE(s_seen.movie);
    EXPECT_FALSE(s_seen.hud);
    EXPECT_FALSE(s_seen.racing);
}

// An invitation reaches the application as the network's reset event (what
// a friend's invite raises); set here at the first frame from
// `s_inviteFrom` in state `s_inviteIn`, and taken at once with
// `s_takeAtOnce`, else left for the person to take.
StateID s_inviteIn = STATE_Racing;
uint32_t s_inviteFrom = 0;
bool s_invited = false;
bool s_takeAtOnce = true;
bool s_eventLeft = true;

void AcceptAnInvitation(uint32_t count)
{
    NetEvents* events = g_NetManager.GetEvents();
    if (!s_invited && count >= s_inviteFrom && events != nullptr && RaceHandler::GetCurrentState() == s_inviteIn) {
        events->SetResetMatchInvite(0, 7);
        if (s_takeAtOnce)
            events->AcceptResetEvent();
        s_invited = true;
    }
    if (count == s_lookAt && events != nullptr)
        s_eventLeft = events->IsResetEvent();
}

// A race a person drives from the command line (one lap, remote 0 held
// sideways): an invitation arriving mid-race changes nothing until the
// person takes it, from the HOME menu (which offers it under "close") or in
// the pause menu (under Quit); taken, it ends the race for the title and
// the game is saved, whole; the invitation waits through the title, with no
// second reset, and the press that passes it opens the menus, which follow
// it to the online page (here without a service, which says so) and are
// done with it.
TEST(KartSoftReset, AnInvitationInARaceWaitsUntilTakenFromHomeOrThePauseMenuAndThenLeavesItForTheTitle)
{
    struct Way {
        const char* presses; // from frame 1300
        const char* taken;
    };
    const Way ways[] = {
        {"1300 remote0 alone acc=0,0,1 buttons=2,HOME\n1304 remote0 alone acc=0,0,1\n"
         "1320 remote0 alone acc=0,0,1 buttons=down\n1324 remote0 alone acc=0,0,1\n"
         "1340 remote0 alone acc=0,0,1 buttons=A\n1344 remote0 alone acc=0,0,1\n",
         "HOME menu: the invitation taken\n"},
        // Down is left on a remote held sideways, and 2 chooses.
        {"1300 remote0 alone acc=0,0,1 buttons=+\n1304 remote0 alone acc=0,0,1\n"
         "1320 remote0 alone acc=0,0,1 buttons=left\n1324 remote0 alone acc=0,0,1\n"
         "1340 remote0 alone acc=0,0,1 buttons=left\n1344 remote0 alone acc=0,0,1\n"
         "1360 remote0 alone acc=0,0,1 buttons=left\n1364 remote0 alone acc=0,0,1\n"
         "1380 remote0 alone acc=0,0,1 buttons=2\n1384 remote0 alone acc=0,0,1\n",
         "pause: invitation at "},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.taken);
        TempDir work;
        std::filesystem::create_directory(work / "nand");
        work.Write("drive.input", std::string("0 remote0 alone acc=0,0,1\n"
                                              "206 remote0 alone acc=0,0,1 buttons=A\n210 remote0 alone acc=0,0,1\n"
                                              "406 remote0 alone acc=0,0,1 buttons=A\n410 remote0 alone acc=0,0,1\n"
                                              "606 remote0 alone acc=0,0,1 buttons=A,2\n610 remote0 alone acc=0,0,1\n"
                                              "806 remote0 alone acc=0,0,1 buttons=2\n") +
                                      way.presses +
                                      "1800 remote0 alone acc=0,0,1 buttons=+\n1804 remote0 alone acc=0,0,1\n");
        s_inviteIn = STATE_Racing;
        s_inviteFrom = 1100;
        s_invited = false;
        s_takeAtOnce = false;
        s_lookAt = 1999;
        host_vi::SetRetraceObserver(AcceptAnInvitation);
        const auto [status, output] = Play(work / "nand", 2000,
                                           {"-mode", "race", "-car", "blaze", "-num_laps", "1", "--input",
                                            work / "drive.input", "-tty", "system", "-tty", "game", "-tty", "script"});
        host_vi::SetRetraceObserver(nullptr);
        s_takeAtOnce = true;
        ASSERT_EQ(status, 0) << output;
        ASSERT_TRUE(s_invited) << output;
        ExpectInOrder(output, {"New state = <STATE_Racing>", way.taken, "RequestSoftReset\n",
                               "results: soft reset: the race is left\n", "race: left at a soft reset\n",
                               "menu: soft reset (invitation): back to the title\n", "menu: title\n",
                               "menu: screen main (7 rows)\n", "menu: online: following the invitation\n",
                               "menu: online: cannot sign in"});
        ExpectInOrder(output, {"results: soft reset: the race is left\n", "mc_autosave: saved\n"});
        EXPECT_EQ(Count(output, "RequestSoftReset\n"), 1u) << output;
        EXPECT_FALSE(s_eventLeft);
        EXPECT_EQ(output.find("race: result"), std::string::npos) << output;
        const std::string report = SaveReport(work / "nand");
        EXPECT_EQ(report.find("normalised"), std::string::npos) << report;
    }
}

// A soft reset once the person has crossed the line: the race goes on to
// its end without its screens, gives its miles and is saved; the save on
// the storage is whole and holds the miles and the achievements the race
// gave, as the next start loads it.
TEST(KartSoftReset, TheSaveIsWholeAfterASoftResetOutOfARace)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    s_inviteIn = STATE_RaceOver;
    s_inviteFrom = 0;
    s_invited = false;
    s_lookAt = 0;
    host_vi::SetRetraceObserver(AcceptAnInvitation);
    const auto [status, output] =
        Play(work / "nand", 5000, {"-mode", "race", "-car", "blaze", "-num_laps", "1", "--input",
                                   std::string(KART_CONTENT_DIR) + "/input/race.input", "-tty", "system", "-tty",
                                   "game", "-tty", "script"});
    host_vi::SetRetraceObserver(nullptr);
    ASSERT_EQ(status, 0) << output;
    ASSERT_TRUE(s_invited) << output;
    ExpectInOrder(output, {"New state = <STATE_RaceOver>", "RequestSoftReset\n",
                           "results: soft reset: the race ends without its screens\n", "mc_autosave: saved\n",
                           "race: left at a soft reset\n", "menu: soft reset (invitation): back to the title\n"});
    std::smatch miles;
    ASSERT_TRUE(std::regex_search(output, miles, std::regex("Miles: racer 0 type 0: .* = ([1-9][0-9]*)\n"))) << output;
    const std::vector<std::string> won =
        Lines(output.substr(0, output.find("RequestSoftReset")), std::regex("Achievement awarded: [0-9]+"));
    ASSERT_FALSE(won.empty()) << output;

    const std::string report = SaveReport(work / "nand");
    EXPECT_EQ(report.find("normalised"), std::string::npos) << report;
    std::smatch held;
    ASSERT_TRUE(std::regex_search(report, held, std::regex("profile 0: [^\n]*\n[^\n]*\n  achievements:([^\n]*)")))
        << report;
    for (const std::string& line : won)
        EXPECT_NE((held[1].str() + " ").find(" " + line.substr(line.rfind(' ') + 1) + " "), std::string::npos)
            << line << " in the save:\n" << report;
    const auto [next, loaded] = Play(work / "nand", 600, {"-tty", "script"});
    ASSERT_EQ(next, 0) << loaded;
    EXPECT_NE(loaded.find("mc_autoload: loaded\n"), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("frontend: profile 0 miles " + miles[1].str() + "\n"), std::string::npos) << loaded;
}

// The main job is an automatic run, which nobody watches: the soft reset
// stays off, so even a one-second time-out leaves its output as it was.
// And no sample input script, played to its last line, leaves the
// controllers idle for as long as the default time-out: a run of one never
// goes back to the title by itself. A held button or a stick off centre is
// activity (a tilt or the pointer alone is not: the count is on the safe
// side).
TEST(KartSoftReset, NeitherTheMainJobNorASampleInputScriptReachesTheTimeOut)
{
    // Programs of their own, whose heaps start alike to the byte.
    const auto mainJob = [](const std::string& extra) {
        TempDir work;
        std::filesystem::create_directory(work / "nand");
        const RunResult run = RunKart("--disc " + std::string(KART_SAMPLE_DISC) + " --nand " + work / "nand" +
                                      " --frames 6000 -mode race -autotest 1 -seed 1 -tty system -tty game -tty "
                                      "script " +
                                      extra);
        EXPECT_EQ(run.status, 0) << run.output;
        return std::regex_replace(run.output, std::regex("in [0-9.]+ s \\([0-9.]+ times real time\\)"), "in W s");
    };
    const std::string plain = mainJob("");
    EXPECT_NE(plain.find("race: done\n"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("RequestSoftReset"), std::string::npos) << plain;
    EXPECT_EQ(mainJob("-autotimeout 1"), plain);

    const int32_t timeOutSteps = VrnInputManager(0).m_iTimeoutDuration;
    size_t scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KART_CONTENT_DIR) + "/input")) {
        if (entry.path().extension() != ".input")
            continue;
        ++scripts;
        InputScript script;
        InputScriptError error{};
        ASSERT_TRUE(script.Load(entry.path().c_str(), &error)) << entry.path() << ": " << error.message;
        // A logic step is never shorter than a frame: frames idle bound the
        // steps idle.
        uint32_t idleSince = 0;
        uint32_t longest = 0;
        for (uint32_t frame = 0; frame <= script.LastFrame(); ++frame) {
            bool active = false;
            for (int c = 0; c < kInputScriptControllers && !active; ++c) {
                const InputScriptState* state = script.StateAt(c, frame);
                active = state != nullptr && state->present &&
                         (state->buttons != 0 || state->extButtons != 0 || state->stick[0] != 0 ||
                          state->stick[1] != 0 || state->stick2[0] != 0 || state->stick2[1] != 0 ||
                          state->keyCount != 0);
            }
            if (active)
                idleSince = frame + 1;
            else if (frame + 1 - idleSince > longest)
                longest = frame + 1 - idleSince;
        }
        EXPECT_LT(longest, static_cast<uint32_t>(timeOutSteps)) << entry.path();
    }
    EXPECT_GT(scripts, 20u);
}

} // namespace
