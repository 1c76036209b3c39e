// Every mode of "-mode" run as the game program on the sample disc, through
// the front-end scripts, as a person starts it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "FreePort.h"
#include "TestPaths.h"
#include "foundation/VornHash.h"
#include "WavFile.h"
#include "WavMeasure.h"

namespace {

struct KartRun {
    std::string output; // standard output and error
    int status = -1;    // the exit status; -1 when the program did not exit
    bool exitedCleanly = false;
};

// The game program on the sample disc with `arguments`, on the internal
// storage `nand`, started with its output read through a pipe.
FILE* StartKart(const std::filesystem::path& nand, const std::string& arguments)
{
    const std::string command = std::string(KART_PROGRAM) + " --disc " + KART_SAMPLE_DISC + " --nand " +
                                nand.string() + " -seed 1 -tty script " + arguments + " 2>&1";
    return popen(command.c_str(), "r");
}

// Reads the rest of a started game's output into `run` and waits for it.
void FinishKart(FILE* pipe, KartRun& run)
{
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.exitedCleanly = run.status == 0;
}

KartRun RunKart(const std::filesystem::path& nand, const std::string& arguments)
{
    KartRun run;
    if (FILE* pipe = StartKart(nand, arguments))
        FinishKart(pipe, run);
    return run;
}

// A fresh internal storage under `work`.
std::filesystem::path FreshNand(const TempDir& work, const std::string& name = "nand")
{
    const std::filesystem::path nand = work / name;
    std::filesystem::create_directory(nand);
    return nand;
}

// The groups (the whole line first) of each line of `text` that `pattern`
// matches whole.
using Groups = std::vector<std::string>;
std::vector<Groups> Matches(const std::string& text, const std::regex& pattern)
{
    std::vector<Groups> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, pattern))
            found.emplace_back(m.begin(), m.end());
    }
    return found;
}

// "mm:ss.hh" in hundredths.
int Hundredths(const std::string& time)
{
    return std::stoi(time.substr(0, 2)) * 6000 + std::stoi(time.substr(3, 2)) * 100 + std::stoi(time.substr(6, 2));
}

// An input script in which the remotes `channels` connect at once and
// stay at rest.
std::filesystem::path RemotesAtRest(const TempDir& work, const std::vector<int>& channels)
{
    const std::filesystem::path path = work / "remotes.input";
    std::ofstream out(path);
    for (int channel : channels)
        out << "0 remote" << channel << " alone acc=0,0,1\n";
    return path;
}

// Each mode prints what it does on the script channel, in order, and an
// automatic run of a mode that ends goes back to the system menu, which
// stops the program; the viewers and the track-editor viewer run until the
// frame limit, and an automatic online race without its service stops with
// the reason.
TEST(KartModes, EveryModeRunsThroughTheFrontEndAndPrintsWhatItDoes)
{
    struct Row {
        const char* mode;
        const char* arguments;
        std::vector<const char*> lines; // patterns of lines that follow one another
        bool ends;
        int status = 0;
    };
    const std::vector<Row> rows = {
        {"race", "-num_laps 1", {"race: lap 1/1 racer [0-7] .*", "race: result 8 racer .*", "race: done"}, true},
        {"mission_mode", "-track mission_first_steps", {"mission: mission_first_steps rank [A-E]+ score [0-9]+",
                                                        "race: done"}, true},
        {"time_trial", "-num_laps 1",
         {"time_trial: no saved ghost of blaze on harbour_easy: racing this run's best lap",
          "race: lap 1/1 racer 0 blaze .*", "time_trial: laps ([0-9:.-]+ ){3}best [0-9:.]+ ghost 00:00.00 record 1",
          "race: done"},
         true},
        {"split_screen", "-num_laps 1",
         {"split_screen: 2 views", "split_screen: view 0 racer 0 blaze", "split_screen: view 1 racer 1 marla",
          "race: result 8 .*", "race: done"},
         true},
        {"ai_test", "-num_laps 1 -car marla", {"ai_test: 8 computer racers, debug text and drawing on",
                                               "race: lap 1/1 racer 0 marla .*",
                                               "race: result 1 racer [0-7] [a-z]+ ai .*", "race: done"}, true},
        {"traffic_test", "-num_laps 1",
         {"traffic_test: 4 traffic cars", "traffic_test: [0-9]+ traffic spawn points free", "race: result 8 .*",
          "race: done"},
         true},
        {"car_viewer", "-car marla", {"car_viewer: marla, [0-9]+ vehicle animations",
                                      "car_viewer: menu Pick Surface, Show Grey Road, .*, Restart, Exit"}, false},
        {"tso_viewer", "", {"tso_viewer: harbour_easy with its editor file, blaze driving, the race standing still"},
         false},
        {"model_viewer", "", {"model_viewer: [1-9][0-9]* model files on the disc"}, false},
        // Without the online service it cannot sign in, says why and stops.
        {"network_test", "",
         {"kart: online: not signed in: no online key file: give --online-keys FILE",
          "netrace: not signed in: no online key file: give --online-keys FILE"},
         false, 1},
    };
    for (const Row& row : rows) {
        TempDir work;
        const KartRun run = RunKart(FreshNand(work), std::string("--frames 6000 -autotest 1 -tty system -mode ") +
                                                         row.mode + " " + row.arguments);
        EXPECT_EQ(run.status, row.status) << row.mode << "\n" << run.output;
        size_t at = 0;
        for (const char* line : row.lines) {
            std::smatch m;
            const std::string rest = run.output.substr(at);
            ASSERT_TRUE(std::regex_search(rest, m, std::regex(std::string("(^|\n)") + line + "\n")))
                << row.mode << ": no \"" << line << "\" in\n" << rest;
            at += static_cast<size_t>(m.position(0) + m.length(0)) - 1;
        }
        EXPECT_EQ(run.output.find("Console: return to menu") != std::string::npos, row.ends) << row.mode;
    }
}

// A time trial run twice on one storage: the first races its own best lap
// and the save keeps it; the second races that ghost, whose lap is the
// first run's best, and keeps a better lap only. The one kart's mix never
// reaches full scale.
TEST(KartModes, ASecondTimeTrialRacesTheGhostTheFirstKept)
{
    TempDir work;
    const std::filesystem::path nand = FreshNand(work);
    const std::regex results("time_trial: laps ([0-9:.]+) ([0-9:.]+) ([0-9:.]+) best ([0-9:.]+) ghost ([0-9:.]+) "
                             "record ([01])");
    const std::string wav = work / "trial.wav";
    const KartRun first = RunKart(nand, "--frames 6000 -autotest 1 -mode time_trial -car marla --audio-out " + wav);
    ASSERT_TRUE(first.exitedCleanly) << first.output;
    WavData mix;
    std::string error;
    ASSERT_TRUE(ReadWav(wav, &mix, &error)) << error;
    const WavLoudness loudness = MeasureLoudness(mix);
    EXPECT_GT(loudness.peak, 3000) << "the trial is heard";
    EXPECT_EQ(loudness.atFullScale, 0u) << DescribeLoudness(wav, loudness);
    EXPECT_NE(first.output.find("time_trial: no saved ghost of marla on harbour_easy"), std::string::npos);
    const std::vector<Groups> firstResults = Matches(first.output, results);
    ASSERT_EQ(firstResults.size(), 1u) << first.output;
    const std::string best = firstResults[0][4];
    EXPECT_EQ(best, std::min({firstResults[0][1], firstResults[0][2], firstResults[0][3]}));
    EXPECT_EQ(firstResults[0][5], "00:00.00") << "no saved ghost to race";
    EXPECT_EQ(first.output.find("raced the ghost file"), std::string::npos) << "no ghost file on the storage";

    const KartRun second = RunKart(nand, "--frames 6000 -autotest 1 -mode time_trial -car marla");
    ASSERT_TRUE(second.exitedCleanly) << second.output;
    EXPECT_NE(second.output.find("time_trial: racing the saved ghost of marla on harbour_easy"), std::string::npos)
        << second.output;
    const std::vector<Groups> secondResults = Matches(second.output, results);
    ASSERT_EQ(secondResults.size(), 1u) << second.output;
    EXPECT_EQ(secondResults[0][5], best) << "the ghost is the first run's best lap";
    EXPECT_EQ(secondResults[0][6] == "1", Hundredths(secondResults[0][4]) < Hundredths(best));

    // Another racer has no ghost of its own on the track.
    const KartRun other = RunKart(nand, "--frames 6000 -autotest 1 -mode time_trial -car blaze -num_laps 1");
    EXPECT_NE(other.output.find("time_trial: no saved ghost of blaze on harbour_easy"), std::string::npos)
        << other.output;
}

// A ghost file on the storage that is larger than one ghost's clip is
// refused for its size, and says so, whether it could be read (30,000
// bytes) or was too large to read at all (2,000,000): the time trial races
// on without it.
TEST(KartModes, AGhostFileLargerThanAGhostIsRefusedForItsSize)
{
    TempDir work;
    const std::filesystem::path nand = FreshNand(work);
    // Where the game keeps Blaze's ghost file of the harbour: the name hash
    // of its path, upper case with '/' (ResourceManagerWii::StoragePath).
    char hex[16], upper[16];
    std::snprintf(hex, sizeof hex, "%08x", Hash("blaze"));
    std::snprintf(upper, sizeof upper, "%08X", Hash("blaze"));
    char stored[32];
    std::snprintf(stored, sizeof stored, "%08x.bin",
                  Hash(("./RESOURCE/GHOSTS/" + std::string(upper) + "_HARBOUR_EASY.LAP.GZ").c_str()));
    const std::filesystem::path data = nand / "title/00010000/51374b45/data";
    std::filesystem::create_directories(data);
    for (const size_t size : {30000u, 2000000u}) {
        SCOPED_TRACE(size);
        std::ofstream(data / stored, std::ios::binary) << std::string(size, 'G');
        const KartRun run =
            RunKart(nand, "--frames 6000 -autotest 1 -mode time_trial -track harbour_easy -car blaze -num_laps 1");
        EXPECT_TRUE(run.exitedCleanly) << run.output;
        char refused[160];
        std::snprintf(refused, sizeof refused, "kart: the ghost file .\\Resource\\Ghosts\\%s_harbour_easy.lap.gz is %zu "
                      "bytes, more than a ghost's 24576: refused\n", std::string(hex).c_str(), size);
        EXPECT_NE(run.output.find(refused), std::string::npos) << refused << run.output;
        EXPECT_EQ(run.output.find("no ghost file"), std::string::npos);
        EXPECT_NE(run.output.find("time_trial: laps "), std::string::npos) << "the trial goes on";
    }
}

// A cup of two races: each race's points are added to the leaderboard,
// which is printed in order of the points after each race; the podium
// after the last race is the leaderboard's first three, and the cup ends
// with the program.
TEST(KartModes, ATwoRaceCupPrintsItsLeaderboardAfterEachRaceAndItsPodium)
{
    TempDir work;
    const KartRun run = RunKart(FreshNand(work), "--frames 12000 -autotest 1 -mode race -track HarbourCup");
    ASSERT_TRUE(run.exitedCleanly) << run.output;
    EXPECT_EQ(Matches(run.output, std::regex("cup: race ([12]) SingleRace on harbour_easy, 1 laps")).size(), 2u)
        << run.output;

    const std::regex place("cup: place ([1-8]) racer ([0-7]) ([a-z]+) points ([0-9]+) move (-1|0|1)");
    const std::vector<Groups> places = Matches(run.output, place);
    ASSERT_EQ(places.size(), 16u) << run.output;
    // Each race's result places with the points the leaderboard gave them.
    const std::vector<Groups> results =
        Matches(run.output, std::regex("race: result ([1-8]) racer ([0-7]) [a-z]+ ai [0-9:.]+"));
    ASSERT_EQ(results.size(), 16u);
    std::map<std::string, int> afterFirst;
    for (size_t race = 0; race < 2; ++race) {
        int previous = 1 << 30;
        std::map<std::string, int> gained;
        for (size_t i = 0; i < 8; ++i) {
            const Groups& line = places[race * 8 + i];
            EXPECT_EQ(std::stoul(line[1]), i + 1);
            const int points = std::stoi(line[4]);
            EXPECT_LE(points, previous) << line[0] << ": the leaderboard is in order of points";
            previous = points;
            gained[line[2]] = points - afterFirst[line[2]];
        }
        EXPECT_EQ(gained.size(), 8u) << "every racer once";
        // The race's winner gained the most, its last the least.
        EXPECT_GT(gained[results[race * 8][2]], gained[results[race * 8 + 7][2]]);
        if (race == 0)
            for (size_t i = 0; i < 8; ++i)
                afterFirst[places[i][2]] = std::stoi(places[i][4]);
    }
    const std::vector<Groups> podium = Matches(run.output, std::regex("cup: podium ([1-3]) racer ([0-7]) [a-z]+"));
    ASSERT_EQ(podium.size(), 3u) << run.output;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(podium[i][2], places[8 + i][2]) << "podium " << i + 1;
    const size_t complete = run.output.find("cup: HarbourCup complete");
    EXPECT_NE(complete, std::string::npos);
    EXPECT_LT(run.output.find("cup: podium 3"), complete);
}

// Split screen with remotes 0 and 2 connected: two views, each following
// the racer of its remote, both racers people's.
TEST(KartModes, SplitScreenGivesEachRemoteItsRacerAndView)
{
    TempDir work;
    const KartRun run = RunKart(FreshNand(work), "--frames 6000 -autotest 1 -num_laps 1 -mode split_screen --input " +
                                                 RemotesAtRest(work, {0, 2}).string());
    ASSERT_TRUE(run.exitedCleanly) << run.output;
    const std::vector<Groups> views =
        Matches(run.output, std::regex("split_screen: view ([0-9]) racer ([0-9]+) [a-z]+"));
    ASSERT_EQ(views.size(), 2u) << run.output;
    EXPECT_NE(run.output.find("split_screen: 2 views\n"), std::string::npos);
    for (size_t view = 0; view < views.size(); ++view)
        EXPECT_EQ(views[view][2], std::to_string(view)) << views[view][0];
    const std::vector<Groups> humans =
        Matches(run.output, std::regex("race: result [1-8] racer ([0-7]) [a-z]+ human [0-9:.]+"));
    ASSERT_EQ(humans.size(), 2u) << run.output;
    EXPECT_NE(humans[0][1], humans[1][1]);
    for (const Groups& human : humans)
        EXPECT_LT(std::stoi(human[1]), 2) << human[0];

    // Three remotes: three views.
    const KartRun three = RunKart(FreshNand(work, "three"), "--frames 2000 -mode split_screen --input " +
                                                            RemotesAtRest(work, {0, 1, 3}).string());
    EXPECT_NE(three.output.find("split_screen: 3 views\nsplit_screen: view 0 racer 0 blaze\n"
                                "split_screen: view 1 racer 1 marla\nsplit_screen: view 2 racer 2 blaze\n"),
              std::string::npos)
        << three.output;
}

// Remote 0 drives the car viewer's menu: a row that switches something
// names what it switches to and then the way back, a stepping row steps,
// and "Exit" leaves the viewer and the race, which ends an automatic run.
TEST(KartModes, TheCarViewersMenuDoesWhatItsRowsSayAndExitLeaves)
{
    TempDir work;
    const std::filesystem::path input = work / "menu.input";
    {
        std::ofstream out(input);
        out << "0 remote0 alone acc=0,0,1\n";
        int frame = 800;
        const auto press = [&out, &frame](const char* button) {
            out << frame << " remote0 alone acc=0,0,1 buttons=" << button << "\n"
                << frame + 4 << " remote0 alone acc=0,0,1\n";
            frame += 20;
        };
        press("A"); // Pick Surface
        press("A");
        press("down");
        press("A"); // Show Grey Road
        press("A"); // Hide Grey Road
        for (int row = 1; row < 18; ++row)
            press("down");
        press("A"); // Exit
    }
    const KartRun run = RunKart(FreshNand(work), "--frames 4000 -autotest 1 -tty system -mode car_viewer --input " +
                                                     input.string());
    ASSERT_TRUE(run.exitedCleanly) << run.output;
    const std::vector<Groups> picks = Matches(run.output, std::regex("car_viewer: (surface [a-z]+|[A-Z][A-Za-z ]+)"));
    ASSERT_EQ(picks.size(), 5u) << run.output;
    EXPECT_NE(picks[0][1], picks[1][1]) << "the next surface";
    EXPECT_EQ(picks[0][1].rfind("surface ", 0), 0u);
    EXPECT_EQ(picks[2][1], "Show Grey Road");
    EXPECT_EQ(picks[3][1], "Hide Grey Road");
    EXPECT_EQ(picks[4][1], "Exit");
    const size_t done = run.output.find("race: done");
    EXPECT_NE(done, std::string::npos);
    EXPECT_NE(run.output.find("Console: return to menu", done), std::string::npos);
}

// Each viewer listens on the preview link; the model tool sends it the
// mine's model once the viewer is up, and the viewer takes it in: the car
// viewer shows it with its animation beside the racer.
TEST(KartModes, TheViewersReceiveAModelOverThePreviewLink)
{
    struct Row {
        const char* mode;
        const char* channel;
        const char* entered; // the viewer is up
        const char* shown;   // it shows the model, when it says so
    };
    const Row rows[] = {
        {"car_viewer", "carviewer", "car_viewer: blaze, ", "car_viewer: preview model received, 1 animations\n"},
        {"model_viewer", "modelviewer", "model_viewer: ", nullptr},
    };
    for (const Row& row : rows) {
        TempDir work;
        const uint16_t port = FreePort();
        ASSERT_NE(port, 0);
        FILE* game = StartKart(FreshNand(work), std::string("--frames 2000 --clock realtime:8 -mode ") + row.mode +
                                                    " -tty " + row.channel + " --preview-link " + std::to_string(port));
        ASSERT_NE(game, nullptr);
        // The tool starts once the link listens, so that a start slowed by a
        // busy machine is not taken for a game that does not answer.
        KartRun viewer;
        char line[4096];
        while (viewer.output.find("Listening on port ") == std::string::npos &&
               std::fgets(line, sizeof line, game) != nullptr)
            viewer.output += line;
        const std::string tool = (std::filesystem::path(KART_PROGRAM).parent_path() / "kartpreview").string() +
                                 " --timeout 30 --port " + std::to_string(port) + " " + KART_CONTENT_DIR +
                                 "/models/mine.model 2>&1";
        const int sent = std::system(tool.c_str());
        FinishKart(game, viewer);
        EXPECT_EQ(sent, 0) << row.mode;
        ASSERT_TRUE(viewer.exitedCleanly) << viewer.output;
        const size_t entered = viewer.output.find(row.entered);
        const size_t got = viewer.output.find("got file: \"" + std::string(KART_CONTENT_DIR) + "/models/mine.model\"");
        ASSERT_NE(entered, std::string::npos) << viewer.output;
        ASSERT_NE(got, std::string::npos) << viewer.output;
        EXPECT_LT(entered, got) << row.mode;
        if (row.shown != nullptr) {
            const size_t shown = viewer.output.find(row.shown);
            ASSERT_NE(shown, std::string::npos) << viewer.output;
            EXPECT_LT(got, shown);
        }
    }
}

} // namespace
