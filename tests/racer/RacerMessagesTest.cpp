#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "RacerFixture.h"
#include "framework/FEMessagePort.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManagerOffline.h"
#include "framework/determinism/NetworkRacerPerformActionEvent.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerNetServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/vis/Flagwaver.h"
#include "track/circuit/TrackGameServices.h"
#include "track/circuit/TrackItemServices.h"

namespace {

using namespace Determinism;

// A race with one view on the racer and an offline event manager whose
// deliveries the test keeps.
class MessageRace : public RacerRaceServices {
public:
    MessageRace() : events(&factory, &Keep, this) {}
    int32_t GetGameType() const override { return gameType; }
    Racer* GetRacer(uint32_t i) const override { return i < racers.size() ? racers[i] : nullptr; }
    uint32_t GetNumActiveRacers() const override { return static_cast<uint32_t>(racers.size()); }
    uint32_t GetNumFinishers() const override { return finishers; }
    uint32_t GetNumHumanRacers() const override { return 1; }
    int32_t GetViewNumber(const Racer&) const override { return view; }
    void InvalidateRaceTime(uint32_t id) override { invalidated.push_back(id); }
    const DeterministicEventFactory* GetEventFactory() const override { return &factory; }
    DeterministicEventManager* GetEventManager() override { return withEvents ? &events : nullptr; }

    static void Keep(EventCallbackType type, const DeterministicEvent* event, const NetId&, const void* race)
    {
        if (type == EVENT_CALLBACK_SYNCHRONISING && event != nullptr) {
            const auto& action = static_cast<const NetworkRacerPerformActionEvent&>(*event);
            static_cast<MessageRace*>(const_cast<void*>(race))->sent.emplace_back(event->GetType(), action.m_uRacerID);
        }
    }

    int32_t gameType = kGameRace;
    int32_t view = 0;
    uint32_t finishers = 0;
    bool withEvents = true;
    std::vector<Racer*> racers; // a human first, who hosts the computer racers
    std::vector<uint32_t> invalidated;
    std::vector<std::pair<EventType, uint32_t>> sent;
    DeterministicEventFactory factory;
    DeterministicEventManagerOffline events;
};

class GadgetLog : public RacerItemServices {
public:
    void ClearGadgets(Racer&, bool all) override { clears += all; }
    int clears = 0;
};

class SyncLog : public RacerNetServices {
public:
    void SynchroniseRaceResult(Racer&) override { ++syncs; }
    bool IsLocalControl(uint32_t) const override { return local; }
    int syncs = 0;
    bool local = true;
};

class AchievementLog : public RacerProgressServices {
public:
    void AchievementNotification(Achievement a, Racer&, Racer* other, uint32_t) override { log.emplace_back(a, other); }
    std::vector<std::pair<Achievement, Racer*>> log;
};

// The finishing order as the flag wavers read it (each finisher's racer and
// whether it crossed the line), and the finish-line waver showing, whose
// script keeps the racer of each "racer passed line" event.
class FinishLineWaver : public TrackGameServices, public TrackItemServices {
public:
    FinishLineWaver()
    {
        TrackGameServices::Set(this);
        TrackItemServices::Set(this);
        Flagwaver::m_bFlagwaversActive = true;
        Flagwaver::m_bFinishLineWaverActive = true;
        Flagwaver::m_uRacersWavedHome = 0; // a new race: nobody waved home yet
        Flagwaver::m_pFlagwaver_FinishLine = reinterpret_cast<Item*>(this);
    }
    ~FinishLineWaver() override
    {
        Flagwaver::m_pFlagwaver_FinishLine = nullptr;
        Flagwaver::m_bFinishLineWaverActive = false;
        Flagwaver::m_bFlagwaversActive = false;
        TrackItemServices::Set(nullptr);
        TrackGameServices::Set(nullptr);
    }
    uint32_t GetNumFinishers() const override { return static_cast<uint32_t>(order.size()); }
    bool GetFinisher(uint32_t place, uint32_t& racerId, bool& completed) const override
    {
        if (place >= order.size())
            return false;
        racerId = order[place].first;
        completed = order[place].second;
        return true;
    }
    VrnScriptVM::VMValue GetRacerScriptValue(uint32_t racerId) const override
    {
        VrnScriptVM::VMValue value;
        value = static_cast<int>(racerId);
        return value;
    }
    void CallItemScriptFunction(Item*, const char*, const VrnScriptVM::VMValue& args) override
    {
        if (VrnScriptVMArrayTypeHandler::Get(args, 0)->get<unsigned int>() == Hash(Flagwaver::kRacerPassedLine))
            passedLine.push_back(VrnScriptVMArrayTypeHandler::Get(args, 1)->get<unsigned int>());
    }

    std::vector<std::pair<uint32_t, bool>> order;
    std::vector<uint32_t> passedLine;
};

// Racers made while it lives get the counting special move.
struct CountingRevengeScope {
    CountingRevengeScope() { RevengeManagerBase::SetCreator(CountingRevenge::Create); }
    ~CountingRevengeScope() { RevengeManagerBase::SetCreator(nullptr); }
};

class RacerMessages : public RacerTest {
protected:
    RacerMessages() : racer(Make(3))
    {
        Racer& host = Make(0);
        host.m_pControl->m_eControlType = kControlType_Human;
        race.racers = {&host, &racer};
        RacerRaceServices::Set(&race);
        RacerItemServices::Set(&items);
        RacerNetServices::Set(&net);
        RacerProgressServices::Set(&progress);
        FEMessagePort::Connect([](uint32_t, uint32_t, uint32_t message, const VrnScriptVM::VMValue&) {
            posts.push_back(message);
            return true;
        });
        posts.clear();
    }
    ~RacerMessages() override
    {
        FEMessagePort::Disconnect();
        RacerProgressServices::Set(nullptr);
        RacerNetServices::Set(nullptr);
        RacerItemServices::Set(nullptr);
        RacerRaceServices::Set(nullptr);
    }
    void Deliver(MsgID id, void* from = nullptr)
    {
        Message message{};
        message.m_eType = id;
        message.m_pFrom = from;
        message.m_pTo = &racer;
        racer.OnMsg(&message);
    }

    static inline std::vector<uint32_t> posts;
    MessageRace race;
    GadgetLog items;
    SyncLog net;
    AchievementLog progress;
    CountingRevengeScope revenge;
    Racer& racer;
};

// The end-of-race messages by racer state and view: who gets results, whose
// gadgets go, whose special move is called off and whose time is lost.
TEST_F(RacerMessages, RaceEndMessagesByStateAndView)
{
    const uint32_t results = Hash("RESULTS_START");
    const struct {
        MsgID id;
        RacerBody::RacerState_t state;
        int32_t view;
        int posts, clears, cancels;
        bool invalidated;
    } cases[] = {
        {MSG_RACE_COMPLETED, RacerBody::kRacer_Active, 0, 1, 1, 1, 0},
        {MSG_RACE_COMPLETED, RacerBody::kRacer_Active, -1, 0, 1, 1, 0},
        {MSG_RACE_COMPLETED, RacerBody::kRacer_WaitingToPlay, 0, 0, 0, 0, 0},
        {MSG_RACE_ELIMINATED, RacerBody::kRacer_Active, 0, 1, 1, 1, 0},
        {MSG_RACE_ELIMINATED, RacerBody::kRacer_WaitingToPlay, 0, 0, 0, 0, 0},
        {MSG_RACE_TIMEUP, RacerBody::kRacer_Active, 0, 1, 1, 1, 0},
        {MSG_RACE_TIMEUP, RacerBody::kRacer_WaitingToPlay, 0, 0, 1, 1, 0},
        {MSG_RACE_FAILED, RacerBody::kRacer_Active, 0, 0, 1, 0, 1},
        {MSG_RACE_LAP_COMPLETED, RacerBody::kRacer_Active, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << MessageManager::GetName(c.id) << " state " << c.state << " view " << c.view);
        posts.clear();
        items.clears = 0;
        race.invalidated.clear();
        CountingRevenge::Of(racer).cancelled = 0;
        racer.m_eState = c.state;
        race.view = c.view;
        Deliver(c.id);
        EXPECT_EQ(static_cast<int>(std::count(posts.begin(), posts.end(), results)), c.posts);
        EXPECT_EQ(items.clears, c.clears);
        EXPECT_EQ(CountingRevenge::Of(racer).cancelled, c.cancels);
        EXPECT_EQ(race.invalidated, c.invalidated != 0 ? std::vector<uint32_t>{racer.m_uRacerID} : std::vector<uint32_t>{});
    }
}

// Every racer home is waved past the line but the last, whom the race's end
// waves; racers home in one step are all counted before either hears of
// it, so the finishing order decides, not the count. A racer finished by
// the race, never over the line, is not waved.
TEST_F(RacerMessages, EveryRacerHomeIsWavedPastTheLineButTheLast)
{
    Racer& host = *race.racers[0];
    const struct {
        std::vector<std::pair<uint32_t, bool>> order; // racer id, over the line
        std::vector<uint32_t> waved;
    } cases[] = {
        {{{0, true}}, {0}},            // the other still racing
        {{{0, true}, {3, true}}, {0}}, // both home in one step
        {{{3, true}, {0, true}}, {3}}, // the same, the other way round
        {{{0, true}, {3, false}}, {}}, // the second finished by the race
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        FinishLineWaver waver;
        waver.order = cases[i].order;
        race.finishers = static_cast<uint32_t>(waver.order.size());
        for (const auto& finisher : waver.order) {
            Message message{};
            message.m_eType = MSG_RACE_COMPLETED;
            (finisher.first == 0 ? host : racer).OnMsg(&message);
        }
        EXPECT_EQ(waver.passedLine, cases[i].waved);
    }
}

// Online only, and never by a racer another console drives: a remote
// racer, or a computer racer hosted by a human on another console; one
// hosted here does synchronise.
TEST_F(RacerMessages, OnlyTheDrivingConsoleSynchronisesAResult)
{
    const struct {
        ControlType_t control;
        bool local;
        int32_t game;
        int syncs;
    } cases[] = {
        {kControlType_Human, true, RacerRaceServices::kGameOnline, 1},
        {kControlType_Ai, true, RacerRaceServices::kGameOnline, 1},
        {kControlType_Ai, false, RacerRaceServices::kGameOnline, 0},
        {kControlType_Remote, false, RacerRaceServices::kGameOnline, 0},
        {kControlType_Human, true, RacerRaceServices::kGameRace, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.control << " local " << c.local << " game " << c.game);
        racer.m_pControl->m_eControlType = c.control;
        net.local = c.local;
        race.gameType = c.game;
        for (const MsgID id : {MSG_RACE_COMPLETED, MSG_RACE_TIMEUP, MSG_RACE_FAILED}) {
            net.syncs = 0;
            Deliver(id);
            EXPECT_EQ(net.syncs, c.syncs) << MessageManager::GetName(id);
        }
    }
}

// The controller hears every message first; the special move only while
// it shows or plays.
TEST_F(RacerMessages, ControllerFirstThenAPlayingSpecialMove)
{
    const struct {
        eRevengeMode_t mode;
        bool moveHears;
    } cases[] = {{kRevengeOff, false},     {kRevengeIdle, false},   {kRevengePrepare, false},
                 {kRevengeCutscene, true}, {kRevengePlaying, true}, {kRevengeEnding, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Control(racer).heard.clear();
        CountingRevenge::Of(racer).heard.clear();
        racer.m_pRevengeManager->m_eRevengeMode = c.mode;
        Deliver(MSG_RESPOT);
        EXPECT_EQ(Control(racer).heard, std::vector<MsgID>{MSG_RESPOT});
        EXPECT_EQ(CountingRevenge::Of(racer).heard.size(), c.moveHears ? 1u : 0u);
    }
}

// A respot request marks the racer off the track for the achievements; a
// hit by a special move names its attacker, and without one says nothing.
TEST_F(RacerMessages, RespotAndSpecialMoveHitsReachTheAchievements)
{
    using A = RacerProgressServices::Achievement;
    Deliver(MSG_RESPOT);
    EXPECT_TRUE(racer.m_bHasFallenOffTrack);
    ASSERT_EQ(progress.log.size(), 1u);
    EXPECT_EQ(progress.log[0].first, A::RacerOffCourse);

    Racer& attacker = Make(5);
    progress.log.clear();
    Deliver(MSG_HIT_BY_REVENGE);
    EXPECT_TRUE(progress.log.empty());
    Deliver(MSG_HIT_BY_REVENGE, &attacker);
    ASSERT_EQ(progress.log.size(), 1u);
    EXPECT_EQ(progress.log[0].first, A::ZentrixTakeout);
    EXPECT_EQ(progress.log[0].second, &racer);
}

// Each action goes out once, naming the racer; none goes out without the
// race's event manager, and a type that is no action never does.
TEST_F(RacerMessages, ActionEventsGoOutThroughTheRace)
{
    for (const EventType type : {EVENT_RACER_ACTION_FLIP_OUT, EVENT_RACER_ACTION_SPIN_OUT, EVENT_RACER_ACTION_RESPOT})
        racer.SendActionEvent(type);
    racer.SendActionEvent(EVENT_CHANGE_NAV_LINE);
    const std::vector<std::pair<EventType, uint32_t>> expected = {
        {EVENT_RACER_ACTION_FLIP_OUT, 3}, {EVENT_RACER_ACTION_SPIN_OUT, 3}, {EVENT_RACER_ACTION_RESPOT, 3}};
    EXPECT_EQ(race.sent, expected);
    race.withEvents = false;
    racer.SendActionEvent(EVENT_RACER_ACTION_RESPOT);
    EXPECT_EQ(race.sent.size(), 3u);
}

// Applied: a spin-out spins the racer for the set-up's spin time at three
// quarters of its speed and leaves its large-collision flag as it was; a
// flip-out flips; a respot lets the racer through others for 4 s.
TEST_F(RacerMessages, ActionEventsApplied)
{
    racer.m_fOldSpeed = 2.0f;
    setup->m_VehicleParams.fCollisionSpinTime = 1.25f;
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large);
        racer.m_bLargeCollision = large;
        racer.m_fCollisionTimer = 0.0f;
        racer.OnReceiveActionEvent(EVENT_RACER_ACTION_SPIN_OUT);
        EXPECT_EQ(racer.m_bLargeCollision, large);
        EXPECT_EQ(racer.m_eCollisionType, RacerBody::kSpin);
        EXPECT_FLOAT_EQ(racer.m_fCollisionTimer.v, setup->m_VehicleParams.fCollisionSpinTime.v);
        EXPECT_FLOAT_EQ(racer.m_fSlowDownSpeed.v, 1.5f);
        EXPECT_TRUE(racer.m_eLargeCollision == RacerBody::kLargeCollSpinLeft ||
                    racer.m_eLargeCollision == RacerBody::kLargeCollSpinRight);
    }
    Racer& other = Make(4);
    other.OnReceiveActionEvent(EVENT_RACER_ACTION_FLIP_OUT);
    EXPECT_NE(other.m_uInvulnerabilityFlags & Racer::kFlippedOut, 0u);

    Racer& third = Make(6);
    third.OnReceiveActionEvent(EVENT_CHANGE_NAV_LINE);
    EXPECT_EQ(third.m_fRacerCollisionsTimeout, 0.0f);
    EXPECT_EQ(third.m_eCollisionType, RacerBody::kNoCollision);
    third.OnReceiveActionEvent(EVENT_RACER_ACTION_RESPOT);
    EXPECT_FLOAT_EQ(third.m_fRacerCollisionsTimeout, 4.0f);
}

} // namespace
