#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "KartOutput.h"
#include "TestPaths.h"
#include "foundation/VornHash.h"

// The sample disc's missions played from the command line by the game
// program, each once for the whole suite (ctest runs the suite as one
// test): its cases read the same runs, which take most of its time.

namespace {

enum Driver { kComputer, kHanded, kScript };

struct Sample {
    const char* mission;
    Driver driver;
    const char* atLeast;         // the worst grade that passes
    const char* input = nullptr; // kScript's input script
    int seed = 1;                // the race whose luck the win is
    int frames = 6000;           // the run, to the save after the results
};

const Sample kSamples[] = {
    {"mission_first_steps", kHanded, "D"},         {"mission_harbour_sprint", kHanded, "D"},
    {"mission_race", kComputer, "D"},
    {"mission_race_distance", kScript, "A", "race_distance.input"},
    {"mission_race_hybrid", kComputer, "D"},       {"mission_time_remaining", kComputer, "D"},
    {"mission_time_taken", kComputer, "D"},        {"mission_time_trial", kComputer, "E"},
    {"mission_collect", kComputer, "D"},           {"mission_avoid", kComputer, "D"},
    {"mission_above_speed", kComputer, "D"},       {"mission_boost", kComputer, "D"},
    {"mission_drift", kHanded, "D", nullptr, 9},               {"mission_jump", kComputer, "D"},
    {"mission_demolition", kComputer, "E"},        {"mission_dont_be_last", kComputer, "D"},
    {"mission_dont_crash", kComputer, "D"},        {"mission_dont_crash_insta", kComputer, "E"},
    {"mission_hit_contest", kComputer, "D", nullptr, 2}, {"mission_infinite_revenge", kComputer, "D", nullptr, 2},
    {"mission_revenge_battle", kComputer, "E"},    {"mission_revenge_control", kHanded, "B", nullptr, 6},
    {"mission_tag", kComputer, "E"},               {"mission_missile_tag", kComputer, "E"},
    {"mission_missile_shoot", kComputer, "E"},     {"mission_eliminator", kComputer, "D"},
    {"mission_beat_the_time", kComputer, "E"},     {"Mission_CaptureTheFlag", kComputer, "B", nullptr, 7},
    {"Mission_CaptureTheFlag", kScript, "D", "ctf.input", 2},
    // The person's kart falls in the water until it goes back to its grid
    // slot, twice, and the race's two minutes run out before it drives its
    // lap again: its results come at the time limit.
    {"Mission_BattleArena", kScript, "D", "battle_arena.input", 1, 9000},
    {"mission_battle_race", kHanded, "D", nullptr, 3},
    {"mission_boss_battle", kComputer, "A", nullptr, 2},       {"Mission_Grab", kComputer, "D"},
    {"Mission_KingOfTheHill", kScript, "D", "king_of_the_hill.input"}, {"mission_zone_attack", kComputer, "D"},
    {"mission_car_soccer", kHanded, "D", nullptr, 6},
    {"mission_musical_parking", kScript, "A", "musical_parking.input"},
    {"mission_treasure_shunt", kComputer, "D"},    {"mission_bomb_tag", kComputer, "D"},
    {"mission_cat_and_mouse", kComputer, "D"},     {"mission_gates", kHanded, "D"},
    {"mission_time_gates", kComputer, "D"},        {"mission_car_target", kComputer, "D"},
    {"mission_air_time", kComputer, "D"},
    {"mission_growing_pains", kScript, "A", "growing_pains.input"},
    {"mission_do_the_math", kComputer, "E"},       {"mission_odd_one_out", kComputer, "E"},
    {"mission_memorize_sequence", kComputer, "E"}, {"mission_match_the_total", kComputer, "E"},
};

// Who drives racer 0: a computer racer, a person's racer that the automatic
// run hands to the computer on the grid (content/input/race.input only
// connects the remote), or a person's racer that an input script of
// content/input drives in a run that is not automatic.
std::string Driven(const Sample& sample)
{
    const std::string input = " -car blaze --input " + std::string(KART_CONTENT_DIR) + "/input/";
    switch (sample.driver) {
    case kComputer: return " -autotest 1";
    case kHanded: return " -autotest 1" + input + "race.input";
    case kScript: return input + sample.input;
    }
    return "";
}

// A run of the game program: what it printed (standard error joined) and
// its exit status.
struct GameRun {
    std::string output;
    int status = -1;
    bool Succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs `commands` a few at a time (each a kart command line) and gives their
// runs in the same order.
std::vector<GameRun> RunAFewAtATime(const std::vector<std::string>& commands)
{
    constexpr size_t kAtOnce = 4;
    std::vector<GameRun> runs(commands.size());
    for (size_t first = 0; first < commands.size(); first += kAtOnce) {
        const size_t last = std::min(first + kAtOnce, commands.size());
        std::vector<FILE*> pipes;
        for (size_t i = first; i < last; ++i)
            pipes.push_back(popen((commands[i] + " 2>&1").c_str(), "r"));
        for (size_t i = first; i < last; ++i) {
            FILE* pipe = pipes[i - first];
            if (pipe == nullptr)
                continue;
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                runs[i].output.append(buffer, n);
            runs[i].status = pclose(pipe);
        }
    }
    return runs;
}

// A mission played on the storage `nand` from `seed`, racer 0 driven as
// `driven` says.
std::string MissionCommand(const std::filesystem::path& nand, const std::string& mission, const std::string& driven,
                           int seed = 1, int frames = 6000)
{
    return std::string(KART_PROGRAM) + " --disc " + KART_SAMPLE_DISC + " --nand " + nand.string() + " --frames " +
           std::to_string(frames) + " -mode mission_mode -track " + mission + " -seed " + std::to_string(seed) + " -tty script" +
           driven;
}

class SampleMissions : public testing::Test {
protected:
    // Every sample played once, each on a fresh storage of its own that the
    // run saved to.
    static void SetUpTestSuite()
    {
        s_storage = new std::vector<TempDir>(std::size(kSamples));
        std::vector<std::string> commands;
        for (size_t i = 0; i < std::size(kSamples); ++i) {
            const std::filesystem::path nand = (*s_storage)[i] / "nand";
            std::filesystem::create_directory(nand);
            commands.push_back(
                MissionCommand(nand, kSamples[i].mission, Driven(kSamples[i]), kSamples[i].seed, kSamples[i].frames));
        }
        s_runs = new std::vector<GameRun>(RunAFewAtATime(commands));
    }
    static void TearDownTestSuite()
    {
        delete s_runs;
        s_runs = nullptr;
        delete s_storage;
        s_storage = nullptr;
    }

    // The sample of `mission` that a person plays (an input script's plan,
    // or the person's racer handed to the computer when `input` is null).
    static size_t PersonsSample(const char* mission, const char* input)
    {
        for (size_t i = 0; i < std::size(kSamples); ++i) {
            const Sample& sample = kSamples[i];
            if (std::string(sample.mission) == mission &&
                (input == nullptr ? sample.driver == kHanded
                                  : sample.driver == kScript && std::string(sample.input) == input))
                return i;
        }
        ADD_FAILURE() << "no person's sample of " << mission;
        return 0;
    }

    static std::vector<TempDir>* s_storage;
    static std::vector<GameRun>* s_runs;
};

std::vector<TempDir>* SampleMissions::s_storage = nullptr;
std::vector<GameRun>* SampleMissions::s_runs = nullptr;

// Every sample mission grades racer 0 once it has raced (never at the
// start), and each kind that can be won is won: racer 0 reaches a grade
// above E (a computer's win in the race from the seed the sample gives,
// the luck of its bumps). The missions left at E are the kinds whose goals
// none of them pursue yet (the ball, arena fights; the computer racer bumps
// a wall within the one-scratch lap) and those whose rules record no score
// (every racer keeps the start score, whatever its thresholds make of it:
// the puzzles only judge an answer on the developer console).
TEST_F(SampleMissions, EverySampleMissionIsGradedAndEachWinnableKindIsWon)
{
    static const std::vector<std::string> kGrades = {"AAA", "AA", "A", "B", "C", "D", "E"};
    const auto worth = [](const std::string& grade) {
        return std::find(kGrades.begin(), kGrades.end(), grade) - kGrades.begin();
    };
    for (size_t i = 0; i < std::size(kSamples); ++i) {
        const Sample& sample = kSamples[i];
        const GameRun& run = (*s_runs)[i];
        EXPECT_TRUE(run.Succeeded()) << sample.mission;
        const std::regex graded(std::string("mission: ") + sample.mission + " rank (AAA|AA|A|B|C|D|E) score -?[0-9]+");
        const std::vector<std::string> lines = Lines(run.output, graded);
        ASSERT_EQ(lines.size(), 1u) << sample.mission << "\n" << run.output;
        std::smatch grade;
        ASSERT_TRUE(std::regex_search(lines[0], grade, std::regex("rank ([A-E]+)")));
        EXPECT_LE(worth(grade[1]), worth(sample.atLeast)) << lines[0];
        // A grade is earned in a race run: racer 0 is never knocked out at
        // the start (a race that outlasts the run lists no results).
        for (const std::string& finished : Lines(run.output, std::regex("race: result [1-8] racer 0 .*")))
            EXPECT_EQ(finished.find("00:00.00"), std::string::npos) << sample.mission << ": " << finished;
    }
}

// The eliminator knocks the last racer out every 15 s until one is left
// (two minutes): its results list the racers knocked out later above those
// knocked out earlier, whatever their ids (a racer knocked out at 0:30 is
// 8th, one at 0:45 7th), in the races of several seeds.
TEST_F(SampleMissions, TheEliminatorListsItsRacersInTheOrderTheyWereKnockedOut)
{
    std::vector<std::string> commands;
    std::vector<TempDir> storage(4);
    const int seeds[] = {1, 2, 3, 5};
    for (size_t i = 0; i < std::size(seeds); ++i) {
        std::filesystem::create_directory(storage[i] / "nand");
        commands.push_back(
            MissionCommand(storage[i] / "nand", "mission_eliminator", " -autotest 1", seeds[i], 10000));
    }
    const std::vector<GameRun> runs = RunAFewAtATime(commands);
    for (const GameRun& run : runs) {
        EXPECT_TRUE(run.Succeeded()) << run.output;
        const std::vector<std::string> results = Lines(run.output, std::regex("race: result [1-8] racer .*"));
        ASSERT_EQ(results.size(), 8u) << run.output;
        // Place 1 is the racer left; every other was knocked out.
        std::string before = "99:99.99";
        for (size_t place = 1; place < results.size(); ++place) {
            const std::string time = results[place].substr(results[place].size() - 8);
            EXPECT_LT(time, before) << results[place] << "\n" << run.output;
            before = time;
        }
    }
}

// A person's won mission of each family is kept: the grade and score of the
// person's run (the sample's) are in the mission's record of the profile
// that the next run loads, plays a short mission with the computer alone
// (whose grade is no person's) and saves again.
TEST_F(SampleMissions, APersonsWonMissionOfEachKindIsKeptInTheNextRunsProfile)
{
    struct Won {
        const char* mission;
        const char* input; // null: the person's racer handed to the computer
    };
    static const Won kWon[] = {
        {"mission_harbour_sprint", nullptr},  {"mission_race_distance", "race_distance.input"},
        {"Mission_KingOfTheHill", "king_of_the_hill.input"}, {"Mission_BattleArena", "battle_arena.input"},
        {"Mission_CaptureTheFlag", "ctf.input"},         {"mission_musical_parking", "musical_parking.input"},
        {"mission_growing_pains", "growing_pains.input"},        {"mission_drift", nullptr},
    };
    std::vector<size_t> samples;
    std::vector<std::string> computers;
    for (const Won& won : kWon) {
        samples.push_back(PersonsSample(won.mission, won.input));
        computers.push_back(MissionCommand((*s_storage)[samples.back()] / "nand", "mission_dont_crash", " -autotest 1"));
    }
    const std::vector<GameRun> replayed = RunAFewAtATime(computers);
    for (size_t i = 0; i < std::size(kWon); ++i) {
        const Won& won = kWon[i];
        SCOPED_TRACE(won.mission);
        const GameRun& played = (*s_runs)[samples[i]];
        EXPECT_TRUE(played.Succeeded()) << played.output;
        EXPECT_TRUE(replayed[i].Succeeded()) << replayed[i].output;
        std::smatch grade;
        ASSERT_TRUE(std::regex_search(played.output, grade,
                                      std::regex(std::string("mission: ") + won.mission +
                                                 " rank (AAA|AA|A|B|C|D|E) score (-?[0-9]+)")))
            << played.output;
        EXPECT_NE(grade[1], "E") << "a won mission";
        Find(replayed[i].output, "mc_autoload: loaded");
        Find(replayed[i].output, "mc_autosave: saved");
        const std::string report = SaveReport((*s_storage)[samples[i]] / "nand");
        char record[64];
        std::snprintf(record, sizeof record, "  mission 0x%08x: rank ", Hash(won.mission));
        std::smatch kept;
        ASSERT_TRUE(std::regex_search(report, kept,
                                      std::regex(std::string(record) + "([A-Ez]+) score (-?[0-9.e+]+) unlocked")))
            << report;
        EXPECT_EQ(kept[1], grade[1]) << report;
        EXPECT_EQ(static_cast<long>(std::stod(kept[2])), std::stol(grade[2])) << report;
    }
}

// The computer's drivers of the missions that name a mission control state
// drive with it: in the collect mission each gathers the rings into
// clusters, in the avoid mission each keeps count of the six ring droppers
// on the quays, and in the missile shoot each looks for them as targets and
// fires only at one it has lined up, 20 to 125 m ahead (a rocket from the
// boxes of its first lap). The states start as the race does, so a short
// run shows them.
TEST(SampleMissionDrivers, TheCollectAvoidAndShootDriversWatchTheirItemsAndTheShooterFires)
{
    struct Mission {
        const char* name;
        std::regex started;
    };
    const Mission kMissions[] = {
        {"mission_collect", std::regex("Mission AI: racer [0-7] gathers ([0-9]+) pick-ups in ([0-9]+) clusters")},
        {"mission_avoid", std::regex("Mission AI: racer [0-7] watches 6 items to avoid, [0-6] close ahead")},
        {"mission_missile_shoot", std::regex("Mission AI: racer [0-7] has 6 targets to shoot")},
    };
    std::vector<TempDir> storage(std::size(kMissions));
    std::vector<std::string> commands;
    for (size_t i = 0; i < std::size(kMissions); ++i) {
        std::filesystem::create_directory(storage[i] / "nand");
        commands.push_back(std::string(KART_PROGRAM) + " --disc " + KART_SAMPLE_DISC + " --nand " +
                           std::string(storage[i] / "nand") + " --frames 1200 -mode mission_mode -track " +
                           kMissions[i].name + " -seed 1 -tty game -autotest 1");
    }
    const std::vector<GameRun> runs = RunAFewAtATime(commands);
    for (size_t i = 0; i < std::size(kMissions); ++i) {
        SCOPED_TRACE(kMissions[i].name);
        EXPECT_TRUE(runs[i].Succeeded()) << runs[i].output;
        // All eight: the automatic run drives racer 0 as a computer racer.
        const std::vector<std::string> started = Lines(runs[i].output, kMissions[i].started);
        EXPECT_EQ(started.size(), 8u) << runs[i].output;
        for (const std::string& line : started) {
            std::smatch m;
            if (std::regex_match(line, m, kMissions[i].started) && m.size() == 3) {
                EXPECT_GT(std::stoi(m[1]), 0) << line;
                EXPECT_GT(std::stoi(m[2]), 0) << line;
                EXPECT_LE(std::stoi(m[2]), std::stoi(m[1])) << line;
            }
        }
    }
    const std::regex fired("Mission AI: racer [0-7] fires at a target ([0-9]+) m ahead");
    const std::vector<std::string> shots = Lines(runs[2].output, fired);
    EXPECT_FALSE(shots.empty()) << runs[2].output;
    for (const std::string& shot : shots) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(shot, m, fired));
        EXPECT_GE(std::stoi(m[1]), 20) << shot;
        EXPECT_LE(std::stoi(m[1]), 125) << shot;
    }
}

} // namespace
