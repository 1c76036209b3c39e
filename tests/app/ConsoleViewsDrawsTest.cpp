#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "SampleDiscApplication.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/Settings.h"

namespace {

// Racers 0 and 1 are people (driven by the automatic run), one for each
// console, as in an online race; two computer players race with them.
constexpr uint32_t kPeople = 2;
constexpr uint32_t kRacers = 4;
// Frames of the race recorded.
constexpr int kFrames = 2000;

// One console of a race on the harbour, its view (and with it the
// listener) on racer `viewed`, the whole application updating and
// rendering. After every frame of the race it draws one value from the
// game's generator and one from the presentation's, and writes both lists
// to `out`: the same draw on two consoles keeps them in step, so the game
// lists match exactly when no frame drew more gameplay values on one
// console than on the other.
bool RunConsole(uint32_t viewed, const std::string& out)
{
    g_GameSettings.Set(Hash("cmdline_seed"), 7u);
    SampleDiscApplication game;
    if (!game.started || game.RaceEightOnTheHarbour(kPeople, kRacers, viewed) == nullptr)
        return false;
    std::ofstream file(out);
    for (int i = 0; i < kFrames; ++i) {
        game.Frame();
        file << RandGame.getRandMT_uint32_t() << ' ' << RandDraw.getRandMT_uint32_t() << '\n';
    }
    return file.good();
}

struct Draws {
    std::vector<uint32_t> game;
    std::vector<uint32_t> draw;
};

Draws Read(const std::string& path)
{
    Draws draws;
    std::ifstream file(path);
    for (uint32_t game = 0, draw = 0; file >> game >> draw;) {
        draws.game.push_back(game);
        draws.draw.push_back(draw);
    }
    return draws;
}

// Two consoles of one race whose views differ (each watches its own racer,
// and hears the race from there) see and hear different things, but their
// game generators stay in step at every frame: what a console shows or
// plays never draws a gameplay value. Each console runs in a process of its
// own, as on two machines.
TEST(ConsoleViewsDeathTest, ConsolesWatchingDifferentRacersKeepOneGameGenerator)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each console's process runs this test again from the start: it finds
    // the folder the first made in its environment.
    TempDir made;
    const char* given = std::getenv("KART_CONSOLE_VIEWS_DIR");
    const std::string dir = given != nullptr ? given : made / "";
    setenv("KART_CONSOLE_VIEWS_DIR", dir.c_str(), 1);
    const std::string first = dir + "viewing0";
    const std::string second = dir + "viewing1";
    EXPECT_EXIT(std::exit(RunConsole(0, first) ? 0 : 1), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(RunConsole(1, second) ? 0 : 1), testing::ExitedWithCode(0), "");

    const Draws a = Read(first), b = Read(second);
    ASSERT_EQ(a.game.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(b.game.size(), a.game.size());
    size_t firstApart = a.game.size();
    for (size_t i = 0; i < a.game.size() && firstApart == a.game.size(); ++i)
        if (a.game[i] != b.game[i])
            firstApart = i;
    EXPECT_EQ(firstApart, a.game.size()) << "the game generators part at frame " << firstApart;
    // The views did differ: the presentation drew differently.
    EXPECT_NE(a.draw, b.draw);
    unsetenv("KART_CONSOLE_VIEWS_DIR");
}

} // namespace
