#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GLTestSupport.h"
#include "OnlineRaceHarness.h"

namespace {

// Three consoles meet through kartd, race one lap of the harbour with
// computer players to eight, each console driving its person and the
// computer players its person picks, and print the same results, the three
// people among them; no console refuses anything another sent.
TEST_F(OnlineRace, ThreeConsolesRaceOneLapRefuseNothingAndPrintTheSameResults)
{
    const std::vector<std::string> three = {"-num_consoles", "3", "-tty", "network"};
    auto a = Start("a", "net_a.input", three);
    auto b = Start("b", "net_b.input", three);
    auto c = Start("c", "net_b.input", three);
    const std::vector<std::string> names = {"a", "b", "c"};
    const bool done = WaitForAll(names, std::regex("race: done\n"));
    for (auto* console : {a.get(), b.get(), c.get()})
        console->Stop();
    ASSERT_TRUE(done) << Output("a") << Output("b") << Output("c");

    const std::vector<std::string> results = Results("a");
    EXPECT_EQ(results.size(), 8u) << Output("a");
    for (const std::string& name : names) {
        EXPECT_NE(Output(name).find("netrace: racing with 3 consoles\n"), std::string::npos) << Output(name);
        EXPECT_EQ(Output(name).find("refused"), std::string::npos) << Output(name);
        EXPECT_EQ(Output(name).find("may not send"), std::string::npos) << Output(name);
        EXPECT_EQ(Results(name), results) << Output(name);
    }
    std::vector<std::string> humans = Humans(results);
    std::sort(humans.begin(), humans.end());
    EXPECT_EQ(humans.size(), 3u) << Output("a");
    EXPECT_EQ(std::unique(humans.begin(), humans.end()), humans.end());
}

// The newest picture the console has written to `frames`: its frame
// number, 0 for none.
int NewestFrame(const std::filesystem::path& frames)
{
    int newest = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(frames, error)) {
        int frame = 0;
        if (std::sscanf(entry.path().filename().c_str(), "frame_%d.png", &frame) == 1)
            newest = std::max(newest, frame);
    }
    return newest;
}

// A picture's pixels, row by row, three bytes a pixel.
struct Picture {
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    int Light(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &rgb[(size_t{y} * width + x) * 3];
        return p[0] + p[1] + p[2];
    }
    bool White(uint32_t x, uint32_t y) const { return rgb[(size_t{y} * width + x) * 3] >= 240; }
};

// Pixels of the box (left, top, right, bottom) far lighter than most of
// their row in it: letters on a plate. The debug text's white letters are
// left out, and so is what a translucent band laid over the plate and its
// letters alike (a loaded machine's timing bar) changes.
uint32_t Lettered(const Picture& p, const uint32_t (&box)[4])
{
    uint32_t lettered = 0;
    for (uint32_t y = box[1]; y < box[3]; ++y) {
        std::vector<int> row;
        for (uint32_t x = box[0]; x < box[2]; ++x)
            row.push_back(p.Light(x, y));
        std::nth_element(row.begin(), row.begin() + row.size() / 2, row.end());
        const int plate = row[row.size() / 2];
        for (uint32_t x = box[0]; x < box[2]; ++x)
            lettered += !p.White(x, y) && p.Light(x, y) > plate + 45 ? 1 : 0;
    }
    return lettered;
}

// Gold pixels of the box.
uint32_t Gilded(const Picture& p, const uint32_t (&box)[4])
{
    uint32_t gilded = 0;
    for (uint32_t y = box[1]; y < box[3]; ++y)
        for (uint32_t x = box[0]; x < box[2]; ++x) {
            const uint8_t* c = &p.rgb[(size_t{y} * p.width + x) * 3];
            gilded += c[0] > 150 && c[2] < 100 && c[0] - c[1] < 25 ? 1 : 0;
        }
    return gilded;
}

// A person whose remote has a nunchuk races with the nunchuk's layout (A
// accelerates, the stick steers), the other console's with the remote held
// sideways: each console's layout follows what is plugged in, as in a race
// on one console, and both still print the same results. The second
// console's person sees the race's HUD over their own racer, as in a race
// on one console: its picture at racing time (--frame-out) shows the lap on
// its plate top left and the place in gold on the right.
TEST_F(OnlineRace, EachConsolesPersonRacesWithTheirControllersLayoutAndSeesTheHud)
{
    const std::string nunchuk = m_dir / "nunchuk.input";
    {
        // A held throughout, let go now and then: a button held through the
        // change of layout counts only once pressed again.
        std::ofstream out(nunchuk);
        out << "0 remote0 nunchuk buttons=A\n";
        for (int frame = 200; frame <= 6000; frame += 200)
            out << frame << " remote0 nunchuk\n" << frame + 4 << " remote0 nunchuk buttons=A\n";
    }
    const std::filesystem::path frames = m_dir / "frames";
    std::filesystem::create_directories(frames);
    auto a = Start("a", nunchuk);
    auto b = Start("b", "net_b.input", {"--video", "gl", "--frame-out", frames.string() + ":20"});
    // The pictures drawn while b raced: after its racing began and up to
    // its first finisher (the HUD stays until the results).
    ASSERT_TRUE(WaitForAll({"b"}, std::regex("New state = <STATE_Racing>"))) << Output("b");
    const int racing = NewestFrame(frames);
    ASSERT_TRUE(WaitForAll({"b"}, std::regex("New state = <STATE_NetRace_WaitingForFinishers>"))) << Output("b");
    const int finishing = NewestFrame(frames);
    const bool done = WaitForAll({"a", "b"}, std::regex("race: done\n"));
    a->Stop();
    b->Stop();
    ASSERT_TRUE(done) << Output("a") << Output("b");

    EXPECT_NE(Output("a").find("netrace: controls 2\n"), std::string::npos) << Output("a");
    EXPECT_NE(Output("b").find("netrace: controls 1\n"), std::string::npos) << Output("b");
    const std::vector<std::string> results = Results("a");
    EXPECT_EQ(results.size(), 8u) << Output("a");
    EXPECT_EQ(results, Results("b")) << Output("a") << Output("b");

    ASSERT_GT(finishing, racing + 20) << "pictures drawn while racing";
    const int frame = (racing + finishing) / 2 / 20 * 20;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", frame);
    Picture picture;
    ASSERT_TRUE(gl_test::ReadPng(frames / name, picture.rgb, picture.width, picture.height)) << name;
    ASSERT_EQ(size_t{picture.width} * picture.height * 3, picture.rgb.size());
    ASSERT_GE(picture.width, 640u);
    const uint32_t lap[4] = {60, 12, 182, 46};
    const uint32_t place[4] = {540, 95, 625, 140};
    EXPECT_GT(Lettered(picture, lap), 150u) << "the lap in " << name;
    EXPECT_GT(Gilded(picture, place), 150u) << "the place in " << name;
}

// Each console in turn held up mid-race as a machine short of cores can:
// the client for three seconds, then, as soon as it runs again, the host
// for five (twenty of game time at the race's pace). Neither is taken for
// gone: the client, catching up its own three seconds while the host is
// silent, counts only the time that passes. Each catches up, and both
// print the same results.
TEST_F(OnlineRace, ConsolesHeldUpMidRaceStayInIt)
{
    auto a = Start("a", "net_a.input");
    auto b = Start("b", "net_b.input");
    ASSERT_TRUE(WaitForAll({"a", "b"}, std::regex("New state = <STATE_Racing>"))) << Output("a") << Output("b");
    const bool aHosts = Output("a").find("netrace: in a match, host 1\n") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (const auto& [console, seconds] : {std::pair{aHosts ? b.get() : a.get(), 3}, {aHosts ? a.get() : b.get(), 5}})
        console->Pause(std::chrono::seconds(seconds));
    const bool done = WaitForAll({"a", "b"}, std::regex("race: done\n"));
    a->Stop();
    b->Stop();
    ASSERT_TRUE(done) << Output("a") << Output("b");
    for (const char* name : {"a", "b"})
        EXPECT_EQ(Output(name).find("race: abandoned"), std::string::npos) << Output(name);
    const std::vector<std::string> results = Results("a");
    EXPECT_EQ(results.size(), 8u) << Output("a");
    EXPECT_EQ(results, Results("b")) << Output("a") << Output("b");
}

// The client held up for four seconds as soon as its host has finished
// (its person across the line, waiting for the others): the host waits
// for it, and it takes the host's results, not a lost host.
TEST_F(OnlineRace, AClientHeldUpAtItsHostsFinishTakesTheHostsResults)
{
    auto a = Start("a", "net_a.input");
    auto b = Start("b", "net_b.input");
    ASSERT_TRUE(WaitForAll({"a", "b"}, std::regex("netrace: in a match, host \\d\n"))) << Output("a") << Output("b");
    const bool aHosts = Output("a").find("netrace: in a match, host 1\n") != std::string::npos;
    const bool over = WaitForAll({aHosts ? "a" : "b"}, std::regex("New state = <STATE_NetRace_WaitingForFinishers>"));
    if (over)
        (aHosts ? b : a)->Pause(std::chrono::seconds(4));
    const bool done = over && WaitForAll({"a", "b"}, std::regex("race: done\n"));
    a->Stop();
    b->Stop();
    ASSERT_TRUE(done) << Output("a") << Output("b");
    for (const char* name : {"a", "b"})
        EXPECT_EQ(Output(name).find("race: abandoned"), std::string::npos) << Output(name);
    const std::vector<std::string> results = Results("a");
    EXPECT_EQ(results.size(), 8u) << Output("a");
    EXPECT_EQ(results, Results("b")) << Output("a") << Output("b");
}

// The last line of a console's output that starts with `start`.
std::string LastLine(const std::string& output, const std::string& start)
{
    std::string last;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            last = line;
    return last;
}

// A race with items (-items 1): gadgets are picked up, fired and hit, and
// every console applies the same gameplay events (the tally each prints at
// exit: the pick-ups, the gadgets fired and the hits among them), and
// prints the same results.
TEST_F(OnlineRace, WithItemsEveryConsoleAppliesTheSameGameplayEvents)
{
    const std::vector<std::string> items = {"-items", "1", "-tty", "network"};
    auto a = Start("a", "net_a.input", items);
    auto b = Start("b", "net_b.input", items);
    const bool done = WaitForAll({"a", "b"}, std::regex("race: done\n"));
    // The tally is printed as the program ends.
    a->Stop();
    b->Stop();
    ASSERT_TRUE(done) << Output("a") << Output("b");
    const std::string events = LastLine(Output("a"), "net: events applied: ");
    EXPECT_EQ(events, LastLine(Output("b"), "net: events applied: ")) << Output("b");
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(events, counts, std::regex("pickup (\\d+).* activate (\\d+).* collided (\\d+)")))
        << events;
    for (int i = 1; i <= 3; ++i)
        EXPECT_GT(std::stoi(counts[i]), 0) << events;
    EXPECT_EQ(Results("a").size(), 8u) << Output("a");
    EXPECT_EQ(Results("a"), Results("b")) << Output("a") << Output("b");
}

} // namespace
