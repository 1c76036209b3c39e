#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "FreePort.h"
#include "GLTestSupport.h"
#include "IdleStartUp.h"
#include "RunKart.h"
#include "SaveFileBuilder.h"
#include "SaveMessageBox.h"
#include "TestConsole.h"
#include "TestPaths.h"

namespace {

std::string WithoutWallTime(const std::string& output)
{
    return std::regex_replace(output, std::regex("in [0-9.]+ s( \\([0-9.]+ times real time\\))?"), "in W s");
}

// The console's disc for a test of the program itself: the start-up
// script alone (IdleStartUp.h).
void WriteIdleStartUp(const TestConsole& console)
{
    const std::vector<uint8_t> package = IdleStartUpPackage();
    std::filesystem::create_directory(console.Path() + "/Scripts");
    std::ofstream(console.Path() + "/Scripts/FrontEndScripts.sbn", std::ios::binary)
        .write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
}

TEST(KartProgram, RunsToTheFrameLimitAndReportsWhatItDid)
{
    TestConsole console;
    WriteIdleStartUp(console);
    const std::string arguments = "--disc " + console.Path() + " --frames 300 -tty system";
    const RunResult first = RunKart(arguments);
    ASSERT_EQ(first.status, 0) << first.output;

    EXPECT_NE(first.output.find("Platform start-up: console"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("Platform start-up: UI library"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("Application start-up: game clock"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("Platform start-up: debug text"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("Application start-up: immediate primitives"), std::string::npos) << first.output;

    // On the virtual clock the counts are exact: race frames are held for
    // two of the 300 fields, and logic runs 50 steps of 20 ms a second of the
    // time measured between the frames, but none once the frame limit is
    // met (the last frame's two). No start-up load holds a field: the
    // front-end scripts run it over frames, and this disc has none.
    std::smatch closing;
    const std::regex pattern("Stopped: 151 frames rendered, 247 logic steps run: 4\\.94 s of game time in "
                             "([0-9.]+) s( \\([0-9.]+ times real time\\))?; "
                             "peak use MEM1 ([0-9.]+) of 24\\.00 MiB, MEM2 ([0-9.]+) of ([0-9.]+) MiB\n$");
    ASSERT_TRUE(std::regex_search(first.output, closing, pattern)) << first.output;
    EXPECT_GT(std::stod(closing[3]), 0.0);
    EXPECT_GT(std::stod(closing[4]), 0.0);
    EXPECT_LE(std::stod(closing[5]), 64.0);

    // The virtual clock makes a run repeat exactly, all but its wall time.
    const RunResult second = RunKart(arguments);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(WithoutWallTime(second.output), WithoutWallTime(first.output));
}

// Without -tty a run on a whole disc says nothing (a disc that lacks a file
// says so: see StartupFilesRunTest.cpp).
TEST(KartProgram, QuietWithoutTtyAndRefusesABadHostOption)
{
    TestConsole console;
    const RunResult quiet = RunKart(std::string("--disc ") + KART_SAMPLE_DISC + " --nand " + console.Path() +
                                    " --frames 10");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output, "");

    const RunResult bad = RunKart("--disc " + console.Path() + " --frames ten");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("kart: --frames"), std::string::npos) << bad.output;
}

TEST(KartProgram, HelpListsTheHostOptionsTheGameOptionsAndTheEnvironment)
{
    const RunResult help = RunKart("--frames 10 --help -tty system");
    EXPECT_EQ(help.status, 0);
    for (const char* line : {"--disc DIR", "--frames N", "--input FILE", "--audio-out FILE", "--help",
                             "KART_MEM1_MB", "KART_MEM2_MB", "-tty <[-]audio|graphics|game|...>", "-seed <random_seed>"})
        EXPECT_NE(help.output.find(line), std::string::npos) << line << " in:\n" << help.output;
    EXPECT_EQ(help.output.find("Platform start-up"), std::string::npos) << "help runs nothing";
}

// The main job: after start-up the front-end scripts play the intro (the
// sample disc's movie) and run the start-up load, a state at a time, and
// register the setups before the front end starts. It keeps its save on
// the internal storage: on an empty one the automatic load creates the
// save, the next run loads it. A truncated save shows the save's message
// box in a person's run and stays byte for byte while it waits; starting
// a new save from the box replaces it. Without storage nothing is saved.
TEST(KartProgram, TheSampleDiscsStartUpLoadThenAutoLoadCreatesLoadsAndReportsABadSave)
{
    TestConsole console;
    const std::filesystem::path nand = console.Path() + "/nand";
    std::filesystem::create_directories(nand);
    const std::string arguments = std::string("--disc ") + KART_SAMPLE_DISC + " --nand " + nand.string() +
                                  " --frames 600 -tty script -tty system -tty game -tty wii";
    auto stored = [&](const char* name) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(nand))
            if (entry.path().filename() == name)
                return entry.path();
        return std::filesystem::path();
    };
    auto bytes = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    const RunResult created = RunKart(arguments);
    EXPECT_EQ(created.status, 0);
    size_t at = created.output.find("Application start-up: front-end scripts\n");
    for (const char* line :
         {"Movie: Resource/Movie/intro_Wii_16_9_30.usm\n", "Start-up load: state 0\n",
          "Start-up load: state 1\n", "Start-up load: state 2\n", "Start-up load: state 3\n",
          "Start-up load: state 4\n", "Start-up load: state 5\n", "Start-up load: state 6\n",
          "Start-up load: state 7\n",
          "Start-up load: complete\n", "SetupManager: 92 setups registered\n", "frontend: version"}) {
        at = at == std::string::npos ? at : created.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " in order in:\n" << created.output;
    }
    EXPECT_NE(created.output.find("mc_autoload: created\n"), std::string::npos) << created.output;
    ASSERT_FALSE(stored("savedata.bin").empty());
    EXPECT_EQ(std::filesystem::file_size(stored("savedata.bin")), 1185792u);
    EXPECT_EQ(std::filesystem::file_size(stored("banner.bin")), 33952u);

    const RunResult loaded = RunKart(arguments);
    EXPECT_NE(loaded.output.find("mc_autoload: loaded\n"), std::string::npos) << loaded.output;

    std::filesystem::resize_file(stored("savedata.bin"), 1000000);
    const std::string truncated = bytes(stored("savedata.bin"));
    const std::filesystem::path pictures = console.Path() + "/frames";
    const RunResult refused = RunKart(arguments + " --video gl --frame-out " + pictures.string() + ":400");
    EXPECT_EQ(refused.status, 0);
    for (const char* line : {"kart: save: not loaded: a save file is damaged: its size or a checksum is wrong\n",
                             "mc_message: Save not loaded: The save could not be loaded: the save is damaged (its "
                             "size or a checksum is wrong). It is kept as it is unless you start a new save, which "
                             "replaces it.\n"})
        EXPECT_NE(refused.output.find(line), std::string::npos) << line << " in:\n" << refused.output;
    EXPECT_EQ(refused.output.find("mc_autoload: "), std::string::npos) << "nothing chosen yet:\n" << refused.output;
    EXPECT_EQ(bytes(stored("savedata.bin")), truncated);
    ExpectSaveMessageBox(pictures / "frame_000400.png", 0);

    // Down to "Start a new save", then A.
    const RunResult renewed = RunKart(arguments + " --input " + KART_CONTENT_DIR + "/input/newsave.input --video gl " +
                                      "--frame-out " + pictures.string() + ":380");
    EXPECT_EQ(renewed.status, 0);
    ExpectSaveMessageBox(pictures / "frame_000380.png", 1);
    at = 0;
    for (const char* line : {"mc_message: Start a new save\n",
                             "mc_autoload: a new save replaces the one that could not be loaded\n", "menu: title\n"}) {
        at = at == std::string::npos ? at : renewed.output.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << " in order in:\n" << renewed.output;
    }
    EXPECT_EQ(std::filesystem::file_size(stored("savedata.bin")), 1185792u);
    EXPECT_NE(RunKart(arguments).output.find("mc_autoload: loaded\n"), std::string::npos) << "the new save loads";

    // A console run without storage goes on without saving: one line says
    // so, and no box waits for a press.
    const RunResult none = RunKart(std::string("--disc ") + KART_SAMPLE_DISC + " --frames 600 -tty script");
    EXPECT_EQ(none.status, 0);
    const std::string line = "kart: save: not loaded: the storage failed, or a save file is missing\n";
    const size_t said = none.output.find(line);
    EXPECT_NE(said, std::string::npos) << none.output;
    EXPECT_EQ(none.output.find(line, said + 1), std::string::npos) << "once:\n" << none.output;
    EXPECT_EQ(none.output.find("mc_message"), std::string::npos) << none.output;
    EXPECT_NE(none.output.find("menu: title\n"), std::string::npos) << none.output;
}
// A profile's miles are an unsigned count: the most a save can hold,
// 4,294,967,295, is read and shown whole.
TEST(KartProgram, ASavesMilesAreReadAsTheUnsignedCountTheyAre)
{
    TestConsole console;
    const std::filesystem::path nand = console.Path() + "/nand";
    std::filesystem::create_directories(nand);
    const std::string arguments =
        std::string("--disc ") + KART_SAMPLE_DISC + " --nand " + nand.string() + " --frames 300 -tty script";
    ASSERT_EQ(RunKart(arguments).status, 0);
    const std::filesystem::path save = nand / "title/00010000/51374b45/data/savedata.bin";
    std::vector<uint8_t> file;
    {
        std::ifstream in(save, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(file.size(), SaveFileBuilder::kFileSize);
    // Profile 0's miles, a big-endian word 44 bytes into its record.
    constexpr size_t kMiles = SaveFileBuilder::kHeaderSize + 44;
    std::fill(file.begin() + kMiles, file.begin() + kMiles + 4, uint8_t{0xFF});
    SaveFileBuilder::FixSums(file);
    std::ofstream(save, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const RunResult loaded = RunKart(arguments);
    EXPECT_NE(loaded.output.find("mc_autoload: loaded\n"), std::string::npos) << loaded.output;
    EXPECT_NE(loaded.output.find("frontend: profile 0 miles 4294967295\n"), std::string::npos) << loaded.output;
}


// Drawing never feeds game logic: the sample disc's run says the same with
// and without the gl back end, but for its wall time and what the back end
// says of itself.
TEST(KartProgram, GameLogicIsTheSameWhetherOrNotFramesAreDrawn)
{
    TestConsole console;
    const std::string arguments =
        std::string("--disc ") + KART_SAMPLE_DISC + " --frames 240 -tty all";
    const auto game = [](const std::string& output) {
        return std::regex_replace(WithoutWallTime(output), std::regex("Video: [^\n]*\n"), "");
    };
    const RunResult none = RunKart(arguments);
    const RunResult gl = RunKart(arguments + " --video gl");
    ASSERT_EQ(none.status, 0) << none.output;
    ASSERT_EQ(gl.status, 0) << gl.output;
    EXPECT_NE(none.output.find("Stopped: "), std::string::npos) << none.output;
    EXPECT_EQ(game(gl.output), game(none.output));
}

TEST(KartProgram, FrameOutWritesEveryNthShownFrameAsAPicture)
{
    TestConsole console;
    const std::filesystem::path pictures = console.Path() + "/frames";
    const RunResult run = RunKart(std::string("--disc ") + KART_SAMPLE_DISC + " --frames 120 --video gl --frame-out " +
                                  pictures.string() + ":50");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(pictures))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"frame_000050.png", "frame_000100.png"}));

    const RunResult alone = RunKart("--disc " + console.Path() + " --frames 10 --frame-out " + pictures.string());
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.output.find("--frame-out needs --video gl"), std::string::npos) << alone.output;
}

// Without a mode the front end shows its 3D screen: the first racer's
// driver in its kart on a turntable in front of the harbour, lit as in the
// race. Inside the screen's 3D area (the front end draws 16:9 on a 4:3
// television, between bands of an eighth of the height) every pixel is lit
// and the lighting, the paint's reflection and the surroundings give it
// hundreds of colours; the kart's orange paint shows in many shades.
TEST(KartProgram, TheFrontEndShowsItsRacerLit)
{
    TestConsole console;
    const std::filesystem::path pictures = console.Path() + "/frames";
    const RunResult run = RunKart(std::string("--disc ") + KART_SAMPLE_DISC + " --nand " + console.Path() +
                                  " --frames 450 --video gl --frame-out " + pictures.string() + ":450 -tty script");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("showcase: showing Racers/blaze.vif"), std::string::npos) << run.output;
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gl_test::ReadPng((pictures / "frame_000450.png").string(), rgb, width, height));
    uint32_t pixels = 0, lit = 0;
    std::set<uint32_t> colours, oranges;
    for (uint32_t y = height / 8 + 1; y < height - height / 8 - 1; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(size_t{y} * width + x) * 3];
            const uint32_t colour = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            ++pixels;
            lit += p[0] + p[1] + p[2] > 30 ? 1 : 0;
            colours.insert(colour);
            if (p[0] > 80 && p[0] > p[1] + 40 && p[1] > p[2] + 10)
                oranges.insert(colour);
        }
    EXPECT_GT(lit, pixels * 95 / 100) << "lit pixels";
    EXPECT_GT(colours.size(), 300u) << "colours";
    EXPECT_GT(oranges.size(), 20u) << "shades of the orange paint";
}

// Without an EGL device (here: no driver to load) the gl back end refuses to
// start rather than pretend to draw.
TEST(KartProgram, VideoGlWithoutADeviceStopsAtStart)
{
    TestConsole console;
    const RunResult run = RunKart("--disc " + console.Path() + " --frames 10 --video gl", "LIBGL_DRIVERS_PATH=/nonexistent");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("kart: --video gl: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Stopped:"), std::string::npos) << run.output;
}

// The console's buttons from an input script: a refused HOME press (the
// disc has no HOME menu), then POWER, which ends the run early.
// The console's buttons from the sample input scripts on the sample disc:
// HOME opens the HOME menu over the frozen game, and POWER switches off
// from it; B closes the menu, and its system-menu button leaves the game.
TEST(KartProgram, ConsoleButtonsFromTheInputScript)
{
    struct Case {
        const char* input;
        std::vector<const char*> lines; // in this order
    };
    const Case cases[] = {
        {"console.input", {"Blocking loop: game frozen\n", "Console: power off\n"}},
        {"home.input",
         {"Blocking loop: game frozen\n", "Blocking loop: released\n", "Blocking loop: game frozen\n",
          "Console: return to menu\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const RunResult run = RunKart(std::string("--disc ") + KART_SAMPLE_DISC + " --frames 2000 --input " +
                                      KART_CONTENT_DIR + "/input/" + c.input + " -tty system");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("HOME menu: not available"), std::string::npos) << run.output;
        size_t at = 0;
        for (const char* line : c.lines) {
            at = run.output.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << " in order in:\n" << run.output;
            ++at;
        }
        std::smatch closing;
        ASSERT_TRUE(std::regex_search(run.output, closing, std::regex("Stopped: ([0-9]+) frames rendered")))
            << run.output;
        EXPECT_LT(std::stoi(closing[1]), 400); // stopped by the console, well before the frame limit
    }
}

// The developer's self-tests have their ways in: the render test is a mode
// that shows the machine model's two trees, the fan playing its clip; the
// audio self-test starts from the debug menu's "Audio" page and plays its
// first test, the 2D pan.
TEST(KartProgram, TheRenderTestAndTheAudioSelfTestStartFromTheirWaysIn)
{
    // A console with its storage (without one the save's message box would
    // come first, waiting for a press), on which the first start makes the
    // save before the mode starts.
    TestConsole console;
    const std::string disc = std::string("--disc ") + KART_SAMPLE_DISC + " --nand " + console.Path();
    const RunResult render = RunKart(disc + " --frames 450 -mode render_test -tty script -tty modelviewer");
    ASSERT_EQ(render.status, 0) << render.output;
    EXPECT_NE(render.output.find("Render test: 2 models, 1 playing Auto\nrender_test: entered\n"), std::string::npos)
        << render.output;

    const RunResult audio =
        RunKart(disc + " --frames 400 --input " + KART_CONTENT_DIR + "/input/audiotest.input -tty audio");
    ASSERT_EQ(audio.status, 0) << audio.output;
    EXPECT_NE(audio.output.find(" + Initiating New Test: 1 \n -- Starting 2D Pan Test -- \n"), std::string::npos)
        << audio.output;
}

// The fatal drive error asks the player to switch off, and POWER does,
// however long the error screen has held the game.
TEST(KartProgram, PowerSwitchesOffOverTheFatalDiscError)
{
    TestConsole console;
    const std::string input = console.Path() + "/fatal.input";
    std::ofstream(input) << "60 drive fatal\n200 console power\n";
    const RunResult run = RunKart("--disc " + console.Path() + " --frames 2000 --input " + input + " -tty system");
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t fatal = run.output.find("Error screen: fatal disc error on");
    const size_t power = run.output.find("Console: power off\n");
    ASSERT_NE(fatal, std::string::npos) << run.output;
    ASSERT_NE(power, std::string::npos) << run.output;
    EXPECT_LT(fatal, power);
    std::smatch closing;
    ASSERT_TRUE(std::regex_search(run.output, closing, std::regex("Stopped: ([0-9]+) frames rendered"))) << run.output;
    EXPECT_LT(std::stoi(closing[1]), 240);
}

// Each eject shows exactly one error screen, which goes once the disc is
// back: the sample input script's two (one during start-up, in the
// console's own font; one in play, once the start-up load is complete, as
// the pop-up scene), and an eject during the start-up loads, whose retried
// reads must not raise the error again once the disc is back.
TEST(KartProgram, EachEjectShowsOneErrorScreen)
{
    TestConsole console;
    const std::string duringLoads = console.Path() + "/loads.input";
    std::ofstream(duringLoads) << "0 drive nodisc\n60 drive ready\n300 drive nodisc\n400 drive ready\n";
    struct Case {
        std::string input;
        bool secondInPlay;
    };
    const Case cases[] = {{std::string(KART_CONTENT_DIR) + "/input/disc.input", true}, {duringLoads, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const RunResult run = RunKart(std::string("--disc ") + KART_SAMPLE_DISC + " --input " + c.input +
                                      " --frames 700 -tty system");
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<const char*> lines = {"Error screen: wrong disc on (ROM font)\n", "Error screen: wrong disc off\n",
                                          "Blocking loop: released\n", "Error screen: wrong disc on (scene)\n",
                                          "Error screen: wrong disc off\n", "Blocking loop: released\n"};
        lines.insert(c.secondInPlay ? lines.begin() + 3 : lines.end(), "Start-up load: complete\n");
        size_t at = 0;
        for (const char* line : lines) {
            at = at == std::string::npos ? at : run.output.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << " in order in:\n" << run.output;
        }
        size_t screens = 0;
        for (size_t on = run.output.find("Error screen: wrong disc on"); on != std::string::npos;
             on = run.output.find("Error screen: wrong disc on", on + 1))
            ++screens;
        EXPECT_EQ(screens, 2u) << run.output;
    }
}

// The sample disc holds no folder of the machine that built it (script
// source names are relative to the project), so two clones build the same
// bytes.
TEST(KartProgram, TheSampleDiscNamesNoFolderOfTheBuildMachine)
{
    const std::string source = std::filesystem::path(KART_CONTENT_DIR).parent_path().string();
    const std::string build = std::filesystem::path(KART_SAMPLE_DISC).parent_path().string();
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KART_SAMPLE_DISC)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.find(source), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(build), std::string::npos) << entry.path();
    }
    EXPECT_GT(files, 10u);
}

// SIGINT presses POWER: the game switches off and exits 0.
TEST(KartProgram, SigintSwitchesTheConsoleOff)
{
    TestConsole console;
    WriteIdleStartUp(console);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execl(KART_PROGRAM, KART_PROGRAM, "--disc", console.Path().c_str(), "-tty", "system", nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string output;
    char buffer[4096];
    bool signalled = false;
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<size_t>(n));
        // Once start-up is over the game runs frames until told otherwise.
        if (!signalled && output.find("Application start-up: front-end scripts\n") != std::string::npos) {
            kill(pid, SIGINT);
            signalled = true;
        }
    }
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(signalled) << output;
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(output.find("Console: power off\nStopped: "), std::string::npos) << output;
}

} // namespace

namespace {

TEST(KartProgram, TheDebugMenuOpensAndClosesFromThePad)
{
    TestConsole console;
    WriteIdleStartUp(console);
    const RunResult menu = RunKart("--disc " + console.Path() + " --frames 400 -tty game --input " +
                                   std::string(KART_CONTENT_DIR) + "/input/debugmenu.input");
    ASSERT_EQ(menu.status, 0) << menu.output;
    const size_t opened = menu.output.find("Show debug menu = 1\n");
    const size_t closed = menu.output.find("Show debug menu = 0\n");
    ASSERT_NE(opened, std::string::npos) << menu.output;
    ASSERT_NE(closed, std::string::npos) << menu.output;
    EXPECT_LT(opened, closed);
}

// Start-up builds the debug menu, and from it the system channel is
// switched on: only then does the run's closing line show.
TEST(KartProgram, TheDebugMenuSwitchesADebugChannelOn)
{
    TestConsole console;
    WriteIdleStartUp(console);
    const RunResult menu = RunKart("--disc " + console.Path() + " --frames 400 -tty game --input " +
                                   std::string(KART_CONTENT_DIR) + "/input/debugmenu_tty.input");
    ASSERT_EQ(menu.status, 0) << menu.output;
    const size_t opened = menu.output.find("Show debug menu = 1\n");
    ASSERT_NE(opened, std::string::npos) << menu.output;
    EXPECT_NE(menu.output.find("\nStopped: ", opened), std::string::npos) << menu.output;

    const RunResult plain = RunKart("--disc " + console.Path() + " --frames 400 -tty game --input " +
                                    std::string(KART_CONTENT_DIR) + "/input/debugmenu.input");
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(plain.output.find("Stopped: "), std::string::npos) << "the system channel stays off";

    const RunResult startUp = RunKart("--disc " + console.Path() + " --frames 2 -tty system");
    EXPECT_NE(startUp.output.find("Application start-up: debug desktops\nApplication start-up: debug menus\n"),
              std::string::npos)
        << startUp.output;
}

TEST(KartProgram, TheHeapBrowserSavesTheDumpsAndTheAnnotationSummary)
{
    TestConsole console;
    WriteIdleStartUp(console);
    const std::filesystem::path work = console.Path() + "-work";
    std::filesystem::create_directory(work);
    const RunResult run = RunKart("--disc " + console.Path() + " --frames 400 --input " +
                                  std::string(KART_CONTENT_DIR) + "/input/heapview.input",
                                  "cd " + work.string() + " &&");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(work / "interactive.0.heap.xml")) << run.output;
    std::ifstream binary(work / "interactive.0.heap.bin", std::ios::binary);
    std::string magic(9, '\0');
    EXPECT_TRUE(binary.read(magic.data(), 9));
    EXPECT_EQ(magic, std::string("HEAPDUMP", 9)) << "the binary dump beside it";
    std::ifstream annotated(work / "annotated.txt");
    std::string first;
    EXPECT_TRUE(std::getline(annotated, first));
    EXPECT_EQ(first.rfind("[    0] A: ", 0), 0u) << first;
    std::filesystem::remove_all(work);
}

} // namespace

namespace {

// With --host-link the running game serves its frame to kartshot, which
// writes a PNG of the embedded frame buffer's size.
TEST(KartProgram, KartshotPullsTheFrameOverTheHostLink)
{
    TestConsole console;
    const std::string port = std::to_string(FreePort());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execl(KART_PROGRAM, KART_PROGRAM, "--disc", console.Path().c_str(), "--clock", "realtime", "--frames",
              "3600", "--host-link", port.c_str(), nullptr);
        _exit(127);
    }
    const std::string picture = console.Path() + "/shot.png";
    const std::string kartshot = (std::filesystem::path(KART_PROGRAM).parent_path() / "kartshot").string();
    const int status = std::system((kartshot + " --timeout 30 --port " + port + " " + picture).c_str());
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    ASSERT_EQ(status, 0);

    std::ifstream in(picture, std::ios::binary);
    const std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(png.size(), 24u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    const auto word = [&](size_t at) {
        return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
    };
    EXPECT_EQ(word(16), 640u); // IHDR: the embedded frame buffer's width and height
    EXPECT_EQ(word(20), 480u);
}

} // namespace
