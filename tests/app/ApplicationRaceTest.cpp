#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "RecordingPlatform.h"
#include "SaveSystemReset.h"
#include "TestPaths.h"
#include "app/KoApplication.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "resources/setup/SetupManager.h"
#include "resources/WiiBackgroundRender.h"

namespace {

std::vector<uint32_t> s_raceMessages;
bool RecordRaceMessage(uint32_t, uint32_t, uint32_t message, const VrnScriptVM::VMValue&)
{
    s_raceMessages.push_back(message);
    return true;
}

bool WasPosted(uint32_t message)
{
    return std::find(s_raceMessages.begin(), s_raceMessages.end(), message) != s_raceMessages.end();
}

struct Entered {
    StateID state;
    uint32_t step;
};

// Four computer racers described on the harbour, as the race scripts
// describe them, run from the race flow's rest through the application's own
// logic step, headless: the flow passes every state from the load to the
// results in order, the character intro lasts five seconds, the countdown
// three and the race-over banner three, every racer completes its three
// laps, and each row's HUD message comes in order.
TEST(ApplicationRace, FourComputerRacersRunFromIdleToTheResultsInTheApplicationStep)
{
    ASSERT_EQ(host_dvd::SetRoot(KART_SAMPLE_DISC), host_dvd::RootStatus::Ok);
    host_clock::SetMode(host_clock::Mode::Virtual);
    VIInit();
    DVDInit();
    const uint32_t savedTTY = g_activeTTYOutputTypes;
    g_activeTTYOutputTypes = 0;
    GameTimeScope clock;
    RecordingPlatform platform;
    KoApplication app(platform);
    app.Initialise();
    platform.Update(); // the first measurement: no time step yet
    const auto step = [&] {
        platform.Advance(20);
        app.Update();
        platform.Clear();
    };
    // One logic step an update, until the front end's start-up load has
    // registered the disc's set-ups.
    for (int i = 0; i < 2000 && SetupManager::FindGameSetup(Hash("SingleRace")) == nullptr; ++i)
        step();
    ASSERT_NE(SetupManager::FindGameSetup(Hash("SingleRace")), nullptr);

    g_GameSettings.Set(Hash("cmdline_autotest"), 1u);
    // A command line parsed by an earlier test may have left its laps.
    const bool lapsGiven = g_GameSettings.Exists(Hash("cmdline_num_laps"));
    const VrnScriptVM::VMValue laps = g_GameSettings.Get(Hash("cmdline_num_laps"));
    g_GameSettings.Set(Hash("cmdline_num_laps"), 3u);
    FEMessagePort::Connect(&RecordRaceMessage);
    s_raceMessages.clear();
    RaceManager& race = *RaceManager::s_pInstance;
    race.SetupRace(kGameType_Race, 0, 3, 0);
    ASSERT_TRUE(race.AddCircuit("harbour_easy"));
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_NE(race.AddRacer(Hash(i % 2 == 0 ? "blaze" : "marla"), "STATE_Control_StartingGridAI", 0xFFFFFFFFu),
                  nullptr);
    ASSERT_EQ(RaceHandler::GetCurrentState(), STATE_Idle);

    TTYCapture tty(tty::kGame);
    SetupManager::TriggerLoadResources();
    std::vector<Entered> entered;
    for (int i = 0; i < 200 * 50 && RaceHandler::GetCurrentState() != STATE_Race_Results; ++i) {
        // The loading screens' scripts, answering as soon as they may.
        if (SetupManager::IsResourceLoadingFinished())
            SetupManager::SetLoadingScriptComplete();
        if (WasPosted(Hash("INGAME_LOADING")))
            SetupManager::SetInGameLoadingScriptComplete();
        step();
        if (entered.empty() || entered.back().state != RaceHandler::GetCurrentState())
            entered.push_back({RaceHandler::GetCurrentState(), GameTime::ms_uiLogicFrameCount});
    }
    const std::string flow = tty.Take();

    std::vector<std::string> states;
    const std::regex line("New state = <([A-Za-z_]+)>");
    for (auto it = std::sregex_iterator(flow.begin(), flow.end(), line); it != std::sregex_iterator(); ++it)
        states.push_back((*it)[1]);
    const std::vector<std::string> expected = {
        "STATE_Loading",   "STATE_SetupObjectManager", "STATE_SetupRace", "STATE_WaitingToStart",
        "STATE_TrackIntro", "STATE_CharacterIntro",    "STATE_Countdown", "STATE_Racing",
        "STATE_WaitingForFinishers", "STATE_RaceOver", "STATE_Race_Results"};
    EXPECT_EQ(states, expected) << flow;

    const auto seconds = [&](StateID state) {
        for (size_t i = 0; i + 1 < entered.size(); ++i)
            if (entered[i].state == state)
                return static_cast<float>(entered[i + 1].step - entered[i].step) / GameTime::ms_uiLogicRate;
        return -1.0f;
    };
    EXPECT_NEAR(seconds(STATE_CharacterIntro), 5.0f, 0.03f);
    EXPECT_NEAR(seconds(STATE_Countdown), 3.0f, 0.03f);
    EXPECT_NEAR(seconds(STATE_RaceOver), 3.0f, 0.03f);
    EXPECT_EQ(RaceHandler::GetNumFinishers(), 4u);
    for (uint32_t id = 0; id < 4; ++id)
        EXPECT_GE(RaceHandler::GetRacerInfo(id)->m_uCurrentLap, 4u) << id;

    auto at = s_raceMessages.begin();
    // The rows' HUD messages, then the results list's own.
    for (const char* message : {"HUD_START", "HUD_CHARACTERINTRO", "HUD_GETREADY", "HUD_RACE", "HUD_FINISH",
                                "HUD_RACEOVER", "HUD_SHOW_RESULTS", "SHOW_RESULTS_LIST"}) {
        at = std::find(at, s_raceMessages.end(), Hash(message));
        ASSERT_NE(at, s_raceMessages.end()) << message;
        ++at;
    }

    race.CleanupRace(false);
    FEMessagePort::Disconnect();
    g_GameSettings.Set(Hash("cmdline_autotest"), 0u);
    if (lapsGiven)
        g_GameSettings.Set(Hash("cmdline_num_laps"), laps);
    g_activeTTYOutputTypes = savedTTY;
    platform.finishAfterUpdates = 1;
    app.Run();
    WiiBackgroundRenderOp(1); // no background frame's time stamp left behind
    ResetSaveSystem();        // nor the results' save, still under way
}

} // namespace
