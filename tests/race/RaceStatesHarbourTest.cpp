#include <algorithm>
#include <string>
#include <vector>

#include "RaceManagerHarbour.h"
#include "race/RaceHandler.h"
#include "control/ControlStates.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "race/BKTHost.h"
#include "race/RaceState.h"
#include "race/RacerInfo.h"

namespace {


// The front-end messages the race posts, by name.
std::vector<uint32_t> s_posts;
bool RecordPost(uint32_t, uint32_t, uint32_t message, const VrnScriptVM::VMValue&)
{
    s_posts.push_back(message);
    return true;
}

class RaceStatesHarbour : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        RegisterRaceStates();
        RegisterControlStates();
        FEMessagePort::Connect(&RecordPost);
        s_posts.clear();
        g_GameSettings.Set(Hash("cmdline_autotest"), 1u);
        m_host.Initialise();
    }
    void TearDown() override
    {
        g_GameSettings.Set(Hash("cmdline_autotest"), 0u);
        FEMessagePort::Disconnect();
        for (StateID id = STATE_Loading; id <= STATE_RaceOver; id = static_cast<StateID>(id + 1))
            StateBase::SetCreator(id, nullptr);
        RaceManagerHarbour::TearDown();
    }
    // One logic step of the application.
    void Step()
    {
        ++GameTime::ms_uiFrameCount;
        ++GameTime::ms_uiLogicFrameCount;
        MessageManager::Update();
        manager->UpdateRaceState();
        manager->UpdateLogic();
        m_host.Update();
        manager->DoPhysicsUpdate();
        manager->PostPhysicsUpdate();
    }

    BKTHost m_host;
};

struct Entered {
    StateID state;
    int step;
};

// Eight computer racers described for three laps of the harbour run from the
// load to the results: every state of the flow in order, the intro ended by
// the headless setting, the character intro's five seconds and the
// countdown's three, the race until every racer is home, and the
// race-over banner's three seconds.
TEST_F(RaceStatesHarbour, ARaceOfEightRunsFromTheLoadToTheResults)
{
    manager->SetupRace(kGameType_Race, 0, 3, 0);
    ASSERT_TRUE(manager->AddCircuit("harbour_easy"));
    for (uint32_t i = 0; i < kRacers; ++i)
        ASSERT_NE(manager->AddRacer(Hash(i % 2 == 0 ? "blaze" : "marla"), "STATE_Control_AIRacing", 0xFFFFFFFFu), nullptr);
    SetupManager::TriggerLoadResources();
    RaceHandler::SetTo(STATE_Loading);

    std::vector<Entered> entered;
    const int limit = 12 * 60 * 50;
    int inGameScriptDone = -1;
    for (int step = 0; step < limit; ++step) {
        ResourceManager::s_pResourceManager->Update();
        // The front end's loading scripts, as they answer: the load's when
        // the resources are in, the in-game one a second after it began.
        if (SetupManager::IsResourceLoadingFinished())
            SetupManager::SetLoadingScriptComplete();
        if (inGameScriptDone < 0 && std::find(s_posts.begin(), s_posts.end(), Hash("INGAME_LOADING")) != s_posts.end())
            inGameScriptDone = step + 50;
        if (step == inGameScriptDone)
            SetupManager::SetInGameLoadingScriptComplete();
        Step();
        // The results states are not ours: their row is the end of the run.
        const StateID now =
            RaceHandler::GetCurrentState() == STATE_Race_Results ? STATE_Race_Results : RaceHandler::GetRaceState();
        if (entered.empty() || entered.back().state != now)
            entered.push_back({now, step});
        if (now == STATE_Race_Results)
            break;
    }
    std::string flow;
    for (const Entered& e : entered)
        flow += std::string(StateBase::GetName(e.state)) + "@" + std::to_string(e.step) + " ";
    SCOPED_TRACE(flow);
    const std::vector<StateID> expected = {STATE_Loading,      STATE_SetupObjectManager, STATE_SetupRace,
                                           STATE_WaitingToStart, STATE_TrackIntro,       STATE_CharacterIntro,
                                           STATE_Countdown,    STATE_Racing,             STATE_WaitingForFinishers,
                                           STATE_RaceOver,     STATE_Race_Results};
    ASSERT_EQ(entered.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(entered[i].state, expected[i]) << i;
    const auto seconds = [&](size_t i) { return (entered[i + 1].step - entered[i].step) / 50.0f; };
    EXPECT_EQ(entered[5].step, inGameScriptDone) << "the intro ends on the first tick after the loading script";
    EXPECT_NEAR(seconds(5), 5.0f, 0.03f);
    EXPECT_NEAR(seconds(6), 3.0f, 0.03f);
    EXPECT_NEAR(seconds(9), 3.0f, 0.03f);
    // Every racer home after its three laps; the first decided the racing.
    EXPECT_EQ(RaceHandler::GetNumFinishers(), kRacers);
    for (uint32_t id = 0; id < kRacers; ++id)
        EXPECT_GE(RaceHandler::GetRacerInfo(id)->m_uCurrentLap, 3u) << id;

    // Each row's HUD message and each state's own, in order.
    const std::vector<uint32_t> posted = {
        Hash("REMOVE_LOADING_SCREEN"), Hash("INGAME_LOADING"), Hash("HUD_TRACKINTRO"), Hash("HUD_INITMISSIONHUD"),
        Hash("UNLOAD_TRACK_INTRO_RESOURCES"), Hash("HUD_COUNTDOWN_INIT"), Hash("HUD_COUNTDOWN"), Hash("HUD_COUNTDOWN"),
        Hash("HUD_COUNTDOWN"), Hash("HUD_COUNTDOWN"), Hash("HUD_FINISH")};
    auto at = s_posts.begin();
    for (uint32_t message : posted) {
        at = std::find(at, s_posts.end(), message);
        ASSERT_NE(at, s_posts.end()) << std::hex << message;
        ++at;
    }
}

} // namespace
