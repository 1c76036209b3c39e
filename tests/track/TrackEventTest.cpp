/*
 * Checks track events at two levels. The first fixture makes single events from attributes and
 * calls Trigger, UpdateLogic and PostTrigger on them directly, then compares the fakes' logs and
 * the racers' flag bits. The second loads a circuit with an event table and drives racers through
 * its gates, so a start or stop travels from the trigger manager through PassGate to the circuit's
 * current event. Laps, switches and finishers are changed between steps, and the logs grow until
 * they are cleared, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../framework/GameTimeScope.h"
#include "CircuitFixture.h"
#include "ExcelCsv.h"
#include "ExcelTableWriter.h"
#include "SampleContent.h"
#include "TrackEventFakes.h"
#include "UiTestSet.h"
#include "foundation/random/MTRandom.h"
#include "resources/formats/ExcelData.h"
#include "framework/GameTime.h"
#include "ui/scenes/SceneManager.h"

namespace {

constexpr uint32_t kGripKind = 0xfa20e988; // racer bit 0x8
constexpr uint32_t kMarkKind = 0x074dd9cd; // racer bit 0x1

class TrackEventTest : public ::testing::Test {
protected:
    // An event of the kind and sub-kind, made for the fake race's racers.
    std::unique_ptr<TrackEvent> Make(uint32_t kind, uint32_t subKind, float duration = 20.0f)
    {
        auto event = std::make_unique<TrackEvent>();
        event->SetAttribute(TrackEvent::kKeyEventType, kind);
        event->SetAttribute(TrackEvent::kKeyEventSubType, subKind);
        // The attribute is a 32-bit word, so the float goes in as its bit pattern: 20.0f is passed
        // as 0x41a00000, not as the integer 20.
        event->SetAttribute(TrackEvent::kKeyDuration, std::bit_cast<uint32_t>(duration));
        event->SetAttribute(TrackEvent::kKeyHUDTriggerName, Hash("SHOWTIME_TEST"));
        return event;
    }
    void Steps(TrackEvent& event, int n)
    {
        for (int i = 0; i < n; ++i)
            event.UpdateLogic();
    }

    GameTimeScope m_time;
    EventRaceScope m_scope;
    EventRace& m_race = m_scope.m_race;
    EventItems& m_items = m_scope.m_items;
};

TEST_F(TrackEventTest, ARacerStartsOnceUntilRefreshedAndEndsOnlyFromTheStartLap)
{
    std::unique_ptr<TrackEvent> event = Make(kMarkKind, TrackEvent::kSubTypeOne);
    // Racer 1 starts the event on lap 2, which becomes the start lap: racer 2 on lap 1 is then too
    // early to end it, and racer 3 on lap 3 is not.
    m_race.m_laps = {1, 2, 1, 3};
    event->Trigger(true, 1);
    EXPECT_TRUE(event->IsActive());
    EXPECT_EQ(event->m_uTriggeredOnLapNum, 2u);
    EXPECT_EQ(m_race.m_flags, (std::vector<uint32_t>{0, 0x1, 0, 0})) << "the one racer's bit";
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].message, Hash("SPIN_WHEEL"));
    EXPECT_EQ(g_posted[0].sender, Hash("TrackEvent"));
    EXPECT_EQ(g_posted[0].target, Hash("hud"));
    EXPECT_EQ(g_posted[0].values, (std::vector<uint32_t>{1, Hash("SHOWTIME_TEST"), Hash("SHOWTIME_TEST")}));

    EXPECT_FALSE(event->IsEventAvailableToRacer(true, 1));
    EXPECT_TRUE(event->IsEventAvailableToRacer(true, 2));
    EXPECT_FALSE(event->IsEventAvailableToRacer(false, 2)) << "lap 1 is before the start lap";
    EXPECT_TRUE(event->IsEventAvailableToRacer(false, 3));
    EXPECT_FALSE(event->IsEventAvailableToRacer(true, 99)) << "an id past the racers is never started";

    // For the one-racer sub-kind the end clears the bit on the racer passed to Trigger, so racer 1
    // keeps its mark when racer 3 ends the event.
    event->Trigger(false, 3);
    EXPECT_FALSE(event->IsActive());
    EXPECT_EQ(m_race.m_flags[1], 0x1u) << "the racer that ended it was not the one marked";
    EXPECT_EQ(m_race.m_flags[3], 0u);
    ASSERT_EQ(g_posted.size(), 2u);
    EXPECT_EQ(g_posted[1].message, Hash("HUD_STOPTRACKEVENT"));
    EXPECT_EQ(g_posted[1].sender, 0u);
    EXPECT_FALSE(event->IsEventAvailableToRacer(false, 3)) << "no end while inactive";

    event->Refresh();
    EXPECT_TRUE(event->IsEventAvailableToRacer(true, 1));
    EXPECT_EQ(event->m_uEventType, kMarkKind) << "the definition stays";
}

TEST_F(TrackEventTest, AllRacersMarksAndFlagsEveryRacer)
{
    std::unique_ptr<TrackEvent> event = Make(kGripKind, TrackEvent::kSubTypeAll);
    event->Trigger(true, 2);
    // The parentheses matter: they make four racers with the value 0x8, where braces would make a
    // list of the two numbers 4 and 8.
    EXPECT_EQ(m_race.m_flags, (std::vector<uint32_t>(4, 0x8)));
    for (uint32_t id = 0; id < 4; ++id)
        EXPECT_FALSE(event->IsEventAvailableToRacer(true, id)) << id;
    EXPECT_EQ(g_posted.at(0).values[0], TrackEvent::kHUDAllRacers);
    event->Trigger(false, 0);
    EXPECT_EQ(m_race.m_flags, (std::vector<uint32_t>(4, 0)));
    for (uint32_t id = 1; id < 4; ++id)
        EXPECT_TRUE(event->HasEnded(id)) << id;
}

// A kind or sub-kind outside the tables: the kind is never handled, the
// sub-kind has no effect though the event runs.
TEST_F(TrackEventTest, AnUnlistedKindNeverActivates)
{
    std::unique_ptr<TrackEvent> event = Make(Hash("NoSuchKind"), TrackEvent::kSubTypeAll);
    event->Trigger(true, 0);
    EXPECT_FALSE(event->IsActive());
    EXPECT_FALSE(event->IsTriggerPending());
    EXPECT_FALSE(event->HasStarted(0));
    EXPECT_TRUE(g_posted.empty());

    std::unique_ptr<TrackEvent> other = Make(kGripKind, Hash("NoSuchSubKind"));
    other->Trigger(true, 0);
    EXPECT_TRUE(other->IsActive());
    EXPECT_EQ(m_race.m_flags, (std::vector<uint32_t>(4, 0)));
}

// What each kind asks of the items and the race, at the start and the end.
TEST_F(TrackEventTest, EachKindsEffectsAtStartAndEnd)
{
    const uint32_t data = Hash("l_Crates"), gadgets = Hash("Gadgets");
    const std::string r = std::to_string(TrackItemServices::kStateRemoved);
    const std::string a = std::to_string(TrackItemServices::kStateActivate);
    const std::string d = std::to_string(data), g = std::to_string(gadgets);
    // Each row lists the calls of one start followed by one end, both by racer 2. That id shows up
    // in the item triggers and the one-racer camera roll, while the roll for all racers is sent as
    // id -1. In the activate calls the trailing 1 and 0 are the on flag.
    const struct {
        uint32_t kind, subKind;
        std::vector<std::string> items, race;
    } cases[] = {
        {TrackEvent::kItemActivate, TrackEvent::kSubTypeOne, {"activate " + d + " 1", "activate " + d + " 0"}, {}},
        {TrackEvent::kItemActivate, TrackEvent::kSubTypeAll,
         {"activate group " + d + " 1", "activate group " + d + " 0"}, {}},
        {TrackEvent::kItemTrigger, TrackEvent::kSubTypeOne, {"trigger " + d + " 2", "activate " + d + " 0"}, {}},
        {TrackEvent::kItemTrigger, TrackEvent::kSubTypeAll,
         {"trigger group " + d + " 2", "activate group " + d + " 0"}, {}},
        {TrackEvent::kItemPickup, TrackEvent::kSubTypeOne,
         {"activate " + d + " 1", "activate " + d + " 0"}, {"pickups 0", "pickups 1", "pickups 2", "pickups 3"}},
        {TrackEvent::kGadgetForcing, TrackEvent::kSubTypeOne,
         {"call all OverrideTypeAndLevelContinuous", "call all ClearTypeAndLevelOverride"}, {}},
        {TrackEvent::kPickupRemoving, TrackEvent::kSubTypeAll,
         {"state " + g + " " + r + " 0 1", "state " + g + " " + a + " 1 0"}, {}},
        {TrackEvent::kCameraRoll, TrackEvent::kSubTypeOne, {}, {"roll 2 9.424780 1.000000", "roll 2 6.283190 1.000000"}},
        {TrackEvent::kCameraRoll, TrackEvent::kSubTypeAll, {}, {"roll -1 9.424780 1.000000", "roll -1 6.283190 1.000000"}},
        {TrackEvent::kMessageOnly, TrackEvent::kSubTypeAll, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.kind << " " << c.subKind);
        // The fakes outlive the rows, so both logs start empty here; g_posted is left to grow
        // because no row reads it.
        m_items.m_calls.clear();
        m_race.m_calls.clear();
        std::unique_ptr<TrackEvent> event = Make(c.kind, c.subKind);
        event->SetAttribute(TrackEvent::kKeyDataName, data);
        event->Trigger(true, 2);
        EXPECT_TRUE(event->IsActive());
        event->Trigger(false, 2);
        EXPECT_FALSE(event->IsActive());
        EXPECT_EQ(m_items.m_calls, c.items);
        EXPECT_EQ(m_race.m_calls, c.race);
    }
}

TEST_F(TrackEventTest, TheGadgetForcingKindShowsItsChosenGroup)
{
    std::unique_ptr<TrackEvent> event = Make(TrackEvent::kGadgetForcing, TrackEvent::kSubTypeAll);
    // This data name asks for a random group: the fake returns "Weapons", and its gadget is the
    // group's hash plus one, which is the value expected below.
    event->SetAttribute(TrackEvent::kKeyDataName, TrackEvent::kRandomGadgetGroup);
    event->Trigger(true, 0);
    EXPECT_EQ(event->m_uGadgetDataMain, Hash("Weapons") + 1);
    EXPECT_EQ(g_posted.at(0).values, (std::vector<uint32_t>{99, Hash("SHOWTIME_TEST"), Hash("Weapons")}));
    // Refresh forgets that racer 0 has started, so the same racer can start the event again. The
    // log keeps the first message, which puts the second at index 1.
    event->Refresh();
    m_items.m_gadgetGroup = kHashNone;
    event->Trigger(true, 0);
    EXPECT_EQ(g_posted.at(1).values[2], Hash("SHOWTIME_TEST")) << "the group \"None\" shows the event's own icon";
}

// Waiting for the HUD: the start stays pending, and a second trigger is
// dropped, until the HUD's animation reports its end.
TEST_F(TrackEventTest, AStartWaitsForTheHudWhenAskedTo)
{
    RaceSwitches::g_bTrackEventTriggerWaitForAnimMessage = true;
    std::unique_ptr<TrackEvent> event = Make(kMarkKind, TrackEvent::kSubTypeOne);
    event->Trigger(true, 1);
    EXPECT_TRUE(event->IsTriggerPending());
    EXPECT_FALSE(event->IsActive());
    event->Trigger(true, 2);
    EXPECT_FALSE(event->HasStarted(2));
    EXPECT_EQ(m_race.m_flags[1], 0u);
    // Applies the start that was kept for racer 1. Until this call the event is inactive and racer
    // 1 carries no bit, so a pending start has no effect on the race.
    event->PostTrigger();
    EXPECT_TRUE(event->IsActive());
    EXPECT_EQ(m_race.m_flags[1], 0x1u);
    EXPECT_FALSE(event->IsTriggerPending());
}

TEST_F(TrackEventTest, TheTimerRunsOutsideLapPlaneModeOnly)
{
    std::unique_ptr<TrackEvent> event = Make(kGripKind, TrackEvent::kSubTypeAll, 4.0f);
    event->Trigger(true, 1);
    Steps(*event, 500);
    EXPECT_TRUE(event->IsActive()) << "in lap-plane mode a racer ends it at a trigger";
    EXPECT_FALSE(event->m_bInEventTimeout);

    RaceSwitches::g_bTrackEvents_LapPlaneTriggered = false;
    // After the change of mode the event is ended, refreshed and started again, so that the timer
    // begins from the full 4 seconds and racer 1 may start once more.
    event->Trigger(false, 1);
    event->Refresh();
    event->Trigger(true, 1);
    // Rounded, not truncated, because the reciprocal of a float step may fall just short: with a
    // step of 1/60 second, 59.99 must give 60.
    const int stepsPerSecond = static_cast<int>(std::lround(1.0f / GameTime::ms_fLogicTime.v));
    // At 60 steps a second, 61 steps leave about 2.98 of the 4 seconds, just inside the timeout
    // stage; 180 more make 241 steps, about 4.02 seconds, which is past the end.
    Steps(*event, stepsPerSecond + 1);
    EXPECT_TRUE(event->m_bInEventTimeout) << "under 3 seconds left";
    EXPECT_TRUE(event->IsActive());
    Steps(*event, 3 * stepsPerSecond);
    EXPECT_FALSE(event->IsActive()) << "ended for the first local racer";
    // The timer has no racer of its own, so the end goes to the id the fake gives as first local
    // racer, 0, although racer 1 started the event.
    EXPECT_TRUE(event->HasEnded(0));
    EXPECT_EQ(m_race.m_flags, (std::vector<uint32_t>(4, 0)));
}

// The commercial-break panel on the one-player HUD: it leaves the square
// on one axis and comes back in on the other.
TEST_F(TrackEventTest, TheCommercialBreakPanelReEntersOnTheOtherAxis)
{
    // The keys all sit at 0 0, so a position away from there has to come from the event and not
    // from the animation.
    UiTestSet set("keyset anim\n"
                  "key ANIM_ON_START frame 0 pos 0 0\n"
                  "key ANIM_ON_END frame 2 pos 0 0\n"
                  "key ANIM_OFF_START frame 3 pos 0 0\n"
                  "key ANIM_OFF_END frame 4 pos 0 0\n"
                  "object HUD\\COMMERCIAL_BREAK GROP keys anim\n"
                  "scene HUD objects HUD\\COMMERCIAL_BREAK\n");
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("HUD"), true, 0));
    const uint32_t panel = Hash("HUD\\COMMERCIAL_BREAK");
    std::unique_ptr<TrackEvent> event = Make(TrackEvent::kCommercialBreak, TrackEvent::kSubTypeAll);
    const float savedFrameTime = GameTime::ms_fLastFrameTime;
    GameTime::ms_fLastFrameTime = 0.1f;
    event->Trigger(true, 0);
    const float startX = event->m_vAdAttackVelocity.x;
    EXPECT_EQ(std::fabs(startX), 1.0f);
    EXPECT_EQ(event->m_vAdAttackVelocity.y, 0.0f);
    CurrentKeyFrameState* state = g_scene_manager.GetObjectState(panel);
    ASSERT_NE(state, nullptr);
    int turns = 0;
    bool horizontal = true;
    // The step limit ends the loop if the panel stops turning, and the turn count after it then
    // fails. Four turns cover the change to vertical and the change back to horizontal twice each.
    for (int i = 0; i < 2000 && turns < 4; ++i) {
        g_scene_manager.UpdateScenes();
        event->UpdateLogic();
        const float x = state->KeyframeData.x, y = state->KeyframeData.y;
        ASSERT_LE(std::fabs(x), 1.4f);
        ASSERT_LE(std::fabs(y), 1.4f);
        const bool nowHorizontal = event->m_vAdAttackVelocity.y == 0.0f;
        if (nowHorizontal != horizontal) {
            ++turns;
            // It comes in from the edge of the axis it now moves along,
            // heading inwards.
            const float along = nowHorizontal ? x : y;
            const float velocity = nowHorizontal ? event->m_vAdAttackVelocity.x : event->m_vAdAttackVelocity.y;
            // Position and velocity of opposite sign mean movement towards the middle: at -1.2
            // with velocity 1 the product is -1.2, while a panel on its way out gives a positive
            // one.
            EXPECT_LT(along * velocity, 0.0f) << "step " << i;
            EXPECT_LE(std::fabs(nowHorizontal ? y : x), 0.4f) << "re-enters within the middle 0.8";
            horizontal = nowHorizontal;
        }
    }
    EXPECT_EQ(turns, 4);
    EXPECT_EQ(g_scene_manager.GetObject(panel)->m_uOverride, 2);
    g_scene_manager.KillScene(Hash("HUD"));
    GameTime::ms_fLastFrameTime = savedFrameTime;
}

} // namespace

namespace {

// Hands each event gate a racer passes to the circuit, as the racer's
// trigger callback does: the context is the racer's id.
struct GateContext {
    Circuit* circuit;
    uint32_t racerId;
};
void PassGate(TriggerEvent* event, void* context, TriggerBase*)
{
    const auto& gate = *static_cast<GateContext*>(context);
    if (event->m_Type == TriggerEventTrackStart::kType || event->m_Type == TriggerEventTrackStop::kType)
        gate.circuit->TriggerTrackEvents(event->m_Type == TriggerEventTrackStart::kType, gate.racerId, false);
}

// The harbour's circuit with its events from the sample disc's
// "TrackEvents" worksheet, in a race with track events in lap-plane mode.
class HarbourEventsTest : public CircuitTest {
protected:
    HarbourEventsTest()
    {
        // Set before the circuit is set up, so that a request for the trigger manager during
        // set-up finds m_triggers, the one Drive later checks against.
        m_scope.m_race.m_pTriggers = &m_triggers;
        SetUpOn(ReadContent("tracks/harbour/harbour.track"));
        ExcelWorksheetSource sheet;
        std::vector<uint8_t> bytes;
        std::string error;
        // The CSV becomes a sheet and then a binary table, so the circuit reads it through
        // ExcelData. These are EXPECTs because gtest's ASSERT returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(ReadExcelCsv("harbour_easy", ReadContent("tables/TrackEvents/harbour_easy.csv"), &sheet, &error))
            << error;
        EXPECT_TRUE(WriteExcelTable({sheet}, &bytes, &error)) << error;
        // FixupData works on this copy, which has to outlive the local bytes; the buffer is owned
        // by the fixture and freed in its destructor.
        m_table.m_pBuffer = static_cast<char*>(mem::memalign(32, static_cast<uint32_t>(bytes.size())));
        std::memcpy(m_table.m_pBuffer, bytes.data(), bytes.size());
        m_table.m_uBufferSize = static_cast<uint32_t>(bytes.size());
        EXPECT_TRUE(m_table.FixupData());
    }
    ~HarbourEventsTest() override
    {
        // m_circuit is inherited and outlives this class's own members, so it is cleaned up here,
        // while the fakes and the triggers still exist; the table buffer goes after it.
        m_circuit->Cleanup(false);
        mem::free(m_table.m_pBuffer);
    }

    // The racer's step from `from` to `to` through the triggers.
    void Drive(uint32_t racerId, const KoVector3& from, const KoVector3& to)
    {
        GateContext gate{m_circuit.get(), racerId};
        m_triggers.CheckTriggers(from, to, PassGate, &gate);
    }
    // Each crossing is a short step along x that ends on the far side of the gate: from -60 to -54
    // here, and from 103 down to 97 at the north quay.
    void CrossStartLine(uint32_t racerId) { Drive(racerId, KoVector3(-60, 0.5f, -60), KoVector3(-54, 0.5f, -60)); }
    void CrossNorthQuay(uint32_t racerId) { Drive(racerId, KoVector3(103, 0.5f, 60), KoVector3(97, 0.5f, 60)); }
    // Logic steps of the circuit until its schedule activates.
    void RunCountdown()
    {
        // The limit of 2000 steps ends the loop when the schedule does not activate, as with the
        // switch off; callers check the outcome themselves.
        for (int i = 0; i < 2000 && !m_circuit->AreTrackEventsActive(); ++i)
            m_circuit->UpdateLogicAlways();
    }
    // The racer bits the current event sets on racer `racerId`.
    uint32_t CurrentBit() const
    {
        const TrackEvent& event = *m_circuit->GetTrackEvent(m_circuit->GetCurrentTrackEventID());
        // Any kind other than grip is answered with the mark kind's bit, so call this while the
        // current event is one of those two.
        return event.m_uEventType == kGripKind ? 0x8 : 0x1;
    }

    EventRaceScope m_scope;
    TriggerManager m_triggers;
    ExcelData m_table;
};

TEST_F(HarbourEventsTest, ARacerCrossingTheStartGateStartsTheCurrentEventAndTheNorthQuayEndsIt)
{
    EventRace& race = m_scope.m_race;
    m_circuit->AddTrackEventsFromTable(*m_table.GetWorksheet("harbour_easy"));
    ASSERT_NE(m_circuit->GetTrackEvent(6), nullptr);
    EXPECT_EQ(m_circuit->GetTrackEvent(7), nullptr);
    EXPECT_EQ(m_circuit->GetTrackEvent(0)->m_uEventType, kGripKind);
    EXPECT_EQ(m_circuit->GetTrackEvent(0)->m_uHUD_TriggerName, Hash("SHOWTIME_GRIP"));
    EXPECT_EQ(m_circuit->GetTrackEvent(1)->m_uEventSubType, TrackEvent::kSubTypeOne);
    EXPECT_EQ(m_circuit->GetTrackEvent(1)->m_fEventDuration, 15.0f);
    m_circuit->Setup(true); // the race's start: the schedule is drawn
    // Setup draws a random event, so the fixed choice has to come after it or the draw would
    // replace it.
    m_circuit->m_uCurrentRandomTrackEventID = 0; // the grip show, whose bit the racers carry

    // This crossing must leave no trace: racer 1 is still on lap 1 when it crosses again after the
    // countdown, and that start has to succeed.
    CrossStartLine(1);
    EXPECT_TRUE(g_posted.empty()) << "nothing before the countdown ends";
    RunCountdown();
    ASSERT_TRUE(m_circuit->AreTrackEventsActive());

    const uint32_t first = m_circuit->GetCurrentTrackEventID();
    const uint32_t bit = CurrentBit();
    CrossStartLine(1);
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].message, Hash("SPIN_WHEEL"));
    EXPECT_NE(race.m_flags[1] & bit, 0u);
    EXPECT_TRUE(m_circuit->GetTrackEvent(first)->IsActive());

    // No second start on the same lap; the end needs the start lap.
    race.m_laps[2] = 1;
    CrossStartLine(2);
    EXPECT_EQ(g_posted.size(), 1u);
    CrossNorthQuay(1);
    ASSERT_EQ(g_posted.size(), 2u);
    EXPECT_EQ(g_posted[1].message, Hash("HUD_STOPTRACKEVENT"));
    EXPECT_EQ(race.m_flags[1], 0u);
    EXPECT_TRUE(m_circuit->AreTrackEventsActive()) << "lap-plane mode keeps the schedule running";
    EXPECT_NE(m_circuit->GetCurrentTrackEventID(), first) << "the next event is another one";

    // A new lap lets racer 1 start the next event, so the log then holds a start, a stop and a
    // start.
    race.m_laps[1] = 2;
    CrossStartLine(1);
    ASSERT_EQ(g_posted.size(), 3u);
    EXPECT_TRUE(m_circuit->GetTrackEvent(m_circuit->GetCurrentTrackEventID())->IsActive());
}

// A restart draws the current event again: another one whenever there are
// two or more, always the first when there is one.
TEST_F(HarbourEventsTest, ARestartDrawsAnotherEvent)
{
    for (const uint32_t count : {1u, 2u, 3u, 7u}) {
        m_circuit->AddTrackEvents(count);
        // Read after AddTrackEvents, so that even the first restart is held against the id it
        // starts from. With two events the draws must therefore alternate: 0, 1, 0, 1.
        uint32_t previous = m_circuit->GetCurrentTrackEventID();
        std::set<uint32_t> drawn;
        for (int restart = 0; restart < 40; ++restart) {
            m_circuit->Setup(true);
            const uint32_t current = m_circuit->GetCurrentTrackEventID();
            ASSERT_LT(current, count);
            if (count > 1) {
                ASSERT_NE(current, previous) << count << " events, restart " << restart;
            }
            drawn.insert(current);
            previous = current;
        }
        // Compares two conditions: one event must give a single id over the 40 restarts, and more
        // events at least two different ids.
        EXPECT_EQ(drawn.size() > 1, count > 1) << count;
    }
}

// Without the race's switch every operation does nothing, except that the
// clean-up still frees the events.
TEST_F(HarbourEventsTest, WithoutTrackEventsNothingIsScheduled)
{
    m_circuit->AddTrackEvents(2);
    RaceSwitches::g_bTrackEvents_Available = false;
    EXPECT_EQ(m_circuit->GetTrackEvent(0), nullptr);
    m_circuit->Setup(true);
    RunCountdown();
    EXPECT_FALSE(m_circuit->AreTrackEventsActive());
    m_circuit->AddTrackEvents(5);
    RaceSwitches::g_bTrackEvents_Available = true;
    // The switch goes back on to look inside: event 1 but no event 2 means the array of two
    // survived the call that asked for five.
    EXPECT_NE(m_circuit->GetTrackEvent(1), nullptr);
    EXPECT_EQ(m_circuit->GetTrackEvent(2), nullptr) << "the second array was never made";
    RaceSwitches::g_bTrackEvents_Available = false;
    m_circuit->ClearTrackEvents();
    RaceSwitches::g_bTrackEvents_Available = true;
    EXPECT_EQ(m_circuit->GetTrackEvent(0), nullptr);
}

// Target-object mode: the "EventTrigger_Start" items are put away at
// set-up, shown when the schedule activates, marked when an event starts
// and removed once a racer has finished. Gadget mode: one pickup turns into
// the showtime gadget and gets its own back at the finish.
TEST_F(HarbourEventsTest, TheObjectAndGadgetModesDriveTheirItems)
{
    EventItems& items = m_scope.m_items;
    RaceSwitches::g_bTrackEvents_LapPlaneTriggered = false;
    RaceSwitches::g_bTrackEvents_ObjectTriggered = true;
    RaceSwitches::g_bTrackEvents_GadgetTriggered = true;
    m_circuit->AddTrackEventsFromTable(*m_table.GetWorksheet("harbour_easy"));
    m_circuit->Setup(true);
    m_circuit->m_uCurrentRandomTrackEventID = 0; // a show that leaves the items alone
    const std::string setup = std::to_string(Hash("EventTrigger_Start"));
    auto state = [&](uint32_t hash, int respawn, int fade) {
        return "state " + setup + " " + std::to_string(hash) + " " + std::to_string(respawn) + " " +
               std::to_string(fade);
    };
    EXPECT_EQ(items.m_calls, (std::vector<std::string>{state(TrackItemServices::kStateDeactivate, 0, 0)}));
    items.m_calls.clear();
    RunCountdown();
    // The order counts: the items are shown with respawn first, then a pickup is picked from
    // "Gadgets", and the override goes to that same pickup, which the log tells from others by its
    // address.
    EXPECT_EQ(items.m_calls, (std::vector<std::string>{state(TrackItemServices::kStateActivate, 1, 0),
                                                       "pick " + std::to_string(Hash("Gadgets")),
                                                       "call pickup OverrideTypeAndLevelContinuous"}));
    items.m_calls.clear();
    CrossStartLine(1);
    EXPECT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(items.m_calls, (std::vector<std::string>{state(TrackItemServices::kStateTriggered, 0, 0)}));

    // Ending the event puts the next one five seconds away.
    CrossNorthQuay(1);
    EXPECT_FALSE(m_circuit->AreTrackEventsActive());
    // Exact equality holds because no logic step runs between the end of the event and this check.
    EXPECT_EQ(m_circuit->m_fTrackEventPreActivationCountdown, 5.0f);

    items.m_calls.clear();
    m_scope.m_race.m_finishers = 1;
    // One step is enough: the items are removed with a fade, the pickup's override is cleared and
    // the countdown drops from 5 to 0 at once instead of running down.
    m_circuit->UpdateLogicAlways();
    EXPECT_EQ(items.m_calls, (std::vector<std::string>{state(TrackItemServices::kStateRemoved, 0, 1),
                                                       "call pickup ClearTypeAndLevelOverride"}));
    EXPECT_EQ(m_circuit->m_pShowtimeGadgetPickup, nullptr);
    EXPECT_EQ(m_circuit->m_fTrackEventPreActivationCountdown, 0.0f);
}

} // namespace
