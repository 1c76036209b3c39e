#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecordingPlatform.h"
#include "../platform/TempDir.h"
#include "TestPaths.h"
#include "app/KoApplication.h"
#include "camera/BKTCameraManager.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/FEMessagePort.h"
#include "framework/Settings.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "race/RaceHandler.h"
#include "race/RaceManager.h"
#include "resources/SetupManager.h"

namespace {

constexpr uint32_t kRacers = 4;
// Racers 0 and 1 are people (driven by the automatic run), one for each
// console, as in an online race.
constexpr uint32_t kPeople = 2;
// Through the intros, the count-down and the race.
constexpr int kSteps = 3000;

bool s_ingameLoading = false;
bool NoteIngameLoading(uint32_t, uint32_t, uint32_t message, const VrnScriptVM::VMValue&)
{
    s_ingameLoading = s_ingameLoading || message == Hash("INGAME_LOADING");
    return true;
}

// One console of a race of four on the harbour (two people, two computer
// players), its view (and with it the listener) on racer `viewed`, the
// whole application stepping. After every logic step it draws one value from the
// game's generator and one from the presentation's, and writes both lists
// to `out`: the same draw on two consoles keeps them in step, so the game
// lists match exactly when no step drew more gameplay values on one console
// than on the other.
bool RunConsole(uint32_t viewed, const std::string& out)
{
    if (host_dvd::SetRoot(KART_SAMPLE_DISC) != host_dvd::RootStatus::Ok)
        return false;
    host_clock::SetMode(host_clock::Mode::Virtual);
    VIInit();
    DVDInit();
    g_activeTTYOutputTypes = 0;
    g_GameSettings.Set(Hash("cmdline_seed"), 7u);
    g_GameSettings.Set(Hash("cmdline_autotest"), 1u);
    RecordingPlatform platform;
    KoApplication app(platform);
    app.Initialise();
    platform.Update();
    const auto step = [&] {
        platform.Advance(20);
        app.Update();
        platform.Clear();
    };
    for (int i = 0; i < 2000 && SetupManager::FindGameSetup(Hash("SingleRace")) == nullptr; ++i)
        step();
    RaceManager& race = *RaceManager::s_pInstance;
    race.SetupRace(kGameType_Race, 0, 3, 0);
    if (!race.AddCircuit("harbour_easy"))
        return false;
    for (uint32_t i = 0; i < kRacers; ++i) {
        const bool person = i < kPeople;
        Racer* racer = race.AddRacer(Hash(i % 2 == 0 ? "blaze" : "marla"),
                                     person ? "STATE_Control_StartingGridHuman" : "STATE_Control_StartingGridAI",
                                     person ? i : 0xFFFFFFFFu);
        if (racer == nullptr)
            return false;
        if (i == viewed)
            BKTCameraManager::AddRacer(racer, 0);
    }
    FEMessagePort::Connect(&NoteIngameLoading);
    SetupManager::TriggerLoadResources();
    std::ofstream file(out);
    bool raced = false;
    for (int i = 0; i < kSteps; ++i) {
        if (SetupManager::IsResourceLoadingFinished())
            SetupManager::SetLoadingScriptComplete();
        if (s_ingameLoading)
            SetupManager::SetInGameLoadingScriptComplete();
        step();
        raced = raced || RaceHandler::GetCurrentState() == STATE_Racing;
        file << RandGame.getRandMT_uint32_t() << ' ' << RandDraw.getRandMT_uint32_t() << '\n';
    }
    return raced && file.good();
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
// game generators stay in step at every logic step: what a console shows or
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
    ASSERT_EQ(a.game.size(), static_cast<size_t>(kSteps));
    ASSERT_EQ(b.game.size(), a.game.size());
    size_t firstApart = a.game.size();
    for (size_t i = 0; i < a.game.size() && firstApart == a.game.size(); ++i)
        if (a.game[i] != b.game[i])
            firstApart = i;
    EXPECT_EQ(firstApart, a.game.size()) << "the game generators part at step " << firstApart;
    // The views did differ: the presentation drew differently.
    EXPECT_NE(a.draw, b.draw);
    unsetenv("KART_CONSOLE_VIEWS_DIR");
}

} // namespace
