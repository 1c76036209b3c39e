// Turn-based play and the online gameplay events between consoles of one
// match in this process: the shared turn start and seed, windows of events
// delivered in the same order everywhere, and what a console refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../match/MatchSwitchboard.h"
#include "TTYCapture.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/GameplayEvents.h"
#include "online/play/DeterministicEventManagerOnline.h"

namespace {

using namespace Determinism;

// One console's synchronised deliveries: window, sender and the event's
// field (a door's id, a finished racer's time).
struct Log {
    std::vector<std::string> lines;
    uint32_t windows = 0;
    // The host's agreed results, shown on arrival.
    uint32_t results = 0;
    const DeterministicEventManagerOnline* manager = nullptr;
};

void Record(EventCallbackType type, const DeterministicEvent* event, const NetId& source, const void* user)
{
    Log& log = *static_cast<Log*>(const_cast<void*>(user));
    if (type == EVENT_CALLBACK_SYNCHRONISING && event != nullptr && event->GetType() == EVENT_ARBITRATE_RESULTS)
        ++log.results;
    if (type != EVENT_CALLBACK_SYNCHRONISED || event == nullptr)
        return;
    const uint32_t field = event->GetType() == EVENT_OPEN_DOOR ? static_cast<const NetworkOpenDoorEvent&>(*event).m_doorID
                           : event->GetType() == EVENT_RACER_FINISHED
                               ? static_cast<const NetworkRacerFinishedEvent&>(*event).m_uiTotalRaceTime
                               : 0xFFFFu;
    log.lines.push_back(std::to_string(log.manager->GetIntervalNum()) + " " + std::to_string(uint16_t(source)) + " " +
                        std::to_string(field));
}

class LockStep : public MatchSwitchboard {
protected:
    LockStep() { RegisterGameplayEvents(); }
    ~LockStep() override
    {
        for (uint32_t c = 0; c < m_managers.size(); ++c)
            Match(c).SetPlay(nullptr);
    }

    // `consoles` in one running match, the host's setup listing them all,
    // each with an online event manager attached.
    void Start(uint32_t consoles)
    {
        TTYCapture tty(tty::kNetwork | tty::kGame);
        Host(Options(8));
        for (uint32_t c = 1; c < consoles; ++c)
            Join(c);
        ASSERT_TRUE(FramesUntil([&] {
            for (uint32_t c = 0; c < consoles; ++c)
                if (!Match(c).IsRunning() || Match(c).GetNumPeers() != consoles)
                    return false;
            return true;
        }));
        // The host's setup lists every console's player once their player
        // data has arrived, and every console holds it.
        ASSERT_TRUE(FramesUntil([&] {
            Match(0).UpdatePlayerList();
            uint32_t humans = 0;
            for (uint32_t slot = 0; slot < NetMatchSetup::kMaxPlayers; ++slot)
                humans += Match(0).GetSetup().IsHumanPlayer(slot) ? 1 : 0;
            for (uint32_t p = 0; p < consoles; ++p)
                if (Match(0).GetPeerInRound(p) == nullptr || OwnSlot(p) < 0)
                    return false;
            return humans == consoles;
        }));
        m_logs.resize(consoles);
        for (uint32_t c = 0; c < consoles; ++c) {
            m_managers.push_back(std::make_unique<DeterministicEventManagerOnline>(&m_factory, Record, &m_logs[c]));
            m_logs[c].manager = m_managers[c].get();
        }
        for (uint32_t c = 0; c < consoles; ++c)
            Match(c).SetPlay(m_managers[c].get());
    }

    DeterministicEventManagerOnline& Manager(uint32_t c) { return *m_managers[c]; }

    // The setup slot, and so the racer, of console `c`'s player.
    int32_t OwnSlot(uint32_t c) { return Match(c).GetSetup().GetPlayerIndexFromID(Match(c).GetMyPeerId()); }

    bool AllRunning()
    {
        for (auto& manager : m_managers)
            if (!manager->IsTurnRunning())
                return false;
        return true;
    }

    // One logic step: the network frame, then each console's event update
    // (of those whose race goes on).
    void Step()
    {
        Frame();
        for (auto& manager : m_managers)
            if (manager != nullptr)
                manager->UpdateEvents();
    }

    // An event of console `c`'s own: its player's racer finished in `time`.
    void Send(uint32_t console, uint8_t time)
    {
        auto* event = static_cast<NetworkRacerFinishedEvent*>(m_factory.Create(EVENT_RACER_FINISHED));
        event->m_uRacerID = static_cast<uint8_t>(OwnSlot(console));
        event->m_uiTotalRaceTime = time;
        Manager(console).SendEvent(event);
    }
    void SendDoor(uint32_t console, uint8_t door)
    {
        auto* event = static_cast<NetworkOpenDoorEvent*>(m_factory.Create(EVENT_OPEN_DOOR));
        event->m_doorID = door;
        Manager(console).SendEvent(event);
    }

    DeterministicEventFactory m_factory;
    std::vector<Log> m_logs;
    std::vector<std::unique_ptr<DeterministicEventManagerOnline>> m_managers;
};

TEST_F(LockStep, AHostAloneRunsItsTurnOnTheFirstUpdateAfterStartAndSendsNothingUnreliable)
{
    Start(1);
    EXPECT_EQ(Manager(0).GetPreTurnPeerNum(), 0u);
    EXPECT_EQ(Manager(0).GetState(), NetPlay::STATE_PRE_TURN);
    Frame();
    EXPECT_FALSE(Manager(0).IsTurnRunning());
    Manager(0).StartTurn(50);
    Frame();
    EXPECT_EQ(Manager(0).GetState(), NetPlay::STATE_MID_TURN);
    EXPECT_TRUE(Manager(0).IsTurnRunning());
    EXPECT_EQ(m_carried[NetPacket::PLAY_UPDATE], 0);
}

TEST_F(LockStep, ThreeConsolesShareTheSeedAndDeliverEveryWindowInTheSameOrder)
{
    Start(3);
    for (auto& manager : m_managers)
        manager->StartTurn(50);
    bool ok = FramesUntil([&] { return AllRunning(); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(Manager(1).GetRandomSeed(), Manager(0).GetRandomSeed());
    EXPECT_EQ(Manager(2).GetRandomSeed(), Manager(0).GetRandomSeed());
    EXPECT_EQ(Manager(1).GetPreTurnPeerNum(), 2u);

    // Over 90 steps the clients send every fifth step, the host every tenth.
    for (int step = 0; step < 90; ++step) {
        for (uint32_t c = 0; c < 3; ++c)
            if (step % (c == 0 ? 10 : 5) == 0)
                Send(c, static_cast<uint8_t>(step));
        Step();
    }
    for (int step = 0; step < 120; ++step)
        Step();
    ASSERT_EQ(m_logs[0].lines.size(), 18u + 18u + 9u);
    EXPECT_EQ(m_logs[1].lines, m_logs[0].lines);
    EXPECT_EQ(m_logs[2].lines, m_logs[0].lines);
    // Within a window the consoles come in ascending id order.
    uint32_t lastWindow = 0, lastId = 0;
    for (const std::string& line : m_logs[0].lines) {
        const uint32_t window = std::stoul(line), id = std::stoul(line.substr(line.find(' ') + 1));
        if (window == lastWindow) {
            EXPECT_GE(id, lastId) << line;
        }
        lastWindow = window;
        lastId = id;
    }
}

TEST_F(LockStep, AConsoleWaitsAtTheWindowEndUntilItsPeersHeaderArrives)
{
    Start(2);
    for (auto& manager : m_managers)
        manager->StartTurn(50);
    ASSERT_TRUE(FramesUntil([&] { return AllRunning(); }));
    // Console 1 stops taking part: console 0 holds at the end of the window.
    EventsStateType last = EVENTS_SYNCHRONISED;
    int paused = 0;
    for (int step = 0; step < 40; ++step) {
        Frame();
        last = Manager(0).UpdateEvents();
        paused += last == EVENTS_PAUSED;
    }
    // Its header for window 0 went out with the turn: the wait begins at the
    // end of window 1, on step 30.
    EXPECT_EQ(last, EVENTS_PAUSED);
    EXPECT_EQ(paused, 40 - 29);
    // It goes on once console 1 ends its window too.
    for (int step = 0; step < 20; ++step)
        Manager(1).UpdateEvents();
    ASSERT_TRUE(FramesUntil([&] { return Manager(0).UpdateEvents() == EVENTS_SYNCHRONISED; }, 40));
}

// A console that sends more events than its peers' reliable queues hold
// before any acknowledgement comes back (two windows of 30, with their
// headers) keeps the rest in order until there is room: every console
// delivers all 60, the same way.
TEST_F(LockStep, EventsBeyondAFullReliableQueueWaitTheirTurnAndAllArrive)
{
    Start(3);
    for (auto& manager : m_managers)
        manager->StartTurn(50);
    ASSERT_TRUE(FramesUntil([&] { return AllRunning(); }));
    // No network frame meanwhile: nothing is acknowledged.
    for (int window = 0; window < 2; ++window) {
        for (int i = 0; i < 30; ++i)
            Send(1, static_cast<uint8_t>(window * 30 + i));
        for (uint32_t step = 0; step < DeterministicEventManagerOnline::kWindowSteps; ++step)
            Manager(1).UpdateEvents();
    }
    EXPECT_EQ(Match(1).GetPeer(Match(0).GetMyPeerId())->GetReliableOutManager().GetPacketNum(),
              NetReliableOutManager::kMaxPackets);
    const uint32_t overCount = g_NetRejectCounters.overCount;
    // The channel carries 70 bytes a pass: the backlog drains over steps.
    const auto all = [&] {
        for (const Log& log : m_logs)
            if (log.lines.size() < 60)
                return false;
        return true;
    };
    for (int step = 0; step < 600 && !all(); ++step)
        Step();
    ASSERT_EQ(m_logs[0].lines.size(), 60u);
    EXPECT_EQ(m_logs[1].lines, m_logs[0].lines);
    EXPECT_EQ(m_logs[2].lines, m_logs[0].lines);
    EXPECT_EQ(g_NetRejectCounters.overCount, overCount) << "nothing dropped";
}

class LockStepHeldUp : public LockStep {
protected:
    // Two consoles in a running turn; nothing the host sends on the events'
    // channel reaches the client, as when it is held up.
    void SetUp() override
    {
        Start(2);
        for (auto& manager : m_managers)
            manager->StartTurn(50);
        ASSERT_TRUE(FramesUntil([&] { return AllRunning(); }));
        m_blockedTo.insert(kHeld);
    }
    void Release() { m_blockedTo.erase(kHeld); }
    // Steps until the client has shown the host's agreed results, bounded.
    bool ResultsShown()
    {
        for (int step = 0; step < 600 && m_logs[1].results == 0; ++step)
            Step();
        return m_logs[1].results == 1;
    }

    static constexpr std::pair<uint8_t, uint8_t> kHeld{
        1, NetPacket::RELIABLE_DATA_0 + DeterministicEventManagerOnline::kEventChannel};
};

// The host's race ends, its play going with it, before the client has
// taken the host's agreed results: they reach it once it is served again.
TEST_F(LockStepHeldUp, TheHostsResultsReachTheClientAfterTheHostsPlayHasGone)
{
    Manager(0).SendEvent(m_factory.Create(EVENT_ARBITRATE_RESULTS));
    for (int step = 0; step < 5; ++step)
        Step();
    Match(0).SetPlay(nullptr);
    m_managers[0].reset();
    Release();
    EXPECT_TRUE(ResultsShown());
}

// Behind more events than the reliable queue holds, the results wait for
// room; the host counts itself sending (its race waits) until the client
// has acknowledged them all, so has taken the results.
TEST_F(LockStepHeldUp, TheHostIsSendingUntilTheClientHasTakenItsResults)
{
    for (int window = 0; window < 2; ++window) {
        for (uint8_t door = 0; door < 30; ++door)
            SendDoor(0, door);
        for (uint32_t step = 0; step < DeterministicEventManagerOnline::kWindowSteps; ++step)
            Step();
    }
    Manager(0).SendEvent(m_factory.Create(EVENT_ARBITRATE_RESULTS));
    for (int step = 0; step < 100; ++step)
        Step();
    EXPECT_TRUE(Manager(0).IsSending());
    Release();
    for (int step = 0; step < 600 && Manager(0).IsSending(); ++step)
        Step();
    EXPECT_FALSE(Manager(0).IsSending());
    EXPECT_EQ(m_logs[1].results, 1u);
}

TEST_F(LockStep, APeersShorterCountDownLessItsLatencyShortensOurs)
{
    Start(2);
    ASSERT_TRUE(FramesUntil([&] { return Manager(1).GetState() == NetPlay::STATE_PRE_TURN; }));
    Manager(1).StartTurn(30);
    Frame(); // counting: the host has not started, so the count stays
    ASSERT_EQ(Manager(1).GetState(), NetPlay::STATE_PRE_TURN_STARTED);
    ASSERT_EQ(Manager(1).GetCountDownTicks(), 30);
    EXPECT_FALSE(Manager(1).IsTurnRunning());
    NetMatchPeer* host = Match(1).GetHostPeer();
    const int latencyTicks = host->GetLatency() / 20;
    const int expected = (20 - latencyTicks > 0 ? 20 - latencyTicks : 0) + 1;
    // The host's turn packets: counting down with 20 left, twice.
    for (uint32_t sequence : {1u, 2u}) {
        NetSizedOutPacket<8> packet;
        packet.Write(sequence, NetSequencePacket::kNumberBits);
        packet.Write(0, 1);
        packet.Write(1, 1);
        packet.Write(20, 8);
        packet.Write(0, 1);
        NetInPacket in(packet.GetData(), packet.GetBitSize(), false);
        TTYCapture tty(tty::kNetwork);
        Manager(1).RecvPacket(in, host);
        EXPECT_EQ(Manager(1).GetCountDownTicks(), expected) << sequence;
        EXPECT_EQ(tty.Take().find("received a smaller count down") != std::string::npos, sequence == 1u)
            << "a count within two of ours is kept";
    }
    EXPECT_EQ(Manager(1).GetPreTurnPeer(0).eState, NetPlay::STATE_PRE_TURN_COUNT_DOWN);
}

TEST_F(LockStep, TheThirtyThirdEventOfAWindowIsDiscarded)
{
    Start(1);
    Manager(0).StartTurn(1);
    Frame();
    TTYCapture tty(tty::kNetwork);
    for (int i = 0; i < 33; ++i)
        Send(0, static_cast<uint8_t>(i));
    EXPECT_NE(tty.Take().find("DeterministicEventManagerOnline SendEvent - error; no space for event; discarding\n"),
              std::string::npos);
    for (int step = 0; step < 31; ++step)
        Manager(0).UpdateEvents();
    EXPECT_EQ(m_logs[0].lines.size(), 32u);
}

TEST_F(LockStep, MessagesOfAnotherRoundOrFromOutsideTheTurnChangeNothing)
{
    Start(2);
    const NetPlay::StateType before = Manager(1).GetState();
    NetSizedOutPacket<8> message;
    message.Write(NetPlay::kPlayMsg_TurnStart, 2);
    message.Write((Match(1).GetRoundNum() + 1) & 1u, 1);
    NetInPacket in(message.GetData(), message.GetBitSize(), false);
    NetPlay::RecvMessageCallback(in, Match(1).GetHostPeer(), static_cast<NetPlay*>(&Manager(1)));
    EXPECT_EQ(Manager(1).GetState(), before);

    // An event header from a console that is not in the turn.
    NetSizedOutPacket<8> header;
    header.Write(0, 8);
    header.Write(0, 8);
    NetMatchPeer stranger;
    NetInPacket headerIn(header.GetData(), header.GetBitSize(), false);
    DeterministicEventManagerOnline::RecvMessageCallback(headerIn, &stranger, &Manager(1));
    EXPECT_EQ(Manager(1).UpdateEvents(), EVENTS_PAUSED); // the turn has not started
}

// Turn lists, starts and outcomes from a console that is not the host, a
// join sent to a client, and a client's event that it may not send (the
// final results, a door, another console's racer) change nothing and are
// counted; the window holding the refused event still completes on every
// console, and a console does not apply what the others would refuse.
TEST_F(LockStep, TurnMessagesAndHostEventsFromAClientChangeNothing)
{
    Start(3);
    ASSERT_TRUE(FramesUntil([&] { return Manager(1).GetState() == NetPlay::STATE_PRE_TURN; }));
    const uint32_t before = g_NetRejectCounters.wrongSender;
    NetMatchPeer* client = Match(1).GetPeer(Match(2).GetMyPeerId());
    ASSERT_NE(client, nullptr);
    for (const uint32_t kind : {NetPlay::kPlayMsg_TurnPeers, NetPlay::kPlayMsg_TurnStart, NetPlay::kPlayMsg_TurnOutCome,
                                NetPlay::kPlayMsg_Join}) {
        NetSizedOutPacket<64> message;
        message.Write(kind, 2);
        message.Write(Match(1).GetRoundNum() & 1u, 1);
        message.Write(1, 1);
        message.Write(0, 4);
        message.Write(0x1234, 16);
        NetInPacket in(message.GetData(), message.GetBitSize(), false);
        NetPlay::RecvMessageCallback(in, client, static_cast<NetPlay*>(&Manager(1)));
        EXPECT_EQ(Manager(1).GetState(), NetPlay::STATE_PRE_TURN) << kind;
    }
    EXPECT_EQ(g_NetRejectCounters.wrongSender, before + 4);

    for (auto& manager : m_managers)
        manager->StartTurn(50);
    ASSERT_TRUE(FramesUntil([&] { return AllRunning(); }));
    {
        TTYCapture tty(tty::kNetwork);
        Manager(1).SendEvent(m_factory.Create(EVENT_ARBITRATE_RESULTS));
        SendDoor(2, 3);
        auto* other = static_cast<NetworkRacerFinishedEvent*>(m_factory.Create(EVENT_RACER_FINISHED));
        other->m_uRacerID = static_cast<uint8_t>(OwnSlot(1));
        Manager(2).SendEvent(other);
        const std::string said = tty.Take();
        size_t refusals = 0;
        for (size_t at = 0; (at = said.find("this console may not send event", at)) != std::string::npos; ++at)
            ++refusals;
        EXPECT_EQ(refusals, 3u) << said;
    }
    // Console 2's forged results, as its own manager would have written
    // them in slot 0 of the next window, reach the host, which refuses them.
    NetSizedOutPacket<DeterministicEventManagerOnline::kPacketBytes> forged;
    const uint32_t header = (Match(0).GetRoundNum() & 1u) << 15 | (Manager(0).GetTurnNum() & 1u) << 14 | 1u << 12 |
                            ((Manager(0).GetIntervalNum() + 1u) & 3u) << 10;
    forged.Write(header >> 8, 8);
    forged.Write(header & 0xFFu, 8);
    DeterministicEvent* results = m_factory.Create(EVENT_ARBITRATE_RESULTS);
    results->Write(forged);
    m_factory.Destroy(results);
    NetInPacket forgedIn(forged.GetData(), forged.GetBitSize(), false);
    DeterministicEventManagerOnline::RecvMessageCallback(forgedIn, Match(0).GetPeer(Match(2).GetMyPeerId()),
                                                         &Manager(0));
    // Its own result a window later, in a slot of its own.
    for (uint32_t step = 0; step < DeterministicEventManagerOnline::kWindowSteps; ++step)
        Step();
    Send(2, 7);
    for (int step = 0; step < 60; ++step)
        Step();
    EXPECT_EQ(g_NetRejectCounters.wrongSender, before + 4 + 1) << "the host refuses the results";
    ASSERT_EQ(m_logs[0].lines.size(), 1u) << "console 2's own result only";
    EXPECT_EQ(m_logs[1].lines, m_logs[0].lines);
    EXPECT_EQ(m_logs[2].lines, m_logs[0].lines);
}

TEST_F(LockStep, ATurnListOfMoreThanTwelvePeersIsRefused)
{
    Start(2);
    ASSERT_TRUE(FramesUntil([&] { return Manager(1).GetState() == NetPlay::STATE_PRE_TURN; }));
    const uint32_t before = g_NetRejectCounters.overCount;
    NetSizedOutPacket<64> message;
    message.Write(NetPlay::kPlayMsg_TurnPeers, 2);
    message.Write(Match(1).GetRoundNum() & 1u, 1);
    message.Write(1, 1);
    message.Write(13, 4);
    message.Write(0xBEEF, 16);
    for (int i = 0; i < 13; ++i)
        message.Write(0x0104, 16);
    NetInPacket in(message.GetData(), message.GetBitSize(), false);
    NetPlay::RecvMessageCallback(in, Match(1).GetHostPeer(), static_cast<NetPlay*>(&Manager(1)));
    EXPECT_EQ(g_NetRejectCounters.overCount, before + 1);
    EXPECT_EQ(Manager(1).GetPreTurnPeerNum(), 1u);
}

} // namespace
