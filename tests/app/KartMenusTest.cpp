#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "GLTestSupport.h"
#include "KartOutput.h"
#include "RunKart.h"
#include "TestPaths.h"

// The front end's menus played through input scripts by the game program:
// the title, the lists, a race started from them and the profiles.

namespace {

const std::string kMenuInput = std::string(KART_CONTENT_DIR) + "/input/menu.input";
const std::string kTimeTrialGhostInput = std::string(KART_CONTENT_DIR) + "/input/time_trial_ghost.input";

// The game program on the sample disc with the internal storage `nand`
// and `options`; its output, standard error included.
std::string RunMenus(const std::filesystem::path& nand, int frames, const std::string& options)
{
    const RunResult run = RunKart("--disc " + std::string(KART_SAMPLE_DISC) + " --nand " + nand.string() +
                                  " --frames " + std::to_string(frames) + " -seed 1 -tty script " + options);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

// An input script for one controller, `device` ("remote0 nunchuk", "pad0
// on", ...), connected at frame 0 with `rest` (its state between presses):
// from frame 400 (the title shows by then on a fresh storage) one press
// every 20 frames, held for 4. A press is the fields the controller holds
// ("buttons=A", "stick=0,-1"), or "wait N" for N frames more. `end` gets
// the frame after the last press.
std::string Script(const std::string& device, const std::string& rest, const std::vector<std::string>& presses,
                   int* end = nullptr)
{
    const std::string idle = " " + device + " " + rest + "\n";
    std::string text = "0" + idle;
    int frame = 400;
    for (const std::string& press : presses) {
        if (press.rfind("wait ", 0) == 0) {
            frame += std::stoi(press.substr(5));
            continue;
        }
        text += std::to_string(frame) + " " + device + " " + rest + " " + press + "\n" + std::to_string(frame + 4) +
                idle;
        frame += 20;
    }
    if (end != nullptr)
        *end = frame;
    return text;
}

// The same for remote 0 with its nunchuk (the window's keyboard), a press
// being "A", "B", "2", a stick direction ("up", "down", "left", "right")
// or "wait N".
std::string Presses(const std::vector<std::string>& presses, int* end = nullptr)
{
    std::vector<std::string> fields;
    for (const std::string& press : presses)
        fields.push_back(press == "up"      ? "stick=0,1"
                         : press == "down"  ? "stick=0,-1"
                         : press == "left"  ? "stick=-1,0"
                         : press == "right" ? "stick=1,0"
                         : press.rfind("wait ", 0) == 0 ? press
                                                        : "buttons=" + press);
    return Script("remote0 nunchuk", "", fields, end);
}

std::string Write(const TempDir& work, const std::string& name, const std::string& text)
{
    const std::string path = work / name;
    std::ofstream(path) << text;
    return path;
}

// The menu input script, as a person plays it on a fresh storage: the
// title, Single race, the Harbour, Blaze, one lap, the race driven and its
// results, then back from the options to the first list.
TEST(KartMenus, TheMenuInputScriptRacesASingleRaceAndComesBackToTheMenu)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string output = RunMenus(work / "nand", 5100, "--input " + kMenuInput);
    ExpectInOrder(output, {"menu: title\n", "menu: screen main (7 rows)\n", "menu: main: Single race\n",
                           "menu: screen track (1 rows)\n", "menu: track: Harbour\n", "menu: screen racer (26 rows)\n",
                           "menu: racer: Blaze\n", "menu: screen options (4 rows)\n", "menu: options: laps 1\n",
                           "menu: start race on harbour_easy with blaze, 1 laps, Easy, items All\n",
                           "race: lap 1/1 racer 0 blaze ", "race: done\n", "menu: back from the race to options\n",
                           "menu: back to racer\n", "menu: back to track\n", "menu: back to main\n"});
    const std::vector<std::string> results = Lines(output, std::regex("race: result [1-8] racer [0-7] .*"));
    EXPECT_EQ(results.size(), 8u) << output;
    EXPECT_EQ(Lines(output, std::regex("race: result [1-8] racer 0 blaze human .*")).size(), 1u) << output;
}

// The race the menus start is the command line's for the same choices: the
// menu script's choices (up to its race) in an automatic run, whose
// computer drives racer 0, give the results of "-mode race -track
// harbour_easy -car blaze -num_laps 1" with the same controller plugged in.
TEST(KartMenus, TheMenusRaceIsTheCommandLinesRace)
{
    TempDir work;
    std::ifstream in(kMenuInput);
    std::string script;
    for (std::string line; std::getline(in, line) && line != "# the race";)
        script += line + "\n";
    const std::string menus = Write(work, "menus.input", script);
    const std::string plugged = Write(work, "plugged.input", "0 remote0 nunchuk\n");
    std::filesystem::create_directory(work / "a");
    std::filesystem::create_directory(work / "b");
    const std::string chosen = RunMenus(work / "a", 6000, "--input " + menus + " -autotest 1");
    const std::string given = RunMenus(work / "b", 6000,
                                  "--input " + plugged +
                                      " -autotest 1 -mode race -track harbour_easy -car blaze -num_laps 1");
    Find(chosen, "menu: start race on harbour_easy with blaze, 1 laps, Easy, items All\n");
    const std::regex result("race: result .*");
    EXPECT_EQ(Lines(chosen, result).size(), 8u) << chosen;
    EXPECT_EQ(Lines(chosen, result), Lines(given, result));
}

// A cup chosen in the menus has no lap count of the menus' own: its races
// keep the cup's, and its line says them.
TEST(KartMenus, ACupStartedFromTheMenusSaysTheLapsOfItsRaces)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string presses = Write(work, "cup.input", Presses({"A", "down", "down", "A", "A", "A", "A"}));
    const std::string output = RunMenus(work / "nand", 2000, "--input " + presses + " -autotest 1");
    ExpectInOrder(output, {"menu: main: Cup\n", "menu: start race on HarbourCup with blaze, Easy, items All\n",
                           "cup: race 1 SingleRace on harbour_easy, 1 laps\n"});
}

// The menu script's choices up to its race (a one-lap single race), then
// the race's own presses from frame 906, remote 0 with its nunchuk: A
// through the intros, then A held to drive on, `pauses` after it.
std::string MenusThenRace(const std::string& pauses)
{
    std::ifstream in(kMenuInput);
    std::string script;
    for (std::string line; std::getline(in, line) && line != "# the race";)
        script += line + "\n";
    for (int frame = 906; frame < 1406; frame += 100)
        script += std::to_string(frame) + " remote0 nunchuk buttons=A\n" + std::to_string(frame + 4) +
                  " remote0 nunchuk\n";
    return script + "1406 remote0 nunchuk buttons=A\n" + pauses;
}

// The race clock a pause line gives ("pause: racer 0 paused the race at
// 00'05'140"), from the `n`-th such line of `kind`.
std::string PauseClock(const std::string& output, const std::string& kind, size_t n)
{
    const std::vector<std::string> lines = Lines(output, std::regex("pause: " + kind + " at .*"));
    return n < lines.size() ? lines[n].substr(lines[n].rfind(' ') + 1) : "";
}

// A race the menus started: + pauses it (the race clock stands still for
// the two seconds the menu shows), B goes back to the race; + again, down
// twice to Quit and A leave it. No results are shown: the race's flow
// gives its miles and saves, and the menus come back where they were.
TEST(KartMenus, APausedRaceGoesOnAndTheNextPauseQuitsItForTheMenus)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string presses =
        Write(work, "pause.input",
              MenusThenRace("1700 remote0 nunchuk buttons=+\n1704 remote0 nunchuk\n"
                            "1820 remote0 nunchuk buttons=B\n1824 remote0 nunchuk buttons=A\n"
                            "2000 remote0 nunchuk buttons=+\n2004 remote0 nunchuk\n"
                            "2020 remote0 nunchuk stick=0,-1\n2024 remote0 nunchuk\n"
                            "2040 remote0 nunchuk stick=0,-1\n2044 remote0 nunchuk\n"
                            "2060 remote0 nunchuk buttons=A\n2064 remote0 nunchuk\n"));
    const std::string output = RunMenus(work / "nand", 2600, "--input " + presses);
    ExpectInOrder(output, {"menu: start race on harbour_easy with blaze, 1 laps, Easy, items All\n",
                           "pause: racer 0 paused the race at ", "pause: continue at ",
                           "pause: racer 0 paused the race at ", "pause: quit at ", "mc_autosave: saved\n",
                           "race: left from the pause menu\n", "menu: back from the race to options\n"});
    const std::string first = PauseClock(output, "racer 0 paused the race", 0);
    EXPECT_FALSE(first.empty()) << output;
    EXPECT_EQ(PauseClock(output, "continue", 0), first) << "the clock stood still";
    EXPECT_GT(PauseClock(output, "racer 0 paused the race", 1), first) << "and ran on after";
    EXPECT_EQ(PauseClock(output, "quit", 0), PauseClock(output, "racer 0 paused the race", 1));
    EXPECT_EQ(output.find("race: result"), std::string::npos) << output;
    EXPECT_EQ(output.find("race: lap"), std::string::npos) << output;
    EXPECT_EQ(output.find("race: done"), std::string::npos) << output;
}

// Retry in the pause menu starts the race again: its intro and countdown,
// laps counted from the new start, and its results at the end.
TEST(KartMenus, RetryInThePauseMenuStartsTheRaceAgain)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string presses =
        Write(work, "retry.input",
              MenusThenRace("1700 remote0 nunchuk buttons=+\n1704 remote0 nunchuk\n"
                            "1720 remote0 nunchuk stick=0,-1\n1724 remote0 nunchuk\n"
                            "1740 remote0 nunchuk buttons=A\n"));
    const std::string output = RunMenus(work / "nand", 8000, "--input " + presses);
    ExpectInOrder(output, {"pause: racer 0 paused the race at ", "pause: retry at ", "race: started again\n",
                           "race: lap 1/1 racer 0 blaze ", "race: result 1 ", "race: done\n",
                           "menu: back from the race to options\n"});
    EXPECT_EQ(Lines(output, std::regex("race: result [1-8] racer [0-7] .*")).size(), 8u) << output;
    EXPECT_EQ(Lines(output, std::regex("race: lap 1/1 racer 0 .*")).size(), 1u) << "one race's lap" << output;
}

// Each of the game's controllers drives the menus its own way: from the
// title, down to Time trial, chosen, and back from its tracks. A remote
// alone is held sideways (its right is up, 2 chooses, 1 goes back); a
// classic controller and a GameCube pad use their D-pad or stick, A and B
// (the pad's START passes the title); a remote's pointer highlights the
// row it points at, which A chooses.
TEST(KartMenus, EachControllerDrivesTheMenus)
{
    struct Row {
        const char* device;
        const char* rest;
        std::vector<std::string> presses;
    };
    // The second row's pointer rests in the middle of the screen, right of
    // the list, and points at Time trial (its row spans 0.247 to 0.311 of
    // the screen's height) for its presses.
    const std::vector<Row> rows = {
        {"remote0 alone", "acc=0,0,1", {"buttons=2", "wait 40", "buttons=left", "buttons=2", "wait 20", "buttons=1"}},
        {"remote0 alone",
         "acc=0,0,1",
         {"buttons=A", "wait 40", "pointer=-0.6,-0.47", "buttons=A pointer=-0.6,-0.47", "wait 20", "buttons=B"}},
        {"remote0 classic", "", {"buttons=A", "wait 40", "buttons=down", "buttons=A", "wait 20", "buttons=B"}},
        {"pad0 on", "", {"buttons=START", "wait 40", "stick=0,-1", "buttons=A", "wait 20", "buttons=B"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.device) + " " + row.rest);
        TempDir work;
        std::filesystem::create_directory(work / "nand");
        int end = 0;
        const std::string input = Write(work, "input", Script(row.device, row.rest, row.presses, &end));
        const std::string output = RunMenus(work / "nand", end + 40, "--input " + input);
        ExpectInOrder(output, {"menu: title\n", "menu: screen main (7 rows)\n", "menu: main: Time trial\n",
                               "menu: screen track (1 rows)\n", "menu: back to main\n"});
    }
}

// A time trial a person plays from the menus (the time-trial ghost input
// script) ends at its retry-or-quit menu, where 2 keeps a ghost file of
// the best lap on the storage; the next time trial of that racer on that
// track races it.
TEST(KartMenus, AGhostFileKeptAtTheTimeTrialsRetryMenuIsRacedByTheNext)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::string trial = RunMenus(work / "nand", 4200, "--input " + kTimeTrialGhostInput);
    ExpectInOrder(trial, {"menu: start time_trial on harbour_easy with blaze, 1 laps", "time_trial: laps ",
                          "results: time trial over: 2 keeps a ghost file of the best lap\n", "race: done\n",
                          "menu: back from the race to options\n"});

    const std::string next =
        RunMenus(work / "nand", 6000, "-autotest 1 -mode time_trial -track harbour_easy -car blaze -num_laps 1");
    EXPECT_EQ(Lines(next, std::regex("time_trial: raced the ghost file [0-9a-f]{8}_harbour_easy\\.lap\\.gz")).size(),
              1u)
        << next;
}

// A profile made in the menus takes the race raced with it; switched back,
// the first profile has none, and the new one keeps its own.
TEST(KartMenus, AProfileMadeAndSwitchedInTheMenusKeepsItsOwnRecord)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    // The title; Profile; the first empty slot; "A", "N" (down and three
    // right), "N" again, "A" (up and three left); Done below the grid; then
    // from Profile down (round to Single race) a one-lap race of Blaze's on
    // the Harbour.
    const std::string make = Write(
        work, "make.input",
        Presses({"A",     "wait 20", "down", "down", "down", "down", "down", "down", "A",    "wait 20", "down", "A",
                 "wait 20", "A",      "down", "right", "right", "right", "A",   "A",    "up",   "left",  "left",
                 "left",  "A",       "down", "down", "down", "down", "right", "right", "A",  "wait 100", "down",
                 "A",     "wait 20", "A",    "wait 20", "A",  "wait 40", "up",   "up",   "up",   "left",  "left",
                 "down",  "down",    "down", "A"}));
    const std::string first = RunMenus(work / "nand", 6000, "--input " + make + " -autotest 1");
    ExpectInOrder(first, {"menu: screen name\n", "menu: new profile 1 ANNA\n", "menu: profile 1 ANNA\n",
                          "menu: start race on harbour_easy with blaze, 1 laps", "race: done\n"});
    std::string report = SaveReport(work / "nand");
    ExpectInOrder(report, {"current profile: 1\n", "profile 0: \"PLAYER\"\n", "races 0,", "profile 1: \"ANNA\"\n",
                           "races 1,"});

    // The title; Profile, its highlight on ANNA's; PLAYER's chosen.
    const std::string back = Write(work, "back.input",
                                   Presses({"A", "wait 20", "down", "down", "down", "down", "down", "down", "A",
                                            "wait 20", "up", "A", "wait 100"}));
    const std::string second = RunMenus(work / "nand", 1000, "--input " + back);
    ExpectInOrder(second, {"menu: title\n", "menu: screen profile (4 rows)\n", "menu: profile 0 PLAYER\n"});
    report = SaveReport(work / "nand");
    ExpectInOrder(report, {"current profile: 0\n", "profile 0: \"PLAYER\"\n", "races 0,", "profile 1: \"ANNA\"\n",
                           "races 1,"});
}

// Every row of every list leads on (a list, the options changing, a
// profile chosen or named), and back leaves every screen: the first list's
// seven rows each open their screen (the online page, without a service
// here, says it cannot be reached); every racer the disc has (its racer
// set-ups, but for the traffic van) opens the options; each option row
// changes its value; the cup, the mission and each profile slot open
// theirs; back from the first list is the title.
TEST(KartMenus, EveryRowLeadsOnAndBackLeavesEveryScreen)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    const std::vector<std::pair<std::string, std::string>> modes = {
        {"Single race", "track"}, {"Time trial", "track"},  {"Cup", "cup"},      {"Missions", "mission"},
        {"Split screen", "track"}, {"Online race", "notice"}, {"Profile", "profile"}};
    std::vector<std::string> presses = {"A", "wait 20"};
    std::vector<std::string> expected = {"menu: title\n"};
    for (const auto& [label, screen] : modes) {
        presses.insert(presses.end(), {"A", "wait 20", "B", "down"});
        expected.insert(expected.end(),
                        {"menu: main: " + label + "\n", "menu: screen " + screen + " (", "menu: back to main\n"});
    }
    // Single race: the track, then each racer and back.
    presses.insert(presses.end(), {"A", "wait 20", "A", "wait 20"});
    expected.insert(expected.end(), {"menu: main: Single race\n", "menu: track: Harbour\n", "menu: screen racer (26 rows)\n"});
    constexpr int kRacers = 26;
    for (int i = 0; i < kRacers; ++i) {
        presses.insert(presses.end(), {"A", "wait 20", "B", "down"});
        expected.insert(expected.end(), {"menu: screen options (4 rows)\n", "menu: back to racer\n"});
    }
    // The options: Laps, Difficulty and Items each changed by A; back to the
    // first list.
    presses.insert(presses.end(), {"A", "wait 20", "up", "up", "up", "A", "down", "A", "down", "A", "B", "B", "B"});
    expected.insert(expected.end(), {"menu: options: laps ", "menu: options: difficulty Medium\n",
                                     "menu: options: items Off\n", "menu: back to main\n"});
    // The cup and the mission lead to the racers.
    presses.insert(presses.end(), {"down", "down", "A", "wait 20", "A", "wait 20", "B", "B", "down", "A", "wait 20",
                                   "A", "wait 20", "B", "B"});
    expected.insert(expected.end(), {"menu: cup: Harbour Cup\n", "menu: screen racer (", "menu: back to cup\n",
                                     "menu: mission: First Steps\n", "menu: screen racer (", "menu: back to mission\n",
                                     "menu: back to main\n"});
    // The profiles: the current one chosen again, then each empty slot's
    // name entry opened and left; back to the first list, and to the title.
    presses.insert(presses.end(), {"down", "down", "down", "A", "wait 20", "A", "wait 60", "A", "wait 20"});
    expected.insert(expected.end(), {"menu: screen profile (", "menu: profile 0 PLAYER\n", "menu: back to main\n",
                                     "menu: screen profile ("});
    for (int slot = 1; slot < 4; ++slot) {
        presses.insert(presses.end(), {"down", "A", "wait 20", "B", "wait 20"});
        expected.insert(expected.end(), {"menu: screen name\n", "menu: back to profile\n"});
    }
    presses.insert(presses.end(), {"B", "B"});
    expected.insert(expected.end(), {"menu: back to main\n", "menu: title\n"});

    int end = 0;
    const std::string input = Write(work, "walk.input", Presses(presses, &end));
    const std::string output = RunMenus(work / "nand", end + 60, "--input " + input + " -tty game");
    ExpectInOrder(output, expected);

    // The racers chosen are the disc's racer set-ups.
    std::set<std::string> chosen, registered;
    for (const std::string& line : Lines(output, std::regex("menu: racer: .*")))
        chosen.insert(line.substr(std::string("menu: racer: ").size()));
    std::smatch m;
    for (const std::string& line : Lines(output, std::regex("SetupManager: racer setup \"[a-z]+\" registered.*")))
        if (std::regex_search(line, m, std::regex("\"([a-z]+)\"")) && m[1] != "van")
            registered.insert(std::string(1, static_cast<char>(m[1].str()[0] - 'a' + 'A')) + m[1].str().substr(1));
    EXPECT_EQ(registered.size(), static_cast<size_t>(kRacers));
    EXPECT_EQ(chosen, registered);
}

// The front end as a person sees it (--frame-out): the title with snow
// falling over it and its prompt in a framed box; the first list and the
// racers (on Single race, then on Marla, the second racer): the panel of
// rows on the left with the highlighted row's bar, the header and the
// hints, the showcase's racer standing under its scene's marker in the
// open right half, and the driver's portrait in its frame top right, drawn
// through the 3D callback; and the racers scrolled by one, the rows
// sliding up past the panel's clip. Each matches its golden picture checked
// by eye (KART_UPDATE_GOLDENS=1 rewrites them). The racers' picture is also
// the README's.
TEST(KartMenus, TheTitleTheListsAndTheirScrollLookAsTheirGoldens)
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    std::vector<std::string> presses = {"wait 100", "A", "wait 60", "A", "wait 20", "A", "wait 20", "down", "wait 40"};
    // Down to the list's last row shown, then past it (timed so that frame
    // 900 falls half way through the slide).
    for (int row = 0; row < 7; ++row)
        presses.push_back("down");
    presses.insert(presses.end(), {"wait 34", "down"});
    const std::string input = Write(work, "look.input", Presses(presses));
    RunMenus(work / "nand", 900, "--input " + input + " --video gl --frame-out " + (work / "frames") + ":20");
    struct Shot {
        const char* name;
        int frame;
    };
    const auto gold = [](const uint8_t* p) { return p[0] > 200 && p[1] > 150 && p[2] < 90; };
    for (const auto& [picture, frame] : {Shot{"title", 480}, Shot{"menu", 560}, Shot{"racers", 700}, Shot{"scrolled", 900}}) {
        SCOPED_TRACE(picture);
        std::vector<uint8_t> rgb;
        uint32_t width = 0, height = 0;
        char name[32];
        std::snprintf(name, sizeof name, "frames/frame_%06d.png", frame);
        ASSERT_TRUE(gl_test::ReadPng(work / name, rgb, width, height));
        ASSERT_EQ(size_t{width} * height * 3, rgb.size());
        const auto at = [&](uint32_t x, uint32_t y) { return &rgb[(size_t{y} * width + x) * 3]; };
        const std::string shot = picture;
        if (shot == "title") {
            EXPECT_TRUE(gold(at(206, 388))) << "the prompt's box, its gold border";
            uint32_t flakes = 0;
            for (uint32_t y = 60; y < 330; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    flakes += at(x, y)[0] > 240 && at(x, y)[1] > 240 && at(x, y)[2] > 240 ? 1 : 0;
            EXPECT_GT(flakes, 60u) << "snow";
        } else if (shot == "scrolled") {
            // The bar moving onto the last row shows only above the clip.
            uint32_t above = 0, below = 0;
            for (uint32_t x = 40; x < 260; ++x) {
                above += gold(at(x, 366)) ? 1 : 0;
                below += gold(at(x, 372)) ? 1 : 0;
            }
            EXPECT_GT(above, 150u);
            EXPECT_EQ(below, 0u);
        } else {
            const uint32_t barY = shot == "menu" ? 90 : 122;
            const uint8_t* bar = at(width / 4, barY);
            EXPECT_GT(bar[0], bar[2] + 100) << "the highlight's orange bar";
            EXPECT_LT(at(width / 4, barY + 64)[0], 60) << "a row below it, on the dark panel";
            EXPECT_TRUE(gold(at(497, 120))) << "the portrait's frame";
        }
        gl_test::ExpectMatchesGolden(rgb, width, height,
                                     std::string(KART_SOURCE_DIR) + "/tests/app/goldens/" + picture + ".png", 12,
                                     width * height / 200);
    }
}

} // namespace
