#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "RunKart.h"
#include "TestPaths.h"
#include "TrackFile.h"

namespace bad_input {

constexpr const char* kLoading = "New state = <STATE_Loading>";

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The README's main job on `disc` with `options`, on a fresh internal
// storage.
RunResult RunRace(const std::string& disc, const std::string& options, int frames = 6000,
                  const std::string& environment = "")
{
    TempDir work;
    std::filesystem::create_directory(work / "nand");
    return RunKart("--disc " + disc + " --nand " + (work / "nand") + " --frames " + std::to_string(frames) +
                       " -seed 1 -tty game -tty script " + options,
                   environment);
}

// Each bad option of an automatic run is refused with one line naming it
// and its value, before anything loads for a race, and the run exits 2; the
// same options that name what the disc has load their race.
TEST(BadInput, AnAutomaticRunRefusesEachBadOptionBeforeTheRaceLoads)
{
    struct Case {
        const char* options;
        const char* line; // null: accepted
    };
    const Case cases[] = {
        {"-mode race -track nosuchtrack", "kart: -track nosuchtrack: the disc has no such track or cup\n"},
        {"-mode race -track ../../../etc/passwd",
         "kart: -track ../../../etc/passwd: the disc has no such track or cup\n"},
        {"-mode time_trial -track nosuchtrack", "kart: -track nosuchtrack: the disc has no such track\n"},
        {"-mode race -car nosuchcar", "kart: -car nosuchcar: the disc has no such racer\n"},
        {"-mode mission_mode -track nosuchmission", "kart: -track nosuchmission: the disc has no such mission\n"},
        {"-mode mission_mode -track harbour_easy", "kart: -track harbour_easy: the disc has no such mission\n"},
        {"-mode race -num_laps 0", "kart: -num_laps 0: a race has 1 to 99 laps\n"},
        {"-mode race -num_laps 100", "kart: -num_laps 100: a race has 1 to 99 laps\n"},
        {"-mode race -num_laps 256", "kart: -num_laps 256: a race has 1 to 99 laps\n"},
        {"-mode race -num_laps -1", "kart: -num_laps -1: a race has 1 to 99 laps\n"},
        {"-mode race -num_laps abc", "kart: -num_laps abc: a race has 1 to 99 laps\n"},
        {"-mode race -num_laps 3laps", "kart: -num_laps 3laps: a race has 1 to 99 laps\n"},
        {"-mode race -num_laps 4294967297", "kart: -num_laps 4294967297: a race has 1 to 99 laps\n"},
        {"-mode race -num_laps +2", "kart: -num_laps +2: a race has 1 to 99 laps\n"},
        {"-mode race -num_laps ' 3'", "kart: -num_laps  3: a race has 1 to 99 laps\n"},
        {"-mode race -num_laps 0x3", "kart: -num_laps 0x3: a race has 1 to 99 laps\n"},
        {"-mode mission_mode", "kart: -mode mission_mode: name the mission with -track"},
        {"-mode model_viewer -num_laps 2", "kart: -num_laps 2: -mode model_viewer has no use for it\n"},
        {"-mode car_viewer -track harbour_easy", "kart: -track harbour_easy: -mode car_viewer has no use for it\n"},
        {"-mode race -num_consoles 3", "kart: -num_consoles 3: -mode race has no use for it\n"},
        {"-mode network_test -car marla", "kart: -car marla: -mode network_test has no use for it\n"},
        {"-mode race -num_consoles 1", "kart: -num_consoles 1: a network test waits for 2 to 8 consoles\n"},
        {"-mode race -num_consoles 9x", "kart: -num_consoles 9x: a network test waits for 2 to 8 consoles\n"},
        {"-mode RACE", "kart: -mode RACE: no such mode (kart --help lists them)\n"},
        {"-mode nosuchmode -track harbour_easy", "kart: -mode nosuchmode: no such mode (kart --help lists them)\n"},
        {"-mode race -track harbour_easy -car marla -num_laps 1", nullptr},
        {"-mode race -track HarbourCup -num_laps 99", nullptr},
        {"-mode time_trial -track harbour_easy", nullptr},
        {"-mode mission_mode -track mission_first_steps", nullptr},
    };
    for (const Case& c : cases) {
        const bool accepted = c.line == nullptr;
        // What is accepted loads its race: the run needs no longer.
        const RunResult run = RunRace(KART_SAMPLE_DISC, std::string("-autotest 1 ") + c.options, accepted ? 900 : 6000);
        if (accepted) {
            EXPECT_EQ(run.status, 0) << c.options << "\n" << run.output;
            EXPECT_EQ(Count(run.output, "kart: "), 0u) << c.options << "\n" << run.output;
            EXPECT_NE(run.output.find(kLoading), std::string::npos) << c.options;
            continue;
        }
        EXPECT_EQ(run.status, 2) << c.options << "\n" << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << c.options << "\n" << run.output;
        EXPECT_EQ(Count(run.output, "kart: "), 1u) << c.options << "\n" << run.output;
        EXPECT_EQ(run.output.find(kLoading), std::string::npos) << c.options;
    }
}

// A mix file that cannot be written (a full device): one line on standard
// error names the file and the reason, and the run stops with status 1;
// one that cannot be made stops it before it starts, with status 2.
TEST(BadInput, AMixThatCannotBeWrittenIsSaidAndFailsTheRun)
{
    RunResult run = RunRace(KART_SAMPLE_DISC, "-tty system --audio-out /dev/full", 600);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(Count(run.output, "kart: --audio-out /dev/full: No space left on device\n"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "kart: "), 1u) << run.output;
    EXPECT_NE(run.output.find("Stopped: "), std::string::npos) << "a clean stop: " << run.output;

    TempDir work;
    run = RunRace(KART_SAMPLE_DISC, "--audio-out " + (work / "missing/mix.wav"), 60);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("/missing/mix.wav: No such file or directory\n"), std::string::npos) << run.output;
}

// A person's run is not stopped: the refused option is named and the front
// end shows its menu instead of the race.
TEST(BadInput, APersonsRunWithABadOptionGoesToTheMenu)
{
    const RunResult run = RunRace(KART_SAMPLE_DISC, "-mode race -track nosuchtrack", 600);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("kart: -track nosuchtrack: the disc has no such track or cup\n"), std::string::npos);
    EXPECT_NE(run.output.find("showcase: showing Racers/blaze.vif"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("menu: title"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(kLoading), std::string::npos);
}

std::string ReadContent(const std::string& name)
{
    std::ifstream in(std::filesystem::path(KART_CONTENT_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The harbour's collision mesh stamped with another layout word: the game
// refuses the mesh, so the circuit's set-up fails and the race must not run
// on a track with no ground. An automatic run stops with status 1 and a
// line; a person's race is taken down again.
TEST(BadInput, ARaceOnATrackWhoseCollisionDataIsRefusedNeverStarts)
{
    TempDir work;
    const std::filesystem::path disc = work / "disc";
    std::filesystem::copy(KART_SAMPLE_DISC, disc, std::filesystem::copy_options::recursive);
    const std::string collision = "collision track.CollisionData verge=4 wall=1.5 reset=21,24";
    std::string description = ReadContent("tracks/harbour/harbour.track");
    const size_t at = description.find(collision);
    ASSERT_NE(at, std::string::npos) << "the harbour's collision directive";
    description.insert(at + collision.size(), " version=0x00010003");
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(BuildTrackFile(description, &file, &error)) << error;
    // The console reads the plain file in place of the zipped one.
    std::ofstream(disc / "Tracks" / "harbour.vif", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    const RunResult automatic = RunRace(disc.string(), "-mode race -autotest 1");
    EXPECT_EQ(automatic.status, 1) << automatic.output;
    EXPECT_NE(automatic.output.find("kart: the race on \"harbour_easy\" cannot start: its track's data was refused\n"),
              std::string::npos)
        << automatic.output;
    EXPECT_EQ(automatic.output.find("race: lap"), std::string::npos);
    EXPECT_EQ(automatic.output.find("New state = <STATE_WaitingToStart>"), std::string::npos);

    const RunResult person = RunRace(disc.string(), "-mode race", 900);
    EXPECT_EQ(person.status, 0) << person.output;
    EXPECT_NE(person.output.find("race: the race could not start\n"), std::string::npos) << person.output;
    EXPECT_EQ(person.output.find("race: lap"), std::string::npos);
}

// A tuning table cut short stops the start-up's set-up load: no set-up is
// registered, so no race can be described. An automatic run stops with
// status 1 before any race loads.
TEST(BadInput, ATruncatedTuningTableStopsAnAutomaticRunBeforeAnyRace)
{
    TempDir work;
    const std::filesystem::path disc = work / "disc";
    std::filesystem::copy(KART_SAMPLE_DISC, disc, std::filesystem::copy_options::recursive);
    const std::filesystem::path table = disc / "Resource" / "GadgetWeighting.dat";
    std::filesystem::resize_file(table, std::filesystem::file_size(table) / 2);

    const RunResult run = RunRace(disc.string(), "-mode race -autotest 1 -tty system");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("kart: the start-up load failed: no set-ups, no race\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find(kLoading), std::string::npos);
}

// A race in banks too small for it: the first allocation that fails writes
// one heap dump into the run's folder, and the run stops with a line and
// status 3 instead of writing a dump for every later failure.
TEST(BadInput, AnOutOfMemoryRunLeavesExactlyOneHeapDump)
{
    TempDir folder;
    const RunResult run = RunRace(KART_SAMPLE_DISC, "-mode race -autotest 1", 6000,
                                  "cd " + folder.Path() + " && KART_MEM1_MB=8 KART_MEM2_MB=8");
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("kart: out of memory: the game's heaps are exhausted"), std::string::npos)
        << run.output;
    size_t dumps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        dumps += entry.path().string().ends_with(".heap.xml") ? 1 : 0;
    EXPECT_EQ(dumps, 1u);
}

} // namespace bad_input
