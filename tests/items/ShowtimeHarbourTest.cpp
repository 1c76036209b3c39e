#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "ItemHarbour.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/gadgets/RacerGadgets.h"
#include "racer/services/RacerItemServices.h"
#include "race/handler/RaceHandler.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/world/VMCircuit.h"
#include "scripthost/natives/race/VMItemManager.h"
#include "track/circuit/Circuit.h"
#include "track/vis/Flagwaver.h"
#include "track/circuit/RaceSwitches.h"
#include "track/circuit/TrackEvent.h"

namespace {

constexpr uint32_t kShowtimeRow = Hash("l_Showtime");
constexpr uint32_t kBonusRow = Hash("l_ShowtimeBonus");
constexpr uint32_t kTargets = Hash("l_ShowtimeTargets");

// What the item scripts ask of racers' gadgets: who was given which.
class ShowtimeLedger : public RacerItemServices {
public:
    ShowtimeLedger() { Set(this); }
    ~ShowtimeLedger() override { InstallItemGameServices(); }
    void AddGadgets(Racer& racer, uint32_t gadget, uint32_t, float, bool) override
    {
        given.push_back({&racer, gadget});
    }
    std::vector<std::pair<Racer*, uint32_t>> given;
};

// The harbour race with its track events switched on, in the trigger mode
// a test picks before the race is placed: the disc's front-end scripts (the
// harbour's own among them, which makes the events and places their items)
// and the natives they call, the events' effects taken at once.
class ShowtimeHarbour : public ItemHarbour {
protected:
    void BeforeLoad() override
    {
        RaceSwitches::g_bTrackEvents_Available = true;
        RaceSwitches::g_bTrackEvents_LapPlaneTriggered = m_mode == &RaceSwitches::g_bTrackEvents_LapPlaneTriggered;
        RaceSwitches::g_bTrackEvents_ObjectTriggered = m_mode == &RaceSwitches::g_bTrackEvents_ObjectTriggered;
        RaceSwitches::g_bTrackEvents_GadgetTriggered = m_mode == &RaceSwitches::g_bTrackEvents_GadgetTriggered;
        RaceSwitches::g_bTrackEventTriggerWaitForAnimMessage = false;
        InstallCircuitNatives();
        InstallItemManagerNatives();
        InstallCollidableBodyNatives();
        KoFEScriptManager::Init();
        KoFEScriptManager::LoadScriptFile("Scripts/FrontEndScripts.sbn", true);
    }
    void SetUp() override
    {
        ItemHarbour::SetUp();
        manager->ActivateRacers();
        for (uint32_t id = 0; id < kRacers; ++id)
            RaceHandler::GetRacerInfo(id)->m_uCurrentLap = 1;
        RaceHandler::SetIsRacing(true); // as the racing state has it
        // The gadget pick-ups come into play on their sequence's next beat.
        RaceSteps(50);
    }
    void TearDown() override
    {
        RaceHandler::SetIsRacing(false);
        KoFEScriptManager::Shutdown();
        ItemHarbour::TearDown();
        RaceSwitches::g_bTrackEvents_Available = m_saved[0];
        RaceSwitches::g_bTrackEvents_LapPlaneTriggered = m_saved[1];
        RaceSwitches::g_bTrackEvents_ObjectTriggered = m_saved[2];
        RaceSwitches::g_bTrackEvents_GadgetTriggered = m_saved[3];
        RaceSwitches::g_bTrackEventTriggerWaitForAnimMessage = m_saved[4];
    }
    Circuit& TheCircuit() { return *manager->GetCircuit(); }
    // The harbour's event of `kind`, made the current one.
    TrackEvent& MakeCurrent(uint32_t kind)
    {
        Circuit& circuit = TheCircuit();
        for (uint32_t i = 0; circuit.GetTrackEvent(i) != nullptr; ++i)
            if (circuit.GetTrackEvent(i)->m_uEventType == kind) {
                circuit.m_uCurrentRandomTrackEventID = i;
                return *circuit.GetTrackEvent(i);
            }
        ADD_FAILURE() << "the harbour has no event of kind " << std::hex << kind;
        return *circuit.GetTrackEvent(0);
    }
    // The schedule's countdown ends on the next step of the race.
    void EndCountdown()
    {
        TheCircuit().m_fTrackEventPreActivationCountdown = 0.001f;
        RaceSteps(1);
        ASSERT_TRUE(TheCircuit().AreTrackEventsActive());
    }
    std::vector<Item*> Group(uint32_t group)
    {
        std::vector<Item*> items(ItemManager::GetGroupItemCount(group));
        ItemManager::GetGroupItems(group, items.data(), static_cast<uint32_t>(items.size()));
        return items;
    }
    static int Active(const std::vector<Item*>& items)
    {
        int n = 0;
        for (const Item* item : items)
            n += item->GetFlag(CollidableBody::kActive) ? 1 : 0;
        return n;
    }
    Racer& RacerAt(uint32_t id) { return *manager->GetRacer(id); }

    bool* m_mode = &RaceSwitches::g_bTrackEvents_LapPlaneTriggered;
    const bool m_saved[5] = {RaceSwitches::g_bTrackEvents_Available, RaceSwitches::g_bTrackEvents_LapPlaneTriggered,
                             RaceSwitches::g_bTrackEvents_ObjectTriggered,
                             RaceSwitches::g_bTrackEvents_GadgetTriggered,
                             RaceSwitches::g_bTrackEventTriggerWaitForAnimMessage};
};

// With track events the harbour's script places their items: four gadget
// pick-ups across the south quay in play (a second in, on their beat), the
// bonus row across the north quay and the two targets out of play.
TEST_F(ShowtimeHarbour, TheHarbourPlacesTheShowtimePickupsAndTargets)
{
    ASSERT_NE(TheCircuit().GetTrackEvent(6), nullptr) << "the harbour's seven events";
    const struct {
        uint32_t group, setup;
        int count, active;
    } groups[] = {
        {kShowtimeRow, Hash("Gadgets"), 4, 4},
        {kBonusRow, Hash("Gadgets"), 4, 0},
        {kTargets, Hash("EventTrigger_Start"), 2, 0},
    };
    for (const auto& g : groups) {
        const std::vector<Item*> items = Group(g.group);
        ASSERT_EQ(static_cast<int>(items.size()), g.count) << std::hex << g.group;
        EXPECT_EQ(Active(items), g.active) << std::hex << g.group;
        for (const Item* item : items)
            EXPECT_EQ(item->GetSetupObjNameHash(), g.setup);
    }
}

// The gadget-forcing show: while it runs every gadget pick-up gives the one
// kind it drew from a gadget group, to every racer; once it ends they give
// the randomiser again.
TEST_F(ShowtimeHarbour, TheGadgetShowMakesEveryPickupGiveOneKind)
{
    TrackEvent& show = MakeCurrent(TrackEvent::kGadgetForcing);
    ASSERT_NO_FATAL_FAILURE(EndCountdown());
    TheCircuit().TriggerTrackEvents(true, 3, false);
    ASSERT_TRUE(show.IsActive());
    const uint32_t kind = show.m_uGadgetDataMain;
    EXPECT_NE(kind, 0u);
    EXPECT_NE(kind, Gadget::kRandomiser);
    const std::vector<Item*> row = Group(kShowtimeRow);
    ASSERT_EQ(row.size(), 4u);
    ShowtimeLedger ledger;
    Touch(*row[0], RacerAt(1));
    Touch(*row[1], RacerAt(2));
    TheCircuit().TriggerTrackEvents(false, 3, false);
    EXPECT_FALSE(show.IsActive());
    Touch(*row[2], RacerAt(4));
    const std::vector<std::pair<Racer*, uint32_t>> expected = {
        {&RacerAt(1), kind}, {&RacerAt(2), kind}, {&RacerAt(4), Gadget::kRandomiser}};
    EXPECT_EQ(ledger.given, expected);
}

// The pickup-removing show takes the gadget pick-ups away for its length
// (they do not come back on their beat) and brings them all back, on their
// beat, once it ends.
TEST_F(ShowtimeHarbour, ThePickupShowTakesThePickupsAwayUntilItEnds)
{
    TrackEvent& show = MakeCurrent(TrackEvent::kPickupRemoving);
    ASSERT_NO_FATAL_FAILURE(EndCountdown());
    TheCircuit().TriggerTrackEvents(true, 0, false);
    ASSERT_TRUE(show.IsActive());
    const std::vector<Item*> row = Group(kShowtimeRow);
    EXPECT_EQ(Active(row), 0);
    RaceSteps(10 * 50); // two beats of the pick-ups' sequence
    EXPECT_EQ(Active(row), 0) << "none back while the show runs";
    ASSERT_TRUE(show.IsActive());
    TheCircuit().TriggerTrackEvents(false, 0, false);
    RaceSteps(5 * 50 + 1);
    EXPECT_EQ(Active(row), 4) << "back on their next beat";
}

// The item-pickup show switches the bonus row on for its length; at its end
// the row goes (and stays gone) and every racer's pick-up count is cleared.
TEST_F(ShowtimeHarbour, TheBonusShowSwitchesTheBonusRowOnForItsLength)
{
    TrackEvent& show = MakeCurrent(TrackEvent::kItemPickup);
    ASSERT_NO_FATAL_FAILURE(EndCountdown());
    const std::vector<Item*> bonus = Group(kBonusRow);
    ASSERT_EQ(Active(bonus), 0);
    TheCircuit().TriggerTrackEvents(true, 5, false);
    ASSERT_TRUE(show.IsActive());
    RaceSteps(1);
    EXPECT_EQ(Active(bonus), 4);
    RacerAt(2).m_uNumPickupsCollected = 3;
    TheCircuit().TriggerTrackEvents(false, 5, false);
    RaceSteps(1);
    EXPECT_EQ(Active(bonus), 0);
    EXPECT_EQ(RacerAt(2).m_uNumPickupsCollected, 0u);
    RaceSteps(10 * 50);
    EXPECT_EQ(Active(bonus), 0) << "not back on its beat";
}

// The item-activate show switches the bonus row on for its length, keeping
// what the racers have picked up; the item-trigger show sets the two
// targets off, which brings them into play until it ends. Both groups go
// again at the end and stay gone.
TEST_F(ShowtimeHarbour, TheActivateAndTriggerShowsBringTheirGroupInForTheirLength)
{
    const struct {
        uint32_t kind, group;
        int count;
    } shows[] = {{TrackEvent::kItemActivate, kBonusRow, 4}, {TrackEvent::kItemTrigger, kTargets, 2}};
    for (const auto& s : shows) {
        SCOPED_TRACE(testing::Message() << std::hex << s.kind);
        TrackEvent& show = MakeCurrent(s.kind);
        ASSERT_NO_FATAL_FAILURE(EndCountdown());
        ++RaceHandler::GetRacerInfo(5)->m_uCurrentLap; // one show a lap
        const std::vector<Item*> items = Group(s.group);
        ASSERT_EQ(static_cast<int>(items.size()), s.count);
        ASSERT_EQ(Active(items), 0);
        TheCircuit().TriggerTrackEvents(true, 5, false);
        ASSERT_TRUE(show.IsActive());
        RaceSteps(1);
        EXPECT_EQ(Active(items), s.count);
        RacerAt(2).m_uNumPickupsCollected = 3;
        TheCircuit().TriggerTrackEvents(false, 5, false);
        EXPECT_FALSE(show.IsActive());
        RaceSteps(1);
        EXPECT_EQ(Active(items), 0);
        EXPECT_EQ(RacerAt(2).m_uNumPickupsCollected, 3u) << "the pick-ups stay counted";
        RaceSteps(10 * 50);
        EXPECT_EQ(Active(items), 0) << "not back on a beat";
        RacerAt(2).m_uNumPickupsCollected = 0;
    }
}

// In a race the schedule brings every show of the harbour's table round:
// a racer starts the current show at the gate past the line on each new
// lap and ends it at the head of the north quay, and the circuit draws
// the next. Every show of the table, each of its kinds, starts within a long
// race.
TEST_F(ShowtimeHarbour, EveryShowOfTheTableComesRoundInARace)
{
    Circuit& circuit = TheCircuit();
    ASSERT_NO_FATAL_FAILURE(EndCountdown());
    uint32_t total = 0;
    while (circuit.GetTrackEvent(total) != nullptr)
        ++total;
    ASSERT_EQ(total, 7u);
    std::set<uint32_t> started, kinds;
    constexpr uint32_t kLongRace = 60; // laps
    for (uint32_t lap = 2; lap <= kLongRace && started.size() < total; ++lap) {
        SCOPED_TRACE(lap);
        RaceHandler::GetRacerInfo(5)->m_uCurrentLap = lap;
        const uint32_t current = circuit.GetCurrentTrackEventID();
        TrackEvent& show = *circuit.GetTrackEvent(current);
        circuit.TriggerTrackEvents(true, 5, false);
        ASSERT_TRUE(show.IsActive()) << "started at the gate";
        started.insert(current);
        kinds.insert(show.m_uEventType);
        RaceSteps(1);
        circuit.TriggerTrackEvents(false, 5, false);
        ASSERT_FALSE(show.IsActive()) << "ended at the north quay";
        RaceSteps(1);
    }
    EXPECT_EQ(started.size(), total);
    // The grip and mark shows are status kinds (the racers' bits 0x8 and
    // 0x1).
    const uint32_t grip = TrackEvent::kStatusKinds[3].m_kind, mark = TrackEvent::kStatusKinds[0].m_kind;
    EXPECT_EQ(kinds, (std::set<uint32_t>{grip, mark, TrackEvent::kGadgetForcing, TrackEvent::kPickupRemoving,
                                         TrackEvent::kItemPickup, TrackEvent::kItemActivate, TrackEvent::kItemTrigger}));
}

class ShowtimeTargets : public ShowtimeHarbour {
protected:
    ShowtimeTargets() { m_mode = &RaceSwitches::g_bTrackEvents_ObjectTriggered; }
};

// In the target-object mode the targets come into play when the schedule's
// countdown ends; a racer driving through one starts the current show, and
// every target goes while the finish-line flag waver flies in.
TEST_F(ShowtimeTargets, ARacerThroughATargetStartsTheShow)
{
    TrackEvent& show = MakeCurrent(TrackEvent::kGadgetForcing);
    const std::vector<Item*> targets = Group(kTargets);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(Active(targets), 0);
    ASSERT_NO_FATAL_FAILURE(EndCountdown());
    EXPECT_EQ(Active(targets), 2);
    Flagwaver::m_bFinishLineWaverInFlightMode = false;
    Touch(*targets[1], RacerAt(6));
    EXPECT_TRUE(show.IsActive());
    EXPECT_TRUE(show.HasStarted(6));
    EXPECT_EQ(Active(targets), 0);
    EXPECT_TRUE(Flagwaver::m_bFinishLineWaverInFlightMode);
}

class ShowtimeGadget : public ShowtimeHarbour {
protected:
    ShowtimeGadget() { m_mode = &RaceSwitches::g_bTrackEvents_GadgetTriggered; }
};

// In the gadget mode the countdown's end turns one gadget pick-up into the
// showtime gadget: the racer that takes it uses it at once, which starts
// the current show and gives the pick-up back its own gadgets.
TEST_F(ShowtimeGadget, TheShowtimeGadgetStartsTheShow)
{
    TrackEvent& show = MakeCurrent(TrackEvent::kPickupRemoving);
    ASSERT_NO_FATAL_FAILURE(EndCountdown());
    Item* pickup = TheCircuit().m_pShowtimeGadgetPickup;
    ASSERT_NE(pickup, nullptr);
    EXPECT_EQ(pickup->GetSetupObjNameHash(), Hash("Gadgets"));
    Racer& racer = RacerAt(7);
    RacerGadgets::ClearGadgets(racer);
    Touch(*pickup, racer);
    RaceSteps(3); // in case the pick-up and the use wait for the event manager's turn
    EXPECT_EQ(racer.m_uGadgetTypeHash, 0u) << "used at once, not kept";
    EXPECT_TRUE(show.IsActive());
    EXPECT_TRUE(show.HasStarted(7));
    EXPECT_EQ(TheCircuit().m_pShowtimeGadgetPickup, nullptr);
}

// The showtime pick-up that goes (the race's items cleared, or the item
// removed) is given its own gadgets back and forgotten by the circuit, even
// once the track events have been switched off, when the circuit itself
// would no longer let go of it.
TEST_F(ShowtimeGadget, TheCircuitForgetsAShowtimePickupThatGoes)
{
    for (const bool available : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(EndCountdown());
        Item* pickup = TheCircuit().m_pShowtimeGadgetPickup;
        ASSERT_NE(pickup, nullptr);
        RaceSwitches::g_bTrackEvents_Available = available;
        ItemManager::RemoveItem(pickup);
        EXPECT_EQ(TheCircuit().m_pShowtimeGadgetPickup, nullptr) << available;
        RaceSwitches::g_bTrackEvents_Available = true;
        TheCircuit().m_bTrackEventsActive = false;
    }
}

} // namespace
