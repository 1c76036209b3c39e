#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "RunKart.h"
#include "TestPaths.h"
#include "CollisionMeshDump.h"
#include "ModelImage.h"
#include "ModelText.h"
#include "TrackFile.h"
#include "TrackFileCheck.h"
#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/LogicDataImage.h"
#include "track/nav/NavWaypointSHSample.h"
#include "track/vis/VisData.h"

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
        // Every number is read so, not only the race's.
        {"-mode race -autotimeout 1e3",
         "kart: -autotimeout 1e3: the idle time-out is 0 to 86400 seconds (0: ten minutes)\n"},
        {"-mode race -ai_speed 2", "kart: -ai_speed 2: the computer racers' speed is 0 to 1\n"},
        {"-mode mission_mode", "kart: -mode mission_mode: name the mission with -track"},
        {"-mode model_viewer -num_laps 2", "kart: -num_laps 2: -mode model_viewer has no use for it\n"},
        {"-mode car_viewer -track harbour_easy", "kart: -track harbour_easy: -mode car_viewer has no use for it\n"},
        {"-mode race -num_consoles 3", "kart: -num_consoles 3: -mode race has no use for it\n"},
        {"-mode network_test -car marla", "kart: -car marla: -mode network_test has no use for it\n"},
        {"-mode race -num_consoles 1", "kart: -num_consoles 1: a network test waits for 2 to 8 consoles\n"},
        {"-mode race -num_consoles 9x", "kart: -num_consoles 9x: a network test waits for 2 to 8 consoles\n"},
        {"-mode race -items 1", "kart: -items 1: -mode race has no use for it\n"},
        {"-mode network_test -items 2", "kart: -items 2: a network test's items are 0 to 1 (off or on)\n"},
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

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The blocks of a chunked file: each chunk, then its relocation block.
struct Chunk {
    uint32_t id;
    uint32_t at;      // the chunk's header
    uint32_t payload; // its payload
    uint32_t end;     // past its relocation block
};

std::vector<Chunk> Chunks(const std::vector<uint8_t>& file)
{
    std::vector<Chunk> chunks;
    for (uint32_t at = 0; at + 16 <= file.size();) {
        const uint32_t relocations = at + LoadBE32(file.data() + at + 4);
        const uint32_t end = relocations + LoadBE32(file.data() + relocations + 4);
        chunks.push_back({LoadBE32(file.data() + at), at, at + 16, end});
        at = end;
    }
    return chunks;
}

uint32_t PayloadOf(const std::vector<uint8_t>& file, const char (&id)[5])
{
    for (const Chunk& c : Chunks(file))
        if (c.id == ChunkId(id))
            return c.payload;
    ADD_FAILURE() << "no " << id << " chunk";
    return 0;
}

std::vector<uint8_t> Without(std::vector<uint8_t> file, const char (&id)[5])
{
    for (const Chunk& c : Chunks(file))
        if (c.id == ChunkId(id)) {
            file.erase(file.begin() + c.at, file.begin() + c.end);
            break;
        }
    return file;
}

// A word of a chunk's payload; offsets inside a payload count from its start.
void Poke(std::vector<uint8_t>& file, const char (&id)[5], uint32_t at, uint32_t value)
{
    StoreBE32(file.data() + PayloadOf(file, id) + at, value);
}
uint32_t Peek(const std::vector<uint8_t>& file, const char (&id)[5], uint32_t at)
{
    return LoadBE32(file.data() + PayloadOf(file, id) + at);
}

constexpr uint32_t kNaN = 0x7FC00000u;
constexpr uint32_t kInfinity = 0x7F800000u;

// Each way a track's data can fail, on the harbour's file as the build
// makes it: a render forest, navigation or collision mesh missing, a chunk
// of each kind its handler refuses, and a value that is not a finite number
// in each chunk kind that holds floats. The race must not run on any of
// them: an automatic run stops with one line saying why and status 1, and
// kartnav -d (kartcoli -d for the collision mesh) refuses the same files
// for the same reason.
TEST(BadInput, TrackDataThatFailsStopsTheRaceAndTheToolsRefuseIt)
{
    TempDir work;
    const std::filesystem::path disc = work / "disc";
    std::filesystem::copy(KART_SAMPLE_DISC, disc, std::filesystem::copy_options::recursive);
    const std::vector<uint8_t> harbour = ReadFile(disc / "Tracks" / "harbour.vif");
    const std::vector<uint8_t> graphics = ReadFile(disc / "Tracks" / "harbour.vig");
    ASSERT_FALSE(harbour.empty());
    // The tools say nothing but their verdict (the handlers' own lines are
    // the game's).
    const uint32_t savedTTY = g_activeTTYOutputTypes;
    g_activeTTYOutputTypes = 0;
    std::string toolReason;
    ASSERT_TRUE(CheckTrackFile(harbour, graphics, "harbour_easy", &toolReason)) << toolReason;

    using Damage = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* what;
        Damage damage;
        const char* reason; // what the game's line and the tool's refusal both say
        bool collision;     // kartcoli -d refuses it too
    };
    // Where the track forest's first tree keeps its branches' translations,
    // and the material its first mesh draws with (the road's).
    auto image = [](const std::vector<uint8_t>& f) {
        return PayloadOf(f, "FORE") + LoadBE32(f.data() + PayloadOf(f, "FORE") + 4 + 8);
    };
    auto tree = [image](const std::vector<uint8_t>& f) {
        return image(f) + LoadBE32(f.data() + image(f) + LoadBE32(f.data() + image(f) + 4));
    };
    auto translations = [image, tree](const std::vector<uint8_t>& f) {
        return image(f) + LoadBE32(f.data() + tree(f) + 16);
    };
    auto roadMaterial = [image, tree](const std::vector<uint8_t>& f) {
        const auto at = [&](uint32_t field) { return image(f) + LoadBE32(f.data() + field); };
        uint32_t branch = at(at(tree(f) + 12));
        for (uint32_t b = 1; (LoadBE16(f.data() + branch + 6) & 0x08) == 0; ++b) // the first mesh branch
            branch = at(at(tree(f) + 12) + 4 * b);
        const uint32_t mesh = at(branch + 20);
        return at(at(at(mesh + 20)) + 160);
    };
    // Navigation records.
    auto marker = [](const std::vector<uint8_t>& f, uint32_t i) { return Peek(f, "TRAK", 0x4C) + 96 * i; };
    const Case cases[] = {
        {"no render forest", [](auto& f) { f = Without(f, "FORE"); },
         "it has no render forest (track.Forest or harbour_easy.Forest)", false},
        {"no navigation", [](auto& f) { f = Without(f, "TRAK"); },
         "it has no navigation data (track.NavData or harbour_easy.NavData)", false},
        {"no collision mesh", [](auto& f) { f = Without(f, "COLI"); },
         "it has no collision mesh (track.CollisionData or harbour_easy.CollisionData)", false},
        {"a collision mesh of another layout", [](auto& f) { Poke(f, "COLI", 4, 0x00010003u); },
         "Incorrect collision data version - you probably need new data", true},
        // A count past its chunk, in each kind of chunk.
        {"forests past their chunk", [](auto& f) { Poke(f, "FORE", 0, 0x7FFFFFFFu); },
         "its forests do not fit the chunk", false},
        {"navigation triangles past their chunk", [](auto& f) { Poke(f, "TRAK", 0x14, 0x7FFFFFFFu); },
         "the triangles do not fit", false},
        {"collision vertices past their chunk", [](auto& f) { Poke(f, "COLI", 8, 0x7FFFFFFFu); },
         "a table does not fit the chunk", true},
        {"lighting sets past their chunk", [](auto& f) { Poke(f, "SH01", 0, 0x7FFFFFFFu); },
         "the set table lies outside the chunk", false},
        {"triggers past their chunk", [](auto& f) { Poke(f, "LOGC", 8, 0x7FFFFFFFu); },
         "a table does not fit the chunk", false},
        {"more trees than the visibility data has", [](auto& f) { Poke(f, "PVD4", 0, 0x7FFFFFFFu); },
         "more static, sky-dome and animated trees than trees", false},
        {"a lens flare cut short", [](auto& f) { StoreBE32(f.data() + PayloadOf(f, "LF 2") - 8, 20); },
         "the chunk is shorter than its 24 bytes", false},
        // A value that is not a finite number, in each kind that holds floats.
        {"a branch translation", [&](auto& f) { StoreBE32(f.data() + translations(f), kNaN); },
         "a value that is not a finite number", false},
        {"a waypoint's position",
         [](auto& f) { Poke(f, "TRAK", Peek(f, "TRAK", 0x44) + 4, kNaN); },
         "a waypoint value is not a finite number", false},
        {"a collision vertex", [](auto& f) { Poke(f, "COLI", Peek(f, "COLI", 48) + 4, kInfinity); },
         "a vertex is not a finite number", true},
        {"a zero collision normal",
         [](auto& f) {
             for (uint32_t k = 0; k < 3; ++k)
                 Poke(f, "COLI", Peek(f, "COLI", 56) + 4 * k, 0);
         },
         "a triangle's normal is not a unit vector", true},
        {"a lighting sample's position",
         [](auto& f) {
             const uint32_t sample = Peek(f, "SH01", Peek(f, "SH01", 4));
             Poke(f, "SH01", sample + offsetof(Viff::NavData::NavWaypointSHSample, m_vPos), kNaN);
         },
         "a sample's position is not finite", false},
        {"a trigger's place", [](auto& f) { Poke(f, "LOGC", Peek(f, "LOGC", 16) + 16, kNaN); },
         "a trigger's place is not a finite number", false},
        {"a locator's position",
         [](auto& f) { Poke(f, "LOGC", Peek(f, "LOGC", 24) + offsetof(Viff::LogicData::Locator, m_fPositionAsFloats), kNaN); },
         "a locator's value is not a finite number", false},
        {"a visibility volume",
         [](auto& f) { Poke(f, "PVD4", Peek(f, "PVD4", offsetof(VisData_t, m_cameraVolumes) + 4), kInfinity); },
         "a volume is not finite", false},
        {"the sun", [](auto& f) { Poke(f, "LF 2", 4, kNaN); }, "the sun's position is not a finite number", false},
        {"the road's colour",
         [&](auto& f) {
             StoreBE32(f.data() + roadMaterial(f), 0); // no float animated
             StoreBE32(f.data() + roadMaterial(f) + 4 + 4 * 16, kNaN);
         },
         "a value that is not a finite number", false},
        // Finite values the race cannot use.
        {"a grid slot in the basin",
         [&](auto& f) {
             for (uint32_t k = 0; k < 3; ++k)
                 Poke(f, "TRAK", marker(f, 1) + 4 * k, 0);
         },
         "a grid marker does not stand on the navigation mesh", false},
        {"a grid slot with no up vector",
         [&](auto& f) {
             for (uint32_t k = 0; k < 3; ++k)
                 Poke(f, "TRAK", marker(f, 1) + 0x20 + 4 * k, 0);
         },
         "a grid marker's direction and up vector do not turn a kart", false},
        {"an extent short of the road", [](auto& f) { Poke(f, "TRAK", 0x74, std::bit_cast<uint32_t>(-100.0f)); },
         "the track's extent does not hold its navigation mesh", false},
        {"a spatial group of no links", [](auto& f) { Poke(f, "TRAK", Peek(f, "TRAK", 0x60), 0); },
         "a spatial group does not hold the links that name it", false},
        {"a link direction far from unit length",
         [](auto& f) {
             const uint32_t waypoint = Peek(f, "TRAK", 0x44) + 176 * 16;
             Poke(f, "TRAK", Peek(f, "TRAK", waypoint + 0x84), 0xFA1B1BF1u);
         },
         "a link's direction or plane normal is not a unit vector", false},
        {"a collision normal turned round",
         [](auto& f) {
             for (uint32_t k = 0; k < 3; ++k) {
                 const uint32_t at = Peek(f, "COLI", 56) + 4 * k;
                 Poke(f, "COLI", at, std::bit_cast<uint32_t>(-std::bit_cast<float>(Peek(f, "COLI", at))));
             }
         },
         "a triangle's normal does not face the way the triangle winds", true},
        {"a collision vertex far outside the box",
         [](auto& f) { Poke(f, "COLI", Peek(f, "COLI", 48) + 4, std::bit_cast<uint32_t>(500.0f)); },
         "a vertex lies outside the mesh's bounding box", true},
        // Karts fell through the road where the octant was, and the race was
        // abandoned.
        {"two octants of the collision octree cut off",
         [](auto& f) { Poke(f, "COLI", Peek(f, "COLI", 60) + 8, 0); },
         "the octree has a node that no query reaches", true},
        {"a visibility volume of no room",
         [](auto& f) { Poke(f, "PVD4", Peek(f, "PVD4", offsetof(VisData_t, m_cameraVolumes) + 4) + 64, 0); },
         "a volume has no room along an axis", false},
        {"a visibility volume far away",
         [](auto& f) {
             Poke(f, "PVD4", Peek(f, "PVD4", offsetof(VisData_t, m_cameraVolumes) + 4) + 48,
                  std::bit_cast<uint32_t>(1e20f));
         },
         "its visibility data does not fit its navigation: a camera volume lies away from the track", false},
        // A tree the forest lacks would never be drawn, wherever the camera
        // stands (the road's, here).
        {"a visibility tree the forest lacks",
         [](auto& f) { Poke(f, "PVD4", Peek(f, "PVD4", offsetof(VisData_t, m_pTreeHashes)), 0x12345678u); },
         "its visibility data does not fit its render forest: tree 0 names hash 0x12345678, which no tree of the "
         "forest has",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = harbour;
        c.damage(file);
        // The console reads the plain file in place of the zipped one.
        std::ofstream(disc / "Tracks" / "harbour.vif", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        const RunResult run = RunRace(disc.string(), "-mode race -autotest 1", 3000);
        EXPECT_EQ(run.status, 1) << run.output;
        const size_t line = run.output.find("kart: the race on \"harbour_easy\" cannot start: ");
        ASSERT_NE(line, std::string::npos) << run.output;
        const std::string said = run.output.substr(line, run.output.find('\n', line) - line);
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(Count(run.output, "kart: "), 1u) << run.output;
        EXPECT_EQ(run.output.find("New state = <STATE_WaitingToStart>"), std::string::npos);

        EXPECT_FALSE(CheckTrackFile(file, graphics, "harbour_easy", &toolReason)) << "kartnav -d took it";
        EXPECT_NE(toolReason.find(c.reason), std::string::npos) << toolReason;
        std::string collisionReason;
        EXPECT_EQ(CheckCollisionFile(file, &collisionReason), !c.collision) << collisionReason;
    }

    // A person's race is taken down again and the run goes on: the front
    // end's title, then the notice saying why over the first list, which A
    // leaves for that list.
    std::vector<uint8_t> file = harbour;
    Poke(file, "TRAK", Peek(file, "TRAK", 0x44) + 4, kNaN);
    std::ofstream(disc / "Tracks" / "harbour.vif", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const std::filesystem::path presses = work / "presses.input";
    std::ofstream(presses) << "0 remote0 nunchuk\n900 remote0 nunchuk buttons=A\n904 remote0 nunchuk\n"
                              "1000 remote0 nunchuk buttons=A\n1004 remote0 nunchuk\n";
    const RunResult person = RunRace(disc.string(), "-mode race --input " + presses.string(), 1100);
    EXPECT_EQ(person.status, 0) << person.output;
    const std::string why = "the race could not start: its data file Tracks/harbour.vif has a TRAK chunk the game "
                            "refuses: a waypoint value is not a finite number\n";
    size_t at = 0;
    for (const std::string& line : {"race: " + why, std::string("menu: title\n"), std::string("menu: screen main"),
                                    "menu: " + why, std::string("menu: screen notice"), std::string("menu: notice: OK\n"),
                                    std::string("menu: back to main\n")}) {
        at = person.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << person.output;
    }
    EXPECT_EQ(person.output.find("race: lap"), std::string::npos);
    g_activeTTYOutputTypes = savedTTY;
}

// The model tool refuses what the game would: a tree whose walks would need
// more pending branches than they hold (here a root of 140 children, the
// draw walk's whole sibling chain), said with the game's own reason; the
// same tree of 100 children is written.
TEST(BadInput, AModelTheGameWouldRefuseIsRefusedByTheTool)
{
    const uint32_t savedTTY = g_activeTTYOutputTypes;
    g_activeTTYOutputTypes = 0;
    for (const int children : {100, 140}) {
        std::string text = "forest wide\ntree root\n";
        for (int i = 0; i < children; ++i)
            text += "branch b" + std::to_string(i) + " root\n";
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        ASSERT_TRUE(model::ParseModelText(text, forests, error)) << error;
        const model::ModelFile file = model::BuildModelFile(forests);
        std::string reason;
        EXPECT_EQ(CheckChunkedFile(file.vif, file.vig, &reason), children == 100) << children;
        EXPECT_EQ(reason, children == 100 ? "" : "its FORE chunk: render forest 0 of 1: tree too deep for the walks "
                                                 "at byte 48")
            << children;
    }
    g_activeTTYOutputTypes = savedTTY;
}

// A tuning table cut short stops the start-up's set-up load: no set-up is
// registered, so no race can be described. An automatic run stops with
// status 1 and the table's name before any race loads.
TEST(BadInput, ATruncatedTuningTableStopsAnAutomaticRunBeforeAnyRace)
{
    TempDir work;
    const std::filesystem::path disc = work / "disc";
    std::filesystem::copy(KART_SAMPLE_DISC, disc, std::filesystem::copy_options::recursive);
    const std::filesystem::path table = disc / "Resource" / "GadgetWeighting.dat";
    std::filesystem::resize_file(table, std::filesystem::file_size(table) / 2);

    const RunResult run = RunRace(disc.string(), "-mode race -autotest 1 -tty system");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("kart: Resource/GadgetWeighting.dat: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(kLoading), std::string::npos);
}

// The cell of a stored tuning table: the offset of its value, found by
// worksheet, column and row names (layout in src/resources/formats/ExcelData.h).
uint32_t CellValueAt(const std::vector<uint8_t>& table, const char* sheet, const char* column, const char* row)
{
    const auto word = [&](uint32_t at) { return LoadBE32(table.data() + at); };
    for (uint32_t w = 0; w < word(4); ++w) {
        const uint32_t worksheet = word(8 + 4 * w);
        if (std::string(reinterpret_cast<const char*>(table.data() + worksheet + 4)) != sheet)
            continue;
        for (uint32_t c = 0; c < word(worksheet + 68); ++c) {
            const uint32_t col = word(worksheet + 72 + 4 * c);
            if (std::string(reinterpret_cast<const char*>(table.data() + col + 8)) != column)
                continue;
            for (uint32_t v = 0; v < word(col); ++v)
                if (word(col + 72 + 12 * v) == Hash(row))
                    return col + 72 + 12 * v + 8;
        }
    }
    ADD_FAILURE() << sheet << " " << column << " " << row;
    return 0;
}

// A tuning value outside the range its use allows (a torque that would send
// the kart off at once, or keep the race from ever ending; a lighting value
// that draws the karts dark) is refused with the table, the worksheet, the
// column and the range; the start-up then registers no set-up, and an
// automatic run stops before any race.
TEST(BadInput, ATuningValueOutsideItsRangeStopsAnAutomaticRunBeforeAnyRace)
{
    TempDir work;
    const std::filesystem::path disc = work / "disc";
    std::filesystem::copy(KART_SAMPLE_DISC, disc, std::filesystem::copy_options::recursive);
    struct Case {
        const char* table; // in Resource/
        const char* sheet;
        const char* column;
        const char* row;
        float value;
        const char* said;
    };
    const Case cases[] = {
        {"RacerParams.dat", "Engine", "Blaze", "TorqueCurve3000", 1e38f,
         "worksheet \"Engine\" column \"Blaze\": TorqueCurve3000 of 1e+38 is outside 0 to 10000"},
        {"RacerParams.dat", "Vehicle", "Marla", "Mass", 0.0f,
         "worksheet \"Vehicle\" column \"Marla\": Mass of 0 is outside 1 to 100000"},
        {"TrackParams.dat", "Easy", "harbour_easy", "PCRT_SH_LightContribMul", 1e30f,
         "worksheet \"Easy\" column \"harbour_easy\": PCRT_SH_LightContribMul of 1e+30 is outside 0 to 10"},
        // The renderer clamps between the two: the lower may not pass the upper.
        {"TrackParams.dat", "Easy", "harbour_easy", "PCRT_SH_BrightnessMin", 5.0f,
         "worksheet \"Easy\" column \"harbour_easy\": PCRT_SH_BrightnessMin of 5 is above PCRT_SH_BrightnessMax "
         "of 1"},
        {"MiscParams.dat", "LightingSetup", "Podium", "Fog_EndDensity", 3e38f,
         "worksheet \"LightingSetup\" column \"Podium\": Fog_EndDensity of 3e+38 is outside 0 to 1"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = disc / "Resource" / c.table;
        const std::vector<uint8_t> good = ReadFile(file);
        std::vector<uint8_t> table = good;
        StoreBE32(table.data() + CellValueAt(table, c.sheet, c.column, c.row), std::bit_cast<uint32_t>(c.value));
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
        const RunResult run = RunRace(disc.string(), "-mode race -autotest 1", 600);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(std::string("kart: Resource/") + c.table + ": " + c.said + "\n"), std::string::npos)
            << run.output;
        EXPECT_EQ(Count(run.output, "kart: "), 1u) << run.output;
        EXPECT_EQ(run.output.find(kLoading), std::string::npos);
    }
}

// The sample disc with its harbour's description changed by `change` (the
// track files built again by the track tool).
void WriteDiscWithTrack(const std::filesystem::path& disc, const std::function<void(std::string&)>& change)
{
    std::string description = ReadContent("tracks/harbour/harbour.track");
    change(description);
    std::vector<uint8_t> file, graphics;
    std::string error;
    ASSERT_TRUE(BuildTrackFile(description, &file, &error, &graphics)) << error;
    std::filesystem::copy(KART_SAMPLE_DISC, disc, std::filesystem::copy_options::recursive);
    std::ofstream(disc / "Tracks" / "harbour.vif", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::ofstream(disc / "Tracks" / "harbour.vig", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(graphics.data()), static_cast<std::streamsize>(graphics.size()));
}

// A gate of the respawn triggers across the road just past waypoint
// `waypoint` (a checkpoint), where no respot may be taken: each racer put
// back meets it again.
std::function<void(std::string&)> RespawnGateAt(const char* waypoint, const char* next, int at)
{
    return [=](std::string& description) {
        for (const char* point : {waypoint, next}) {
            const size_t found = description.find(point);
            ASSERT_NE(found, std::string::npos) << point;
            description.insert(found + std::strlen(point), " flags=0x2");
        }
        description += "trigger gate at=" + std::to_string(at) + " ahead=5 Respawn=1\n";
    };
}

// A race on a track that keeps every racer from going on. Three respots in
// a row that do not hold send a racer back to its grid slot, behind the
// start line, where it has passed none of the lap's checkpoints: driving
// over the line from there completes no lap and is no progress. A minute
// without any racer coming further abandons the race, whether the gate
// stands in the lap's first half (the grid return then takes the racers
// back over the line) or its second (the grid lies in the gate's own
// checkpoint interval), and however many laps the race has. An automatic
// run stops with the line and status 1; a person's run goes to the title,
// and the menus open on the notice saying why.
TEST(BadInput, ARaceThatCannotFinishIsAbandoned)
{
    const std::string why = "no racer has come further along the track for 60 s";
    struct Case {
        const char* waypoint; // the checkpoint the gate stands past, and the waypoint after it
        const char* next;
        int at;
        const char* laps;
    };
    const Case cases[] = {
        {"point  100 0 -60 racing=0.4", "point  122.96 0 -55.43 racing=0.55", 10, "3"},
        {"point  100 0 -60 racing=0.4", "point  122.96 0 -55.43 racing=0.55", 10, "99"},
        {"point -100 0 60 racing=0.4", "point -122.96 0  55.43 racing=0.55", 28, "3"},
        {"point -100 0 60 racing=0.4", "point -122.96 0  55.43 racing=0.55", 28, "99"},
    };
    for (const Case& c : cases) {
        TempDir work;
        const std::filesystem::path disc = work / "disc";
        WriteDiscWithTrack(disc, RespawnGateAt(c.waypoint, c.next, c.at));
        // Room for the minute after the last try that reached further into
        // the gate than any before (with the gate at 28, some 8,000 frames in).
        const RunResult automatic = RunRace(disc.string(), std::string("-mode race -autotest 1 -num_laps ") + c.laps, 12000);
        const std::string which = "gate at " + std::to_string(c.at) + ", " + c.laps + " laps\n";
        EXPECT_EQ(automatic.status, 1) << which << automatic.output;
        EXPECT_NE(automatic.output.find("kart: the race on \"harbour_easy\" was abandoned: " + why + "\n"),
                  std::string::npos)
            << which << automatic.output;
        EXPECT_EQ(Count(automatic.output, "kart: "), 1u) << which << automatic.output;
        EXPECT_EQ(automatic.output.find("race: result"), std::string::npos) << which;
        // Nobody passed the gate: no lap was completed.
        EXPECT_EQ(automatic.output.find("race: lap"), std::string::npos) << which << automatic.output;
        // Every racer met the gate and went back to its grid slot.
        for (uint32_t racer = 0; racer < 8; ++racer)
            EXPECT_NE(automatic.output.find("race: racer " + std::to_string(racer) +
                                            " back on its grid slot after 3 respots that did not hold\n"),
                      std::string::npos)
                << which << racer << "\n" << automatic.output;
    }

    // A person standing on the grid: the computer's racers are stuck as
    // before. Then A at the title, and A on the notice's OK.
    TempDir work;
    const std::filesystem::path disc = work / "disc";
    WriteDiscWithTrack(disc, RespawnGateAt(cases[0].waypoint, cases[0].next, cases[0].at));
    const std::filesystem::path presses = work / "presses.input";
    std::ofstream(presses) << "0 remote0 alone acc=0,0,1\n200 remote0 alone acc=0,0,1 buttons=A\n"
                              "204 remote0 alone acc=0,0,1\n400 remote0 alone acc=0,0,1 buttons=A\n"
                              "404 remote0 alone acc=0,0,1\n600 remote0 alone acc=0,0,1 buttons=A,2\n"
                              "604 remote0 alone acc=0,0,1\n10000 remote0 alone acc=0,0,1 buttons=A\n"
                              "10004 remote0 alone acc=0,0,1\n10300 remote0 alone acc=0,0,1 buttons=A\n"
                              "10304 remote0 alone acc=0,0,1\n";
    const RunResult person = RunRace(disc.string(), "-mode race --input " + presses.string(), 10500);
    EXPECT_EQ(person.status, 0) << person.output;
    size_t at = 0;
    for (const std::string& line :
         {"race: abandoned: " + why + "\n", std::string("race: done\n"), std::string("menu: title\n"),
          std::string("menu: screen main"), "menu: the race was abandoned: " + why + "\n",
          std::string("menu: screen notice"), std::string("menu: notice: OK\n"), std::string("menu: back to main\n")}) {
        at = person.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << person.output;
    }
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
