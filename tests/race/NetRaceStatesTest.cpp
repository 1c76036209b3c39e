#include <algorithm>
#include <vector>

#include "RaceManagerHarbour.h"
#include "TTYCapture.h"
#include "camera/BKTCameraManager.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "race/states/NetRaceStates.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceNetServices.h"
#include "race/states/RaceState.h"
#include "racer/RacerControlBase.h"

namespace {

// The match, its peers and the lock-step game logic as a test sets them.
class FakeNet : public RaceNetServices {
public:
    bool match = false;
    bool error = false;
    bool up = false;
    bool host = false;
    bool lobbyReturn = false;
    int32_t hostRacer = -1;
    std::vector<bool> peerPlaying = std::vector<bool>(8, true);
    bool arbitrated = false;
    bool sending = false;
    bool initialised = false;
    int starts = 0;
    bool playing = false;
    bool turn = false;
    bool interpolation = false;
    int endRounds = 0;
    std::vector<uint32_t> rankings;
    std::vector<Racer*> synchronised;
    std::vector<std::pair<uint16_t, int32_t>> racerOfPlayer; // player id, racer id
    uint16_t seed = 0;
    std::vector<uint64_t> onlineIds; // by racer id

    bool HasMatch() const override { return match; }
    bool IsMatchInError() const override { return error; }
    bool IsMatchUp() const override { return up; }
    bool IsHost() const override { return host; }
    bool IsLobbyReturnRequested() const override { return lobbyReturn; }
    bool IsRacerPeerPlaying(uint32_t id) const override { return peerPlaying[id]; }
    bool IsRacerOnHostPeer(uint32_t id) const override { return static_cast<int32_t>(id) == hostRacer; }
    int32_t GetRacerIdOfPlayer(uint16_t playerId) const override
    {
        for (const auto& [player, racer] : racerOfPlayer)
            if (player == playerId)
                return racer;
        return -1;
    }
    uint16_t GetRandomSeed() const override { return seed; }
    uint64_t GetRacerOnlineId(uint32_t id) const override { return id < onlineIds.size() ? onlineIds[id] : 0; }
    void UpdateRankingsCheck(uint32_t winner) override { rankings.push_back(winner); }
    void EndRound() override { ++endRounds; }
    bool IsNetLogicInitialised() const override { return initialised; }
    void StartNetLogic() override
    {
        ++starts;
        initialised = true;
    }
    bool IsNetLogicPlaying() const override { return playing; }
    bool IsTurnRunning() const override { return turn; }
    bool IsSendingEvents() const override { return sending; }
    void SetRacerInterpolation(bool enabled) override { interpolation = enabled; }
    bool HasReceivedArbitratedRaceResults(const Racer&) const override { return arbitrated; }
    void SynchroniseArbitratedRaceResult(Racer& racer) override { synchronised.push_back(&racer); }
};

// The retry-or-quit menus the race asked the results script for.
int g_retryQuitPosts = 0;

bool IgnorePost(uint32_t, uint32_t, uint32_t message, const VrnScriptVM::VMValue&)
{
    g_retryQuitPosts += message == Hash("START_RETRY_QUIT") ? 1 : 0;
    return true;
}

// A network race described and placed on the harbour, its states entered
// one by one against a fake match.
class NetRaceStates : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        RegisterRaceStates();
        RaceNetServices::Set(&net);
        FEMessagePort::Connect(&IgnorePost);
        m_savedUpdateLength = GameTime::ms_uiLastUpdateLength;
    }
    void TearDown() override
    {
        GameTime::ms_uiLastUpdateLength = m_savedUpdateLength;
        GameTime::SetFrameRateUpdateLimited(true);
        SetupManager::SetInGameLoadingScriptComplete();
        FEMessagePort::Disconnect();
        RaceNetServices::Set(nullptr);
        for (StateID id = STATE_Loading; id <= STATE_NetRace_RetryExit; id = static_cast<StateID>(id + 1))
            StateBase::SetCreator(id, nullptr);
        RaceManagerHarbour::TearDown();
    }
    void Ready(uint32_t racers = kRacers)
    {
        Describe(kGameType_NetworkRace, 0, racers);
        Place();
        RaceHandler::SetInitialRaceState(static_cast<uint8_t>(manager->GetNumActiveRacers()));
    }
    static void Tick()
    {
        MessageManager::Update();
        RaceHandler::Update();
    }
    // Enters `state` and runs its first update.
    static void Enter(StateID state)
    {
        RaceHandler::SetTo(state);
        Tick();
    }

    FakeNet net;
    uint32_t m_savedUpdateLength = 1;
};

// Online the grid is a shuffle drawn from the match's shared seed alone:
// consoles with one seed build one grid whatever their own generator holds,
// another seed another; each person's racer carries its player's online id.
TEST_F(NetRaceStates, OnlineTheGridFollowsTheSharedSeedAndPeopleCarryTheirOnlineIds)
{
    net.match = net.up = true;
    net.onlineIds = {0x1111, 0x2222};
    Describe(kGameType_NetworkRace, 2);
    manager->CreateObjectManager();
    const auto grid = [&](uint16_t seed, uint32_t ownDraw) {
        net.seed = seed;
        RandGame.initRandMT(ownDraw);
        manager->InitObjectManager();
        RandGame.initRandMT(ownDraw + 1);
        manager->SortGrid(RaceManager::kGridSort_HumansLast);
        std::vector<int32_t> slots;
        for (uint32_t slot = 0; slot < kRacers; ++slot)
            slots.push_back(manager->GetGridSlot(slot));
        return slots;
    };
    const std::vector<int32_t> first = grid(0x1234, 1), again = grid(0x1234, 99), other = grid(0x4321, 1);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    std::vector<int32_t> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(manager->GetRacer(0)->m_onlineID, 0x1111u);
    EXPECT_EQ(manager->GetRacer(1)->m_onlineID, 0x2222u);
    EXPECT_EQ(manager->GetRacer(2)->m_onlineID, 0u);
}

// The match tells the race of a player whose console has gone: that
// player's racer is marked, and a player without a racer changes nothing.
TEST_F(NetRaceStates, APlayerWhoseConsoleLeftMarksItsRacerOnly)
{
    Ready();
    net.racerOfPlayer = {{0x0011, 2}};
    manager->NetworkPlayerLeftGame(0x0011);
    manager->NetworkPlayerLeftGame(0x0021);
    for (uint32_t id = 0; id < manager->GetNumActiveRacers(); ++id)
        EXPECT_EQ(manager->GetRacer(id)->m_bHumanLeftNetGame, id == 2) << id;
}

// The intro waits for the game to run smoothly: the average of logic steps
// per frame halves towards each frame's count, and only at 4 or less does
// the lock-step logic start; then the race goes on once every console
// plays a turn.
TEST_F(NetRaceStates, TheTrackIntroStartsTheGameLogicOnceTheGameRunsSmoothly)
{
    Ready();
    SetupManager::SetInGameLoadingScriptComplete();
    struct Case {
        uint32_t stepsPerFrame;
        std::vector<int32_t> averages;
        int startedOnTick; // 0: never
    };
    const Case cases[] = {
        {6, {33, 19, 12, 9, 7, 6, 6, 6}, 0},
        {4, {32, 18, 11, 7, 5, 4}, 6},
    };
    for (const Case& c : cases) {
        net = FakeNet{};
        GameTime::ms_uiLastUpdateLength = c.stepsPerFrame;
        Enter(STATE_NetRace_TrackIntro); // the loading script is not busy: skips are allowed
        EXPECT_EQ(g_sAverageFrameCount, State_NetRace_TrackIntro::kInitialFrameCount);
        std::vector<int32_t> averages;
        int startedOn = 0;
        for (int tick = 1; tick <= static_cast<int>(c.averages.size()); ++tick) {
            Tick();
            averages.push_back(g_sAverageFrameCount);
            if (startedOn == 0 && net.starts != 0)
                startedOn = tick;
        }
        EXPECT_EQ(averages, c.averages) << c.stepsPerFrame;
        EXPECT_EQ(startedOn, c.startedOnTick) << c.stepsPerFrame;
        EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_NetRace_TrackIntro);
    }
    // Started, it waits for the game logic to play and a turn to run.
    net.playing = true;
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_NetRace_TrackIntro);
    net.turn = true;
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_NetRace_CharacterIntro);
    EXPECT_EQ(net.starts, 1);
}

TEST_F(NetRaceStates, TheIntroWaitsForTheInGameLoadingScript)
{
    Ready(); // the load leaves the in-game loading script busy
    GameTime::ms_uiLastUpdateLength = 1;
    Enter(STATE_NetRace_TrackIntro);
    for (int i = 0; i < 10; ++i)
        Tick();
    EXPECT_EQ(g_sAverageFrameCount, State_NetRace_TrackIntro::kInitialFrameCount);
    SetupManager::SetInGameLoadingScriptComplete();
    Tick(); // skips are allowed from here
    Tick();
    EXPECT_EQ(g_sAverageFrameCount, 30);
}

// A client keeps racing, its clock running, until the host's agreed
// results arrive, whatever the race's own result.
TEST_F(NetRaceStates, AClientWithoutTheHostsAgreedResultsCannotLeaveTheRace)
{
    Ready();
    net.match = net.up = true;
    net.hostRacer = 1;
    Enter(STATE_NetRace_WaitingForFinishers);
    RaceHandler::SetGameResult(eResult_MissionComplete);
    const uint32_t clock = RaceHandler::GetRaceTime();
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_NetRace_WaitingForFinishers);
    EXPECT_EQ(RaceHandler::GetRaceTime(), clock + 20);
    net.arbitrated = true;
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_RaceOver);
    // A client ranks but sends no agreed results.
    Tick();
    EXPECT_EQ(net.rankings.size(), 1u);
    EXPECT_TRUE(net.synchronised.empty());

    // No racer on the host's peer: the client cannot end either.
    net.arbitrated = true;
    net.hostRacer = -1;
    Enter(STATE_NetRace_WaitingForFinishers);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_NetRace_WaitingForFinishers);
    // A match that drops holds nothing up.
    net.up = false;
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_RaceOver);
}

// The host waits for the results of every racer whose console still plays,
// and not for one whose console has left.
TEST_F(NetRaceStates, TheHostEndsOnTheResultWhenThePeerThatLeftIsNotWaitedFor)
{
    Ready(2);
    net.match = net.up = net.host = true;
    net.hostRacer = 0;
    manager->GetRacer(0)->m_bReceivedRaceResults = true;
    Enter(STATE_NetRace_WaitingForFinishers);
    RaceHandler::SetGameResult(eResult_MissionComplete);
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_NetRace_WaitingForFinishers);
    net.peerPlaying[1] = false;
    Tick();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_RaceOver);
    Tick(); // the exit: ranked, and the agreed results sent from the host's racer
    EXPECT_EQ(net.rankings, std::vector<uint32_t>{RaceHandler::GetWinner()});
    EXPECT_EQ(net.synchronised, std::vector<Racer*>{manager->GetRacer(0)});

    // A host that asked to return to the lobby neither ranks nor sends.
    net.lobbyReturn = true;
    Enter(STATE_NetRace_WaitingForFinishers);
    Tick();
    EXPECT_EQ(net.rankings.size(), 1u);
    EXPECT_EQ(net.synchronised.size(), 1u);
}

// A match lost while the race is set up, introduced, counted down or raced
// abandons it: said once, with why, and straight to the retry-or-exit;
// once the race waits for its finishers, or while the match is up, the
// state goes on.
TEST_F(NetRaceStates, AMatchLostBeforeTheFinishAbandonsTheRaceAndSaysWhy)
{
    Ready();
    BKTCameraManager::Init();
    for (const StateID state : {STATE_SetupObjectManager, STATE_NetRace_SetupRace, STATE_NetRace_WaitingToStart,
                                STATE_NetRace_TrackIntro, STATE_NetRace_CharacterIntro, STATE_NetRace_Countdown,
                                STATE_Racing, STATE_NetRace_WaitingForFinishers, STATE_RaceOver}) {
        // Just changed to, not yet entered: the abandoning enters it first.
        net.match = net.up = true;
        RaceHandler::SetTo(state);
        TTYCapture tty(tty::kScript);
        UpdateNetRaceAbandon();
        EXPECT_EQ(RaceHandler::GetCurrentState(), state) << StateBase::GetName(state);
        net.up = false;
        UpdateNetRaceAbandon();
        const bool abandons = state != STATE_NetRace_WaitingForFinishers && state != STATE_RaceOver;
        EXPECT_EQ(RaceHandler::GetCurrentState(), abandons ? STATE_NetRace_RetryExit : state)
            << StateBase::GetName(state);
        EXPECT_EQ(tty.Take(), abandons ? "race: abandoned: no match\n" : "") << StateBase::GetName(state);
        EXPECT_EQ(g_GameSettings.Get(Hash("Net_RaceAbandoned")).get<int32_t>(), abandons ? 1 : 0)
            << StateBase::GetName(state);
        if (abandons) {
            EXPECT_TRUE(manager->IsAbandoned()) << "the scripts stop waiting for it to start";
        }
        g_GameSettings.Set(Hash("Net_RaceAbandoned"), false);
    }
    manager->SetupRace(kGameType_NetworkRace, 0, 1, 0);
    EXPECT_FALSE(manager->IsAbandoned()) << "a new race forgets it";
}

// Remote racers are drawn between their states from the countdown to the
// podium, where every racer is driven here, trails off.
TEST_F(NetRaceStates, InterpolationRunsFromTheCountdownToThePodium)
{
    Ready();
    BKTCameraManager::Init();
    Enter(STATE_NetRace_Countdown);
    EXPECT_TRUE(net.interpolation);
    manager->GetRacer(3)->m_pControl->m_eControlType = kControlType_Remote;
    Enter(STATE_NetRace_Podium);
    EXPECT_FALSE(net.interpolation);
    for (uint32_t id = 0; id < kRacers; ++id) {
        EXPECT_EQ(manager->GetRacer(id)->m_pControl->m_eControlType, kControlType_Ai) << id;
        EXPECT_FALSE(manager->GetRacer(id)->m_bTrailsEnabled) << id;
    }
}

TEST_F(NetRaceStates, SetUpLiftsTheFrameCapAndOnlyAHealthyHostEndsTheRound)
{
    Describe(kGameType_NetworkRace);
    GameTime::SetFrameRateUpdateLimited(true);
    g_GameSettings.Set(Hash("Net_UnpauseToResults"), true);
    Enter(STATE_NetRace_SetupRace);
    EXPECT_FALSE(GameTime::ms_bFrameLimitEnabled);
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_NetRace_WaitingToStart);
    Tick(); // enters waiting to start
    EXPECT_EQ(g_GameSettings.Get(Hash("Net_UnpauseToResults")).get<int32_t>(), 0);

    struct Case {
        bool match, error, host;
        int endRounds;
    };
    for (const Case& c : {Case{true, false, true, 1}, Case{true, true, true, 0}, Case{true, false, false, 0},
                          Case{false, false, true, 0}}) {
        net.match = c.match;
        net.error = c.error;
        net.host = c.host;
        net.endRounds = 0;
        Enter(STATE_NetRace_RetryExit);
        EXPECT_EQ(net.endRounds, c.endRounds) << c.match << c.error << c.host;
    }
}

// The host's last events still wait to go to a console held up: the round
// and the race end once they have gone, or once the wait's bound passes.
TEST_F(NetRaceStates, TheRaceEndsOnceItsLastEventsHaveGoneOrTheWaitRunsOut)
{
    Ready();
    net.match = net.up = net.host = true;
    for (const bool goes : {true, false}) {
        net.sending = true;
        net.endRounds = 0;
        g_retryQuitPosts = 0;
        Enter(STATE_NetRace_RetryExit);
        // The state's first update came with its entry.
        const uint32_t bound = State_NetRace_RetryExit::kSendingSeconds * GameTime::ms_uiLogicRate;
        for (uint32_t step = 0; step < (goes ? 20 : bound - 2); ++step)
            Tick();
        EXPECT_EQ(net.endRounds, 0) << goes;
        EXPECT_EQ(g_retryQuitPosts, 0) << goes;
        net.sending = !goes;
        Tick();
        EXPECT_EQ(net.endRounds, 1) << goes;
        EXPECT_EQ(g_retryQuitPosts, 1) << goes;
        Tick();
        EXPECT_EQ(net.endRounds, 1) << goes;
    }
}

} // namespace
