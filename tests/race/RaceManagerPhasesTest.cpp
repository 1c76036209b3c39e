#include <array>
#include <vector>

#include "RaceManagerHarbour.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "framework/determinism/GameplayEvents.h"
#include "race/handler/RaceItemServices.h"
#include "race/RacerInfo.h"
#include "racer/RacerControlBase.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

using Viff::NavData::Navigation;
constexpr uint32_t kRacers = 8; // the harbour fixture's race

// A driver that only counts its steps, per racer.
class CountingControl : public RacerControlBase {
public:
    static RacerControlBase* Create() { return new CountingControl; }
    static inline std::array<int, kRacers> s_updates{};

    void SetRacer(Racer* racer) override
    {
        RacerControlBase::SetRacer(racer);
        m_eControlType = kControlType_Ai;
    }
    void OnUpdate() override
    {
        UpdatePosition();
        ++s_updates[m_pRacer->m_uRacerID];
    }
};

// Items as a test sees them: body `item` answers for unique id `itemId`,
// and each trigger delivery is counted.
class FakeItems : public RaceItemServices {
public:
    CollidableBody* FindItem(const CollidableUniqueID& id, bool) override
    {
        return id.collidableUID == itemId ? item : nullptr;
    }
    void TriggerInstant(CollidableBody& body, CollidableBody* by) override
    {
        ++instant;
        EXPECT_EQ(&body, item);
        triggeredBy = by;
    }
    void TriggerScheduled(CollidableBody& body) override
    {
        ++scheduled;
        EXPECT_EQ(&body, item);
    }
    CollidableBody* item = nullptr;
    uint16_t itemId = 0xFFFF;
    CollidableBody* triggeredBy = nullptr;
    int instant = 0;
    int scheduled = 0;
};

class RaceManagerPhases : public RaceManagerHarbour {
protected:
    // A placed race of eight whose race handler is initialised (racing when
    // `racing`), with per-racer records.
    void PlaceInitialised(uint32_t gameType, bool racing)
    {
        Describe(gameType);
        Place();
        RaceHandler::SetInitialRaceState(kRacers);
        RaceHandler::SetReadyToStart(true);
        RaceHandler::SetTo(STATE_Racing);
        RaceHandler::SetIsRacing(racing);
        RaceHandler::UpdateRacerInfos();
        ASSERT_TRUE(manager->IsRaceInitialised());
    }
    void LogicSteps(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            ++GameTime::ms_uiLogicFrameCount;
            manager->UpdateLogic();
        }
    }
    static uint16_t BodyId(uint32_t racerId) { return static_cast<uint16_t>(racerId << 11 | 0x7FF); }
};

// A racer flagged half-speed thinks on even logic steps only; the others
// every step.
TEST_F(RaceManagerPhases, HalfSpeedRacersThinkOnEvenStepsOnly)
{
    RacerControlBase::SetCreator(CountingControl::Create);
    PlaceInitialised(kGameType_Race, true);
    manager->ActivateRacers();
    manager->GetRacer(2)->SetFlag(CollidableBody::kHalfSpeed, true);
    CountingControl::s_updates.fill(0);
    GameTime::ms_uiLogicFrameCount = 1; // the first step below is step 2
    LogicSteps(9);                       // steps 2 to 10: five even
    for (uint32_t id = 0; id < kRacers; ++id)
        EXPECT_EQ(CountingControl::s_updates[id], id == 2 ? 5 : 9) << id;
    manager->CleanupRace(false);
}

// The special-move lock set with the race counts down only while racing;
// while it holds, only a caller ignoring it hears of availability.
TEST_F(RaceManagerPhases, TheSpecialMoveLockRunsOnlyWhileRacing)
{
    PlaceInitialised(kGameType_Race, false);
    ASSERT_TRUE(manager->IsRevengeLocked());
    EXPECT_FALSE(manager->IsRevengeAvailable(false));
    EXPECT_TRUE(manager->IsRevengeAvailable(true));
    LogicSteps(100);
    EXPECT_FLOAT_EQ(manager->GetRevengeUnlockTimer(), RaceManager::g_fInitialRevengeTimeout) << "not racing";

    RaceHandler::SetIsRacing(true);
    LogicSteps(50);
    EXPECT_NEAR(manager->GetRevengeUnlockTimer(), RaceManager::g_fInitialRevengeTimeout - 1.0f, 1e-3f);
    EXPECT_TRUE(manager->IsRevengeLocked());
    LogicSteps(29 * 50 + 1);
    EXPECT_FALSE(manager->IsRevengeLocked());
    EXPECT_EQ(manager->GetRevengeUnlockTimer(), 0.0f);
    EXPECT_TRUE(manager->IsRevengeAvailable(false));
    manager->CleanupRace(false);
}

// The track search: direction 1 takes only racers behind the reference
// (within half a lap, across the start line too), 2 only those ahead, 0
// either; the nearest wins and its distance comes back.
TEST_F(RaceManagerPhases, TheTrackSearchKeepsToItsDirection)
{
    PlaceInitialised(kGameType_Race, false);
    const float lap = Navigation::s_pNavigation->m_fTotalTrackDist;
    std::vector<float> at;
    for (uint32_t id = 0; id < kRacers; ++id)
        at.push_back(manager->GetRacer(id)->m_pControl->m_RacingLineTracker.GetTrackDist());
    // Signed distance from `from` to racer `id`, wrapped into half a lap.
    const auto ahead = [&](float from, uint32_t id) {
        float d = at[id] - from;
        if (d > 0.5f * lap)
            d -= lap;
        else if (d < -0.5f * lap)
            d += lap;
        return d;
    };
    const float references[] = {0.5f, lap - 0.5f, at[3], at[3] + 1.0f, 0.5f * lap};
    for (float reference : references) {
        for (uint32_t direction : {0u, 1u, 2u}) {
            SCOPED_TRACE(::testing::Message() << "reference " << reference << " direction " << direction);
            float best = 1e9f;
            const Racer* found = manager->GetNearestRacerTrackDist(reference, nullptr, nullptr, direction, best, false,
                                                                   nullptr, false, nullptr, nullptr);
            // The expected answer, by brute force.
            const Racer* expected = nullptr;
            float expectedBest = 1e9f;
            for (uint32_t id = 0; id < kRacers; ++id) {
                const float d = ahead(reference, id);
                const bool isAhead = d > 0.0f;
                if ((direction == 1 && isAhead) || (direction == 2 && !isAhead))
                    continue;
                if (std::fabs(d) < expectedBest) {
                    expectedBest = std::fabs(d);
                    expected = manager->GetRacer(id);
                }
            }
            EXPECT_EQ(found, expected);
            if (found != nullptr) {
                EXPECT_NEAR(best, expectedBest, 1e-3f);
            }
        }
    }
    manager->CleanupRace(false);
}

// Lookups by slot, race distance and unique id.
TEST_F(RaceManagerPhases, LookupsBySlotDistanceAndId)
{
    Describe(kGameType_TimeTrial);
    ASSERT_NE(manager->AddTraffic(Hash("blaze"), "STATE_Control_AIRacing", 0xFFFFFFFFu), nullptr);
    Place();
    RaceHandler::SetInitialRaceState(kRacers);
    RaceHandler::UpdateRacerInfos();

    // Every racer stands on the first marker: equal distances go to slot 0.
    float distance = -1.0f;
    EXPECT_EQ(manager->GetLead(kControlType_Ai, &distance), manager->GetRacer(0));
    EXPECT_EQ(manager->GetLast(kControlType_Ai, nullptr), manager->GetRacer(0));
    EXPECT_EQ(manager->GetLead(kControlType_Human, &distance), nullptr);
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(manager->GetFirstAIRacer(), manager->GetRacer(0));
    EXPECT_EQ(manager->GetFirstHumanRacer(), nullptr);

    EXPECT_EQ(manager->GetRacer(8), manager->GetTraffic(0));
    EXPECT_EQ(manager->GetTraffic(1), nullptr);
    EXPECT_FALSE(manager->AnyRacersInStartState()) << "the game's controllers have no states yet";

    struct Case {
        uint16_t id;
        const CollidableBody* expected;
    };
    const Case cases[] = {
        {BodyId(3), manager->GetRacer(3)},
        {BodyId(8), manager->GetRacer(8)},
        {static_cast<uint16_t>(3u << 11 | 5u), nullptr}, // an item of racer 3's: no items
        {BodyId(9), nullptr},                             // no second traffic car
        {BodyId(31), nullptr},                            // no owner
    };
    for (const Case& c : cases) {
        CollidableUniqueID id;
        id.collidableUID = c.id;
        EXPECT_EQ(manager->FindCollidableBodyFromUniqueID(id), c.expected) << std::hex << c.id;
    }
    manager->CleanupRace(false);
    EXPECT_EQ(manager->GetRacer(8), nullptr) << "without traffic";
}

// Offline, an event sent reaches the instant phase at once and the
// scheduled phase once, a window later.
TEST_F(RaceManagerPhases, AnEventReachesEachPhaseOnce)
{
    PlaceInitialised(kGameType_Race, false);
    manager->CreateObjectManager();
    manager->InitObjectManager();
    FakeItems items;
    items.item = manager->GetRacer(7);
    items.itemId = 0x1234;
    RaceItemServices::Set(&items);
    // The stand-in item is a body of the item kind.
    const ECollidableBodyType kind = items.item->m_eCollidableBodyType;
    items.item->m_eCollidableBodyType = kTypeItem;

    auto* event = new NetworkActivateTriggerEvent;
    event->m_triggerItemID = items.itemId;
    event->m_triggeredByID = BodyId(1);
    manager->GetEventManager()->SendEvent(event);
    EXPECT_EQ(items.instant, 1);
    EXPECT_EQ(items.triggeredBy, manager->GetRacer(1));
    LogicSteps(40);
    EXPECT_EQ(items.instant, 1);
    EXPECT_EQ(items.scheduled, 1);

    items.item->m_eCollidableBodyType = kind;
    RaceItemServices::Set(nullptr);
    manager->CleanupRace(false);
    EXPECT_EQ(manager->GetEventManager(), nullptr);
}

// Results from the host: entries naming no racer or a place past the
// racers are dropped; the others fill the finishers.
TEST_F(RaceManagerPhases, ArbitratedResultsOutsideTheRaceAreDropped)
{
    PlaceInitialised(kGameType_Race, false);
    NetworkArbitrateResultsEvent results;
    for (uint32_t i = 0; i < kRacers; ++i) {
        results.m_uRacerID[i] = static_cast<uint8_t>(i);
        results.m_uFinishPosition[i] = kRacers - 1 - i;
        results.m_uiTotalRaceTime[i] = 1000 + i;
        results.m_uReasonForFinish[i] = eFinish_Complete;
    }
    results.m_uFinishPosition[2] = 12;
    results.m_uRacerID[5] = 40;
    manager->RecvInstantEvent(&results);
    for (uint32_t i = 0; i < kRacers; ++i) {
        const bool dropped = i == 2 || i == 5;
        EXPECT_EQ(manager->GetRacer(i)->m_bReceivedArbitratedRaceResults, !dropped) << i;
        if (!dropped) {
            EXPECT_EQ(RaceHandler::GetRacerInfo(i)->m_uTotalTimeForCompletedLaps, 1000 + i) << i;
        }
    }
    EXPECT_EQ(RaceHandler::GetReasonForFinishing(2u), eFinish_None);
    manager->CleanupRace(false);
}

// A collision naming a body that does not exist changes nothing.
TEST_F(RaceManagerPhases, ACollisionWithAnUnknownBodyDoesNothing)
{
    PlaceInitialised(kGameType_Race, false);
    Racer& racer = *manager->GetRacer(0);
    racer.m_vLinearVelocity = KoVector3(1.0f, 2.0f, 3.0f);
    const KoVector3 position = racer.m_vPosition;
    NetworkCollidedEvent collided;
    collided.m_collidableID1 = BodyId(20);
    collided.m_collidableID2 = BodyId(0);
    manager->RecvInstantEvent(&collided);
    manager->RecvScheduledEvent(&collided);
    EXPECT_EQ(racer.m_vLinearVelocity, KoVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(racer.m_vPosition, position);
    EXPECT_FALSE(racer.GetFlag(CollidableBody::kCollided));
    manager->CleanupRace(false);
}

// Whether the controllers' vibration was last paused.
class VibrationPause : public VehicleInputHooks {
public:
    void PauseVibration(bool pause) override { paused = pause; }
    bool paused = false;
};

// The pause operations' flags, each pausing the controllers' vibration
// with the game; leaving from the pause menu fades the AI out and goes to
// the miles state.
TEST_F(RaceManagerPhases, PauseFlagsAndLeavingFromThePause)
{
    PlaceInitialised(kGameType_Race, true);
    VibrationPause pads;
    VehicleInputHooks::Set(&pads);
    GameTime::ms_bGamePauseEnabled = false;
    manager->PauseGame();
    EXPECT_FALSE(GameTime::ms_bPausedGame) << "game pause not enabled";
    EXPECT_TRUE(pads.paused);
    GameTime::ms_bGamePauseEnabled = true;
    manager->PauseGame();
    EXPECT_TRUE(GameTime::ms_bPausedGame);
    manager->UnpauseGame();
    EXPECT_FALSE(GameTime::ms_bPausedGame);
    EXPECT_FALSE(pads.paused);
    manager->PauseUpdate();
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    EXPECT_TRUE(pads.paused);
    manager->UnpauseUpdate();
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);
    EXPECT_FALSE(pads.paused);
    VehicleInputHooks::Set(nullptr);

    MessageManager::Update();
    manager->ExitFromPause(false);
    EXPECT_TRUE(manager->IsExitFromPause());
    EXPECT_FALSE(manager->IsRetryFromPause());
    const Message* sent = MessageManager::s_pQueue;
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->m_eType, MSG_HUMAN_TO_FADEOUT_AI);
    EXPECT_EQ(sent->m_uiToGroups, 0x4u);
    EXPECT_EQ(sent->m_pNext, nullptr);
    RaceHandler::Update();
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_VexaMiles);
    manager->ExitFromPause(true);
    EXPECT_TRUE(manager->IsRetryFromPause());
    EXPECT_FALSE(manager->IsExitFromPause());
    manager->CleanupRace(false);
}

} // namespace
