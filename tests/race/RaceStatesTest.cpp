#include <string>
#include <utility>
#include <vector>

#include "RaceManagerHarbour.h"
#include "StateCreatorsScope.h"
#include "race/handler/RaceHandler.h"
#include "framework/FEMessagePort.h"
#include "framework/Message.h"
#include "framework/MessageReceiver.h"
#include "framework/Settings.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "control/ai/AIProfiles.h"
#include "control/ai/AIRacing_PackManager.h"
#include "race/LevelMusic.h"
#include "race/RaceMission.h"
#include "race/states/RaceState.h"
#include "race/RacerInfo.h"
#include "race/states/RacingStates.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

struct Post {
    uint32_t message;
    std::string value;
};
std::vector<Post> s_statePosts;
bool RecordStatePost(uint32_t, uint32_t, uint32_t message, const VrnScriptVM::VMValue& value)
{
    s_statePosts.push_back({message, value.AsString()});
    return true;
}

// Every countdown message, with the step it arrived on.
struct CountdownSpy : MessageReceiver {
    int step = 0;
    std::vector<std::pair<MsgID, int>> received;
    CountdownSpy() { m_uiMsgGroups = 2; }
    void OnMsg(Message* message) override
    {
        if (message->m_eType >= MSG_RACE_COUNTDOWN_3 && message->m_eType <= MSG_RACE_COUNTDOWN_GO)
            received.emplace_back(message->m_eType, step);
    }
};

class StateMission : public RaceMission {
public:
    bool rolling = false;
    uint32_t scoreType = 0;
    std::vector<std::pair<uint32_t, uint32_t>> instructions; // racer, value
    uint32_t lpGetScoreType() const override { return scoreType; }
    bool IsRollingStart() const override { return rolling; }
    void RequestMissionInstruction(uint32_t racer, uint32_t message, uint32_t, uint32_t value, bool) override
    {
        if (message == Hash("RACE_ENDS_IN"))
            instructions.emplace_back(racer, value);
    }
};

// The master controller's press, held down from a given step.
class PressHooks : public VehicleInputHooks {
public:
    int32_t input = -1;
    bool IsMasterPressed(int32_t which) const override { return which == input; }
};

// A race of eight described and placed on the harbour; the race states are
// entered one by one.
class RaceStates : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        RegisterRaceStates();
        FEMessagePort::Connect(&RecordStatePost);
        s_statePosts.clear();
        RaceHandler::SetRaceMission(&mission);
        VehicleInputHooks::Set(&press);
    }
    void TearDown() override
    {
        VehicleInputHooks::Set(nullptr);
        RaceHandler::SetRaceMission(nullptr);
        FEMessagePort::Disconnect();
        RaceManagerHarbour::TearDown();
    }
    void Ready(uint32_t gameType)
    {
        Describe(gameType);
        Place();
        RaceHandler::SetInitialRaceState(static_cast<uint8_t>(manager->GetNumActiveRacers()));
    }
    // Enters `state` on the next step; returns that step.
    int Enter(StateID state)
    {
        RaceHandler::SetTo(state);
        return spy.step + 1;
    }
    // Delivers what is still queued, as the next two steps would.
    void Flush()
    {
        for (int i = 0; i < 2; ++i) {
            ++spy.step;
            MessageManager::Update();
        }
    }
    void Tick()
    {
        ++spy.step;
        MessageManager::Update();
        RaceHandler::Update();
    }
    // Steps until the flow leaves `state`; the steps it took.
    int TicksUntilLeaving(StateID state, int limit = 1000)
    {
        int ticks = 0;
        while (RaceHandler::GetCurrentState() == state && ticks < limit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }
    std::vector<std::string> CountdownValues() const
    {
        std::vector<std::string> values;
        for (const Post& post : s_statePosts)
            if (post.message == Hash("HUD_COUNTDOWN"))
                values.push_back(post.value);
        return values;
    }
    bool Posted(const char* message) const
    {
        for (const Post& post : s_statePosts)
            if (post.message == Hash(message))
                return true;
        return false;
    }

    StateCreatorsScope m_states; // the states SetUp registers
    StateMission mission;
    PressHooks press;
    CountdownSpy spy;
};

// A standing start says 3 on its first tick, 2, 1 and go a second apart,
// each message arriving one step after it was sent; a rolling start shows
// only 1 and go, a step apart; the car viewer's goes on at once, silently.
TEST_F(RaceStates, TheCountdownTellsTheRacersEachStep)
{
    Ready(kGameType_Race);
    // Entered and first updated on the same step; a message sent on a step
    // skips the next step's delivery and arrives on the one after.
    int entered = Enter(STATE_Countdown);
    EXPECT_EQ(TicksUntilLeaving(STATE_Countdown), 1 + 3 * 50);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Racing);
    Flush();
    const int first = entered + 2;
    const std::vector<std::pair<MsgID, int>> standing = {
        {MSG_RACE_COUNTDOWN_3, first},       {MSG_RACE_COUNTDOWN_2, first + 50},  {MSG_RACE_COUNTDOWN_2, first + 50},
        {MSG_RACE_COUNTDOWN_1, first + 100}, {MSG_RACE_COUNTDOWN_1, first + 100}, {MSG_RACE_COUNTDOWN_GO, first + 150}};
    EXPECT_EQ(spy.received, standing);
    EXPECT_EQ(CountdownValues(), (std::vector<std::string>{"3", "2", "1", "0"}));

    spy.received.clear();
    s_statePosts.clear();
    mission.rolling = true;
    entered = Enter(STATE_Countdown);
    EXPECT_EQ(TicksUntilLeaving(STATE_Countdown), 2);
    Flush();
    const std::vector<std::pair<MsgID, int>> rolling = {
        {MSG_RACE_COUNTDOWN_1, entered + 2}, {MSG_RACE_COUNTDOWN_1, entered + 2}, {MSG_RACE_COUNTDOWN_GO, entered + 3}};
    EXPECT_EQ(spy.received, rolling);
    EXPECT_EQ(CountdownValues(), (std::vector<std::string>{"1", "0"}));

    spy.received.clear();
    s_statePosts.clear();
    manager->SetCarViewerActive(true);
    Enter(STATE_Countdown);
    EXPECT_EQ(TicksUntilLeaving(STATE_Countdown), 1);
    Flush();
    EXPECT_TRUE(spy.received.empty());
    EXPECT_TRUE(CountdownValues().empty());
    manager->SetCarViewerActive(false);
}

// The set-up state always goes on, setting the racers up; a skip press in
// the character intro's first second is ignored, one after it ends the
// intro, and a rolling start cannot be skipped.
TEST_F(RaceStates, SetupGoesOnAndTheIntroSkipsOnlyAfterItsFirstSecond)
{
    Describe(kGameType_Race);
    AIRacing_PackManager::SetGameStyle(nullptr);
    Enter(STATE_SetupRace);
    EXPECT_EQ(TicksUntilLeaving(STATE_SetupRace), 1);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_WaitingToStart);
    EXPECT_EQ(RaceHandler::GetNumRacers(), kRacers);
    // No game set-up is described: the easy style.
    ASSERT_NE(AIRacing_PackManager::ms_pGameStyle, nullptr);
    EXPECT_EQ(AIRacing_PackManager::ms_pGameStyle->m_uiNameHash, Hash("GS_Easy"));

    // The press is held from the first step; the intro leaves once a second
    // has passed, and a rolling start runs its six seconds.
    press.input = 31;
    Enter(STATE_CharacterIntro);
    EXPECT_EQ(TicksUntilLeaving(STATE_CharacterIntro), 50);

    mission.rolling = true;
    Enter(STATE_CharacterIntro);
    EXPECT_EQ(TicksUntilLeaving(STATE_CharacterIntro), 6 * 50);
}

// The racing state ends on the first finisher of a race; a mission's failed
// finisher does not end it, a game result does.
TEST_F(RaceStates, RacingEndsOnTheFinisherThatDecides)
{
    Ready(kGameType_Race);
    Enter(STATE_Racing);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Racing);
    RaceHandler::AddFinisher(3, eFinish_Complete);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_WaitingForFinishers);

    manager->CleanupRace(false);
    Ready(kGameType_Mission);
    Enter(STATE_Racing);
    Tick();
    RaceHandler::AddFinisher(2, eFinish_Failed);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Racing);
    RaceHandler::SetGameResult(eResult_MissionFailed);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_WaitingForFinishers);
}

// A single-player race waits for its result with no deadline; the race-over
// banner of a time-up is HUD_TIMEUP, and after three seconds the results of
// the game type follow.
TEST_F(RaceStates, WaitingHasNoDeadlineAloneAndTheBannerLastsThreeSeconds)
{
    Ready(kGameType_Race);
    Enter(STATE_WaitingForFinishers);
    for (int i = 0; i < 40 * 50; ++i)
        Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_WaitingForFinishers);
    EXPECT_TRUE(mission.instructions.empty());

    RaceHandler::SetGameResult(eResult_TimeUp);
    Tick();
    ASSERT_EQ(RaceHandler::GetCurrentState(), STATE_RaceOver);
    EXPECT_EQ(TicksUntilLeaving(STATE_RaceOver), 3 * 50);
    EXPECT_TRUE(Posted("HUD_TIMEUP"));
    EXPECT_FALSE(g_bFinalMissionWon);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Race_Results);
}

// With two humans in a race the first one home starts a 30-second deadline:
// from the next step the other's view counts 30 down to 1, a second apart;
// the finished human's view is told nothing.
TEST_F(RaceStates, TheSecondHumanIsGivenThirtySeconds)
{
    manager->SetupRace(kGameType_Race, 0, 3, 0);
    ASSERT_TRUE(manager->AddCircuit("harbour_easy"));
    for (uint32_t i = 0; i < kRacers; ++i)
        ASSERT_NE(manager->AddRacer(Hash(i % 2 == 0 ? "blaze" : "marla"),
                                    i < 2 ? "STATE_Control_StartingGridHuman" : kGridAI, i < 2 ? i : 0xFFFFFFFFu),
                  nullptr);
    SetupManager::TriggerLoadResources();
    for (int i = 0; i < 500 && !SetupManager::UpdateLoadResources(); ++i)
        ResourceManager::s_pResourceManager->Update();
    Place();
    RaceHandler::SetInitialRaceState(static_cast<uint8_t>(manager->GetNumActiveRacers()));
    ASSERT_EQ(manager->GetNumHumanRacers(), 2u);
    BKTCameraManager::Init();
    const uint32_t views = KoCameraManager::ms_uNumViews;
    KoCameraManager::ms_uNumViews = 2;
    for (uint32_t view = 0; view < 2; ++view)
        BKTCameraManager::ms_pRacerCameras[view]->SetTarget(manager->GetRacer(view));

    Enter(STATE_WaitingForFinishers);
    for (int i = 0; i < 100; ++i)
        Tick();
    EXPECT_TRUE(mission.instructions.empty());
    RacerInfo* first = RaceHandler::GetRacerInfo(0u);
    first->m_uCurrentLap = first->m_uNumLaps; // home
    RaceHandler::AddFinisher(0, eFinish_Complete);
    Tick(); // the deadline starts
    EXPECT_TRUE(mission.instructions.empty());
    std::vector<std::pair<uint32_t, int>> shown; // value, step after the start
    for (int i = 1; i <= 30 * 50; ++i) {
        const size_t before = mission.instructions.size();
        Tick();
        for (size_t n = before; n < mission.instructions.size(); ++n) {
            EXPECT_EQ(mission.instructions[n].first, 1u);
            shown.emplace_back(mission.instructions[n].second, i);
        }
    }
    ASSERT_EQ(shown.size(), 30u);
    for (int n = 0; n < 30; ++n)
        EXPECT_EQ(shown[n], std::make_pair(static_cast<uint32_t>(30 - n), 1 + n * 50)) << n;

    for (uint32_t view = 0; view < 2; ++view)
        BKTCameraManager::ms_pRacerCameras[view]->SetTarget(nullptr);
    KoCameraManager::ms_uNumViews = views;
}

// The music code by the track set-up's name, in any case; a track outside
// the table has none, and the harbour's intro sets no music up.
TEST(LevelMusic, TheTrackTableFindsCodesWithoutRegardToCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"PEMBERLY_EASY", "PBE"}, {"pemberly_easy", "PBE"}, {"orbitop_arena", "OBA"},
        {"pemberly_easier", nullptr}, {"harbour_easy", nullptr}, {"", nullptr}, {nullptr, nullptr}};
    for (const auto& [track, code] : cases) {
        const char* found = Audio_GetShortTrackName(track);
        if (code == nullptr)
            EXPECT_EQ(found, nullptr) << (track != nullptr ? track : "null");
        else
            EXPECT_STREQ(found, code) << track;
    }
}

} // namespace
