#include <algorithm>
#include <string>
#include <vector>

#include "RaceManagerHarbour.h"
#include "StateCreatorsScope.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/FlybyCamera.h"
#include "camera/KoCameraManager.h"
#include "engine/camera/KoCameraInstance.h"
#include "platform/host/HostStop.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceItemServices.h"
#include "control/states/ControlStates.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "race/BKTHost.h"
#include "race/states/RaceState.h"
#include "race/RacerInfo.h"
#include "resources/formats/ExcelData.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/world/VMCircuit.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "track/circuit/Circuit.h"
#include "track/vis/Flagwaver.h"
#include "track/circuit/RaceSwitches.h"
#include "track/circuit/TrackEvent.h"
#include "track/circuit/TrackItemServices.h"
#include "resources/formats/LogicDataImage.h"
#include "scripthost/core/ScriptHandleTypes.h"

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
        // The computer racers draw from the generators: the same race
        // whatever ran before it.
        RandGame.initRandMT(5489u);
        RandDraw.initRandMT(5489u);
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
        RaceManagerHarbour::TearDown();
    }
    // Eight computer racers described for three laps of the harbour, their
    // load started.
    void DescribeEightAI()
    {
        manager->SetupRace(kGameType_Race, 0, 3, 0);
        ASSERT_TRUE(manager->AddCircuit("harbour_easy"));
        for (uint32_t i = 0; i < kRacers; ++i)
            ASSERT_NE(manager->AddRacer(Hash(i % 2 == 0 ? "blaze" : "marla"), "STATE_Control_AIRacing", 0xFFFFFFFFu),
                      nullptr);
    }
    // Step `step` of the run from the load: the front end's loading scripts
    // answer as they do (the load's when the resources are in, the in-game
    // one a second after it began), then one logic step.
    void RunStep(int step)
    {
        ResourceManager::s_pResourceManager->Update();
        if (SetupManager::IsResourceLoadingFinished())
            SetupManager::SetLoadingScriptComplete();
        if (m_inGameScriptDone < 0 &&
            std::find(s_posts.begin(), s_posts.end(), Hash("INGAME_LOADING")) != s_posts.end())
            m_inGameScriptDone = step + 50;
        if (step == m_inGameScriptDone)
            SetupManager::SetInGameLoadingScriptComplete();
        Step();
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

    StateCreatorsScope m_states; // the race and control states SetUp registers
    BKTHost m_host;
    int m_inGameScriptDone = -1;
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
    BKTCameraManager::Init(); // the views' cameras, the fly-by among them
    ASSERT_NO_FATAL_FAILURE(DescribeEightAI());
    SetupManager::TriggerLoadResources();
    RaceHandler::SetTo(STATE_Loading);

    std::vector<Entered> entered;
    std::vector<std::string> shots; // the fly-by's shots, in the order shown
    const int limit = 12 * 60 * 50;
    for (int step = 0; step < limit; ++step) {
        RunStep(step);
        // The results states are not ours: their row is the end of the run.
        const StateID now =
            RaceHandler::GetCurrentState() == STATE_Race_Results ? STATE_Race_Results : RaceHandler::GetRaceState();
        if (entered.empty() || entered.back().state != now)
            entered.push_back({now, step});
        if (now == STATE_TrackIntro && BKTCameraManager::ms_pFlybyCamera != nullptr) {
            const FlybyCamera& flyby = *BKTCameraManager::ms_pFlybyCamera;
            for (uint32_t slot = 0; slot < flyby.m_nTracksideCameras; ++slot)
                if (KoCameraManager::GetCurrentCamera(0) == flyby.m_pTracksideCameras[slot] &&
                    (shots.empty() || shots.back() != flyby.ShotName(slot)))
                    shots.push_back(flyby.ShotName(slot));
        }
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
    EXPECT_EQ(entered[5].step, m_inGameScriptDone) << "the intro ends on the first tick after the loading script";
    // Its second of track intro shows the first of the harbour's scenic
    // shots, from the cameras its set-up loads.
    EXPECT_EQ(shots, std::vector<std::string>{"ScenicCam1"}) << "the track intro shows the fly-by";
    EXPECT_EQ(BKTCameraManager::ms_pFlybyCamera->m_nTracksideCameras, 0u) << "the character intro put it away";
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

// The first element of each "SPIN_WHEEL" the race posts: the racer on the
// HUD (99 for all of them).
std::vector<uint32_t> s_spinWheelRacers;
bool RecordSpinWheel(uint32_t sender, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value)
{
    if (message == Hash("SPIN_WHEEL") && VrnScriptVMArrayTypeHandler::GetSize(value) == 3)
        s_spinWheelRacers.push_back(static_cast<uint32_t>(VrnScriptVMArrayTypeHandler::Get(value, 0)->get<int>()));
    return RecordPost(sender, target, message, value);
}

// The disc's front-end scripts, among them the tracks' behaviour scripts,
// loaded for as long as it lives.
class FrontEndScripts {
public:
    FrontEndScripts()
    {
        KoFEScriptManager::Init();
        KoFEScriptManager::LoadScriptFile("Scripts/FrontEndScripts.sbn", true);
    }
    ~FrontEndScripts() { KoFEScriptManager::Shutdown(); }
};

// The race's track-event switches, put back as they were.
class TrackEventSwitches {
public:
    TrackEventSwitches()
        : m_available(RaceSwitches::g_bTrackEvents_Available),
          m_lapPlane(RaceSwitches::g_bTrackEvents_LapPlaneTriggered),
          m_waitForAnim(RaceSwitches::g_bTrackEventTriggerWaitForAnimMessage)
    {
    }
    ~TrackEventSwitches()
    {
        RaceSwitches::g_bTrackEvents_Available = m_available;
        RaceSwitches::g_bTrackEvents_LapPlaneTriggered = m_lapPlane;
        RaceSwitches::g_bTrackEventTriggerWaitForAnimMessage = m_waitForAnim;
    }

private:
    bool m_available, m_lapPlane, m_waitForAnim;
};

// The harbour's events, made by its behaviour script from the disc's
// "TrackEvents" table, set off by the start gate in lap-plane mode: once the
// schedule has counted down, the first racer through the gate on a lap
// starts the current event and the HUD is told; its effect waits for the
// HUD's intro, whose end the script reports through
// "Circuit_TriggerCurrentTrackEvent".
// A race the set-up state cannot run (no track: a refused track name; a
// racer whose set-up the disc does not have, which could never move, and
// the race would wait for it for ever) is refused there: the flow comes to
// rest, and the automatic run stops with status 1 and a line.
TEST_F(RaceStatesHarbour, ARaceWithoutATrackOrARacersSetUpNeverStarts)
{
    const struct {
        const char* track;
        const char* racer;
        const char* line;
    } cases[] = {
        {"harbour_easy", "nosuchracer", "kart: the race on \"harbour_easy\" cannot start: a racer has no set-up\n"},
        {"../../../etc/passwd", "marla", "kart: the race cannot start: it has no track\n"},
    };
    for (const auto& c : cases) {
        manager->SetupRace(kGameType_Race, 0, 3, 0);
        manager->AddCircuit(c.track);
        ASSERT_NE(manager->AddRacer(Hash("blaze"), "STATE_Control_AIRacing", 0xFFFFFFFFu), nullptr);
        ASSERT_NE(manager->AddRacer(Hash(c.racer), "STATE_Control_StartingGridHuman", 0), nullptr);
        SetupManager::TriggerLoadResources();
        RaceHandler::SetTo(STATE_Loading);
        bool setUp = false;
        testing::internal::CaptureStderr();
        for (int step = 0; step < 500 && !manager->HasSetupFailed(); ++step) {
            RunStep(step);
            setUp = setUp || RaceHandler::GetRaceState() == STATE_SetupRace;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        const int status = host_stop::ExitStatus();
        host_stop::ClearFailure();
        EXPECT_EQ(said, c.line) << c.track;
        EXPECT_TRUE(setUp) << c.track;
        EXPECT_EQ(status, 1) << c.track;
        for (int step = 0; step < 10; ++step)
            RunStep(step);
        EXPECT_EQ(RaceHandler::GetRaceState(), STATE_Idle) << c.track;
        EXPECT_FALSE(manager->IsRaceInitialised()) << c.track;
        manager->CleanupRace(false);
    }
}

TEST_F(RaceStatesHarbour, InLapPlaneModeARacerThroughTheStartGateStartsTheCurrentEvent)
{
    TrackEventSwitches switches;
    RaceSwitches::g_bTrackEvents_Available = true;
    RaceSwitches::g_bTrackEvents_LapPlaneTriggered = true;
    RaceSwitches::g_bTrackEventTriggerWaitForAnimMessage = true;
    InstallCircuitNatives();
    FrontEndScripts scripts;
    FEMessagePort::Connect(&RecordSpinWheel);
    s_spinWheelRacers.clear();
    BKTCameraManager::Init();
    ASSERT_NO_FATAL_FAILURE(DescribeEightAI());
    Circuit& circuit = *manager->GetCircuit();
    SetupManager::TriggerLoadResources();
    RaceHandler::SetTo(STATE_Loading);

    int racingFrom = -1, step = 0;
    for (; step < 5 * 60 * 50 && s_spinWheelRacers.empty(); ++step) {
        RunStep(step);
        if (racingFrom < 0 && RaceHandler::GetIsRacing())
            racingFrom = step;
        // The grip show, whose bit the racers carry (the item shows have
        // tests of their own).
        if (!circuit.AreTrackEventsActive() && circuit.GetTrackEvent(0) != nullptr)
            circuit.m_uCurrentRandomTrackEventID = 0;
    }
    ASSERT_EQ(s_spinWheelRacers.size(), 1u) << "one start within five minutes";
    EXPECT_GE(step - racingFrom, 20 * 50) << "not before the schedule's 20 s of racing";
    TrackEvent& event = *circuit.GetTrackEvent(circuit.GetCurrentTrackEventID());
    ASSERT_TRUE(event.IsTriggerPending());
    EXPECT_FALSE(event.IsActive());
    const uint32_t starter = event.m_uPostTriggerRacer;
    ASSERT_LT(starter, kRacers);
    const bool all = event.m_uEventSubType == TrackEvent::kSubTypeAll;
    EXPECT_EQ(s_spinWheelRacers[0], all ? TrackEvent::kHUDAllRacers : starter) << "the racer the HUD names";
    EXPECT_GE(RaceHandler::GetRacerInfo(starter)->m_uCurrentLap, 1u) << "a lap begun";
    EXPECT_EQ(circuit.m_uTriggeredOnLapNum, RaceHandler::GetRacerInfo(starter)->m_uCurrentLap);

    // The racers' status bit of the event's kind, as the vehicle reads it.
    const uint32_t bit = event.m_uEventType == 0xfa20e988u ? 0x8u : 0x1u;
    for (uint32_t id = 0; id < kRacers; ++id)
        EXPECT_EQ(manager->GetRacer(id)->m_uTrackEventFlag & bit, 0u) << "not before the HUD's intro ends, " << id;
    VrnScriptVM_IndexFunctionArgs args;
    g_native_function_table_Circuit[5](nullptr, &args);
    EXPECT_TRUE(event.IsActive());
    EXPECT_FALSE(event.IsTriggerPending());
    for (uint32_t id = 0; id < kRacers; ++id)
        EXPECT_EQ(manager->GetRacer(id)->m_uTrackEventFlag & bit, all || id == starter ? bit : 0u) << id;
}

// The locator items' holds the race asks for, in order.
struct LocatorSyncSpy : RaceItemServices {
    std::vector<std::string> m_calls;

    LocatorSyncSpy() { Set(this); }
    ~LocatorSyncSpy() override { Set(nullptr); }
    void SyncLocatorItems(bool resume, bool sequenced) override
    {
        m_calls.push_back(std::string(resume ? "resume" : "stop") + (sequenced ? " sequenced" : " others") + " in " +
                          StateBase::GetName(RaceHandler::GetRaceState()));
    }
    void SyncLocatorItemsReset() override { m_calls.push_back("reset"); }
};

// The sequenced items on the track's locators hold still from the
// character intro's start to its end.
TEST_F(RaceStatesHarbour, TheCharacterIntroHoldsTheSequencedLocatorItems)
{
    LocatorSyncSpy items;
    ASSERT_NO_FATAL_FAILURE(DescribeEightAI());
    SetupManager::TriggerLoadResources();
    RaceHandler::SetTo(STATE_Loading);
    for (int step = 0; step < 60 * 50 && RaceHandler::GetRaceState() != STATE_Countdown; ++step)
        RunStep(step);
    ASSERT_EQ(RaceHandler::GetRaceState(), STATE_Countdown);
    const std::vector<std::string> expected = {"reset", "stop sequenced in State_CharacterIntro",
                                               "resume sequenced in State_CharacterIntro"};
    EXPECT_EQ(items.m_calls, expected);
}

// The item manager as the flag wavers use it: an item per locator (the
// locator itself), and the events the wavers' scripts get, as "start" or
// "finish", the event, and the racer's id when there is one.
struct WaverItems : TrackItemServices {
    std::vector<std::unique_ptr<Viff::LogicData::Locator>> m_items;
    std::vector<std::string> m_events;
    uint32_t m_removed = 0;

    WaverItems() { Set(this); }
    ~WaverItems() override { Set(nullptr); }
    Item* InstanceLocatorAsItem(const Viff::LogicData::Locator& locator) override
    {
        m_items.push_back(std::make_unique<Viff::LogicData::Locator>(locator));
        return reinterpret_cast<Item*>(m_items.back().get());
    }
    void RemoveItem(Item*) override { ++m_removed; }
    void CallItemScriptFunction(Item* item, const char* function, const VrnScriptVM::VMValue& args) override
    {
        const auto* waver = reinterpret_cast<const Viff::LogicData::Locator*>(item);
        std::string line = waver->m_uSetupObjectNameHash == Flagwaver::kStartLineSetup ? "start" : "finish";
        const uint32_t event = VrnScriptVMArrayTypeHandler::Get(args, 0)->get<unsigned int>();
        for (const char* name : {Flagwaver::kRaceStart, Flagwaver::kRacerPassedLine, Flagwaver::kRaceEnded,
                                 Flagwaver::kTimeTrialNormalLap})
            if (event == Hash(name))
                line += std::string(" ") + name;
        const VrnScriptVM::VMValue* racer = VrnScriptVMArrayTypeHandler::Get(args, 1);
        if (racer != nullptr && racer->m_type == VM::gRacerPointerType.type)
            line += " " + std::to_string(static_cast<const Racer*>(racer->m_data.GetPointer())->m_uRacerID);
        m_events.push_back(std::string(function) + " " + line);
    }
};

// The flag wavers through a race of eight on the harbour, made as the
// mission's start-up makes them once the race is set up: the start-line
// waver shows from the character intro and hears the start; the
// finish-line one shows itself as the leader nears the end of its last
// lap, hears each racer home but the last, and waves the last at the end.
TEST_F(RaceStatesHarbour, TheFlagWaversFollowTheRaceFromTheStartToTheEnd)
{
    WaverItems items;
    BKTCameraManager::Init();
    ASSERT_NO_FATAL_FAILURE(DescribeEightAI());
    SetupManager::TriggerLoadResources();
    RaceHandler::SetTo(STATE_Loading);

    int shownAt = -1, firstHomeAt = -1;
    for (int step = 0; step < 12 * 60 * 50 && RaceHandler::GetCurrentState() != STATE_Race_Results; ++step) {
        if (RaceHandler::GetRaceState() == STATE_WaitingToStart && !Flagwaver::m_bFlagwaversSetup)
            Flagwaver::Initialise();
        RunStep(step);
        if (RaceHandler::GetRaceState() == STATE_CharacterIntro) {
            EXPECT_TRUE(Flagwaver::m_bStartLineWaverActive) << step;
        }
        if (shownAt < 0 && Flagwaver::m_bFinishLineWaverActive)
            shownAt = step;
        if (firstHomeAt < 0 && RaceHandler::GetNumFinishers() > 0)
            firstHomeAt = step;
    }
    ASSERT_EQ(RaceHandler::GetNumFinishers(), kRacers);
    EXPECT_GE(shownAt, 0);
    EXPECT_LT(shownAt, firstHomeAt) << "shown before the leader crosses the line";

    std::vector<std::string> expected = {"TriggerFlagwaveEvent start FlagWaveEvent_RaceStart"};
    for (uint32_t place = 0; place + 1 < kRacers; ++place)
        expected.push_back("TriggerFlagwaveEvent finish FlagWaveEvent_RacerPassedLine " +
                           std::to_string(RaceHandler::GetFinisherId(place)));
    expected.push_back("TriggerFlagwaveEvent finish FlagWaveEvent_RaceEnded " +
                       std::to_string(RaceHandler::GetFinisherId(kRacers - 1)));
    EXPECT_EQ(items.m_events, expected);

    manager->CleanupRace(false);
    EXPECT_EQ(items.m_removed, 2u) << "the race's clean-up takes both wavers away";
    EXPECT_FALSE(Flagwaver::m_bFlagwaversSetup);
}

} // namespace
