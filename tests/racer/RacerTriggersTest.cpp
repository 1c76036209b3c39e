#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <utility>
#include <vector>

#include "RacerFixture.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "track/circuit/TrackGameServices.h"
#include "track/triggers/TriggerBox.h"
#include "track/triggers/TriggerManager.h"

namespace {

using Rule = RacerProgressServices::MissionRule;
using Mission = RacerProgressServices::MissionMessage;

// Stands for the track's items: the test only compares pointers to it.
int s_trackItem = 0;
Item* const kTrackItem = reinterpret_cast<Item*>(&s_trackItem);

struct Posted {
    Mission message;
    Racer* racer;
    void* other;
    float value;
};

// The mission the racer reports to: the rule it has, what it was told.
class MissionLog : public RacerProgressServices {
public:
    bool HasMissionRule(MissionRule asked) const override { return rule == asked; }
    bool PostMissionMessage(MissionMessage message, Racer* racer, void* other, float value) override
    {
        posted.push_back({message, racer, other, value});
        return true;
    }
    bool IsMissionEndGateOpen() const override { return endGateOpen; }
    void RacerFinishedMission(Racer& racer) override { finished.push_back(&racer); }

    std::optional<Rule> rule;
    bool endGateOpen = false;
    std::vector<Posted> posted;
    std::vector<Racer*> finished;
};

// The track's items, found and triggered by their locators' names.
class ItemLog : public RacerItemServices {
public:
    Item* FindItemByLocatorNameHash(uint32_t hash) override { return hash == Hash("zone") ? kTrackItem : nullptr; }
    void TriggerItemByHash(uint32_t hash, uint32_t racer) override { triggered.emplace_back(hash, racer); }
    std::vector<std::pair<uint32_t, uint32_t>> triggered;
};

// The race's record of each racer, its timer, and the track's triggers.
class RaceLog : public RacerRaceServices, public TrackGameServices {
public:
    Racer* GetRacerInfoRacer(uint32_t) const override { return entrant; }
    void SetRaceTimerActive(bool on) override { timerOn = on; }
    TriggerManager* GetTriggerManager() override { return &triggers; }

    Racer* entrant = nullptr;
    bool timerOn = false;
    TriggerManager triggers;
};

// A racer driving into a box trigger named "zone" over the origin, through
// the post-physics step as a race runs it.
class RacerTriggers : public RacerTest {
protected:
    RacerTriggers()
    {
        RacerProgressServices::Set(&m_mission);
        RacerItemServices::Set(&m_items);
        RacerRaceServices::Set(&m_race);
        TrackGameServices::Set(&m_race);
    }
    ~RacerTriggers() override
    {
        TrackGameServices::Set(nullptr);
        RacerRaceServices::Set(nullptr);
        RacerItemServices::Set(nullptr);
        RacerProgressServices::Set(nullptr);
    }

    // The zone carrying `event`, switched on; `forwards` is how the last
    // crossing of the trigger ended.
    template <class Event>
    Event& Zone(bool forwards = true)
    {
        auto* box = new TriggerBox;
        box->m_NameHash = Hash("zone");
        box->m_aabb.m_WorldMin = KoVector3(-5.0f, -1.0f, -5.0f);
        box->m_aabb.m_WorldMax = KoVector3(5.0f, 4.0f, 5.0f);
        box->m_bForwards = forwards;
        auto* event = new Event;
        box->AddEvent(event);
        m_race.triggers.AddTrigger(box);
        TriggerManager::ActivateTrigger(box, true);
        return *event;
    }
    // The racer steps from outside the zone to its middle.
    void DriveIn(Racer& racer)
    {
        racer.m_vOldPosition = KoVector3(0.0f, 0.5f, -20.0f);
        racer.m_vPosition = KoVector3(0.0f, 0.5f, 0.0f);
        const int32_t volumes[1] = {-1};
        racer.PostPhysicsUpdate(1, volumes);
    }

    MissionLog m_mission;
    ItemLog m_items;
    RaceLog m_race;
};

// A checkpoint reports a zone entered in the zone missions, and a passed
// checkpoint, its time and score packed in one word, in the others; only
// when passed forwards.
TEST_F(RacerTriggers, ACheckpointTellsTheMissionOfAZoneOrACheckpoint)
{
    struct Case {
        std::optional<Rule> rule;
        bool forwards;
        std::optional<Mission> expected;
        float value;
    };
    const Case cases[] = {
        {Rule::KingOfTheHill, true, Mission::ZoneEntered, 7.0f},
        {Rule::MusicalParking, true, Mission::ZoneEntered, 7.0f},
        {Rule::Grab, true, Mission::CheckPointPassed, std::bit_cast<float>((7u << 16) | 30u)},
        {std::nullopt, true, Mission::CheckPointPassed, std::bit_cast<float>((7u << 16) | 30u)},
        {Rule::KingOfTheHill, false, std::nullopt, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        Racer& racer = Make(static_cast<uint32_t>(m_racers.size()));
        m_race.triggers.RemoveAllTriggers();
        m_mission.posted.clear();
        m_mission.rule = c.rule;
        auto& checkpoint = Zone<TriggerEventCheckpoint>(c.forwards);
        checkpoint.m_Time = 30;
        checkpoint.m_Score = 7;
        DriveIn(racer);
        if (!c.expected) {
            EXPECT_TRUE(m_mission.posted.empty());
            continue;
        }
        ASSERT_EQ(m_mission.posted.size(), 1u);
        const Posted& p = m_mission.posted[0];
        EXPECT_EQ(p.message, *c.expected);
        EXPECT_EQ(p.racer, &racer);
        EXPECT_EQ(p.other, kTrackItem) << "the item of the trigger's name";
        EXPECT_EQ(std::bit_cast<uint32_t>(p.value), std::bit_cast<uint32_t>(c.value));
    }
}

// A racer standing in a zone reports it on every step, which is how the
// zone missions know who is still parked.
TEST_F(RacerTriggers, AZoneIsReportedOnEveryStepTheRacerStaysInIt)
{
    Racer& racer = Make();
    m_mission.rule = Rule::KingOfTheHill;
    Zone<TriggerEventCheckpoint>();
    DriveIn(racer);
    const int32_t volumes[1] = {-1};
    racer.m_vOldPosition = racer.m_vPosition;
    racer.PostPhysicsUpdate(1, volumes);
    EXPECT_EQ(m_mission.posted.size(), 2u);
    racer.m_vPosition = KoVector3(0.0f, 0.5f, 20.0f);
    racer.PostPhysicsUpdate(1, volumes);
    EXPECT_EQ(m_mission.posted.size(), 2u) << "out of the zone";
}

// A score zone returns the flag in capture the flag only, whichever way it
// is passed.
TEST_F(RacerTriggers, AScoreZoneReturnsTheFlagOnlyInCaptureTheFlag)
{
    Racer& racer = Make();
    Zone<TriggerEventScoreZone>(false).m_Score = 3;
    m_mission.rule = Rule::KingOfTheHill;
    DriveIn(racer);
    EXPECT_TRUE(m_mission.posted.empty());
    m_mission.rule = Rule::CaptureTheFlag;
    DriveIn(racer);
    ASSERT_EQ(m_mission.posted.size(), 1u);
    EXPECT_EQ(m_mission.posted[0].message, Mission::FlagReturnedToBase);
    EXPECT_EQ(m_mission.posted[0].other, kTrackItem);
    EXPECT_FLOAT_EQ(m_mission.posted[0].value, 3.0f);
}

// An item trigger sets its item off for the racer, when passed forwards.
TEST_F(RacerTriggers, AnItemTriggerSetsItsItemOffForTheRacer)
{
    Racer& racer = Make(3);
    Zone<TriggerEventTriggerItem>().m_ItemHash = Hash("crate");
    Zone<TriggerEventTriggerItem>(false).m_ItemHash = Hash("barrel");
    DriveIn(racer);
    ASSERT_EQ(m_items.triggered.size(), 1u);
    EXPECT_EQ(m_items.triggered[0], std::make_pair(Hash("crate"), 3u));
}

// The mission's start trigger starts a person's mission and the race
// timer; its end trigger finishes a racer once the end gate is open. Neither
// acts for traffic or a racer the race has no record of.
TEST_F(RacerTriggers, TheMissionsStartAndEndTriggersActForEnteredRacersOnly)
{
    Zone<TriggerEventMissionStart>();
    Zone<TriggerEventMissionEnd>();
    Racer& person = Make(0);
    Control(person).m_eControlType = kControlType_Human;
    Racer& computer = Make(1);
    struct Case {
        Racer* racer;
        Racer* entrant;
        bool endGateOpen;
        bool started;
        bool finished;
    };
    const Case cases[] = {
        {&person, &person, false, true, false},   // the gate is still closed
        {&person, &person, true, true, true},
        {&computer, &computer, true, false, true}, // computers finish but do not start
        {&person, nullptr, true, false, false},    // no record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        m_mission.posted.clear();
        m_mission.finished.clear();
        m_race.timerOn = false;
        m_race.entrant = c.entrant;
        m_mission.endGateOpen = c.endGateOpen;
        DriveIn(*c.racer);
        EXPECT_EQ(m_race.timerOn, c.started);
        ASSERT_EQ(m_mission.posted.size(), c.started ? 1u : 0u);
        if (c.started) {
            EXPECT_EQ(m_mission.posted[0].message, Mission::MissionIntroStart);
            EXPECT_EQ(m_mission.posted[0].racer, c.racer);
        }
        EXPECT_EQ(m_mission.finished, c.finished ? std::vector<Racer*>{c.racer} : std::vector<Racer*>{});
    }

    // Traffic: by its starting state, or by its record's racer.
    Racer& traffic = Make(2);
    traffic.m_idStartingState = STATE_Control_Traffic;
    Control(traffic).m_eControlType = kControlType_Human;
    m_race.entrant = &traffic;
    DriveIn(traffic);
    Racer& car = Make(3);
    car.m_bIsTraffic = true;
    m_race.entrant = &car;
    DriveIn(car);
    EXPECT_TRUE(m_mission.finished.empty());
    EXPECT_TRUE(m_mission.posted.empty());
}

} // namespace
