// The circuit's schedule of track events: which event is current, the
// countdown to the schedule's activation, the four ways an event is set off
// (a target object, a showtime gadget, a random timer, a lap plane), and
// clearing up once a racer has finished.
#include <initializer_list>

#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "resources/formats/ExcelData.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/RaceSwitches.h"
#include "track/circuit/TrackGameServices.h"
#include "track/circuit/TrackItemServices.h"

namespace {

constexpr uint32_t kEventTriggerSetup = Hash("EventTrigger_Start");
constexpr uint32_t kGadgetsSetup = Hash("Gadgets");
// Seconds before the schedule activates, at set-up (random-timer mode adds
// up to kSetupCountdownSpread) and after an event ended.
constexpr float kSetupCountdown = 20.0f;
constexpr float kSetupCountdownSpread = 20.0f;
constexpr float kRetriggerCountdown = 5.0f;
constexpr float kRandomCountdown = 30.0f;
constexpr float kRandomCountdownSpread = 15.0f;

bool Available() { return RaceSwitches::g_bTrackEvents_Available; }

// Builds the argument array for an item script call, with the elements in the order of the list.
// If the array cannot be created, the value is returned without any elements and no error is
// reported.
VrnScriptVM::VMValue IntegerArray(std::initializer_list<uint32_t> values)
{
    VrnScriptVM::VMValue array;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&array, static_cast<int>(values.size())))
        return array;
    int i = 0;
    for (const uint32_t value : values) {
        VrnScriptVM::VMValue element;
        element = static_cast<int>(value);
        VrnScriptVMArrayTypeHandler::Set(array, i++, element);
    }
    return array;
}

} // namespace

void Circuit::AddTrackEvents(uint32_t count)
{
    if (!Available())
        return;
    // Assigning the new array destroys the earlier events, so pointers got from GetTrackEvent do
    // not outlive this call.
    m_pTrackEventArray = std::make_unique<TrackEvent[]>(count);
    m_uTrackEventTotal = count;
    for (uint32_t i = 0; i < count; ++i)
        m_pTrackEventArray[i].m_pCircuit = this;
    m_uCurrentRandomTrackEventID = 0;
}

void Circuit::AddTrackEventsFromTable(const Worksheet& sheet)
{
    if (!Available())
        return;
    // Each column of the sheet describes one event, and the column index is the event index. The
    // array must exist before the cells are read, since they are written straight into it.
    AddTrackEvents(sheet.num_columns);
    for (uint32_t i = 0; i < sheet.num_columns; ++i) {
        const Column& column = *sheet.Columns()[i];
        for (uint32_t c = 0; c < column.num_values; ++c) {
            const ExcelCellData& cell = column.Cells()[c];
            // Numbers go on as their raw 32 bits, floats included. For a string the cell holds an
            // address, and the hash of the text there is passed instead.
            uint32_t value = cell.value;
            if (cell.type == Hash("string"))
                value = Hash(ArenaPtr<const char>::FromAddress(cell.value).get());
            else if (cell.type != Hash("float") && cell.type != Hash("int") && cell.type != Hash("uint"))
                continue; // a value of a kind no attribute takes
            m_pTrackEventArray[i].SetAttribute(cell.name, value);
        }
    }
}

void Circuit::RefreshTrackEvents()
{
    if (!Available())
        return;
    for (uint32_t i = 0; i < m_uTrackEventTotal; ++i)
        m_pTrackEventArray[i].Refresh();
}

// There is no test of the availability switch here, so the schedule's state is zeroed even when
// track events are switched off.
void Circuit::ClearTrackEvents()
{
    ResetShowtimeGadgetPickup();
    m_pTrackEventArray.reset();
    m_uTrackEventTotal = 0;
    m_uCurrentRandomTrackEventID = 0;
    m_fTrackEventPreActivationCountdown = 0.0f;
    m_bTrackEventsActive = false;
    m_uTriggeredOnLapNum = 0;
}

TrackEvent* Circuit::GetTrackEvent(uint32_t index) const
{
    if (!Available() || m_pTrackEventArray == nullptr || index >= m_uTrackEventTotal)
        return nullptr;
    return &m_pTrackEventArray[index];
}

// Picks the next event at random but never the same one twice running. With 3 events and event 1
// current, a draw of 4 gives 4 % 3 = 1 and is thrown away, then a draw of 5 gives 2 and is kept.
// The early return for 0 or 1 events is essential: 0 would divide by zero, and 1 would repeat the
// loop forever.
void Circuit::DrawCurrentTrackEvent()
{
    if (m_uTrackEventTotal <= 1) {
        m_uCurrentRandomTrackEventID = 0;
        return;
    }
    const uint32_t previous = m_uCurrentRandomTrackEventID;
    do
        m_uCurrentRandomTrackEventID = RandGame.getRandMT_uint32_t() % m_uTrackEventTotal;
    while (m_uCurrentRandomTrackEventID == previous);
}

void Circuit::SetupTrackEventSchedule()
{
    if (!Available() || m_pTrackEventArray == nullptr)
        return;
    if (RaceSwitches::g_bTrackEvents_ObjectTriggered)
        TrackItemServices::Get().SetStaticItemsOfSetupToState(kEventTriggerSetup, TrackItemServices::kStateDeactivate,
                                                              false, false);
    m_fTrackEventPreActivationCountdown =
        RaceSwitches::g_bTrackEvents_RandomTimerTriggered
            ? kSetupCountdown + kSetupCountdownSpread * RandGame.getRandMT_float()
            : kSetupCountdown;
    // A new race: no event is running and no lap has started one.
    m_bTrackEventsActive = false;
    m_uTriggeredOnLapNum = 0;
    // The draw comes before the refresh, so the events are refreshed with the new current one
    // already chosen.
    DrawCurrentTrackEvent();
    RefreshTrackEvents();
}

// Moves the schedule on by one update. The tests are in order of rank: a finisher shuts the
// schedule down, a running schedule updates its current event, and only otherwise does the
// countdown run.
void Circuit::UpdateTrackEvents()
{
    if (!Available() || m_pTrackEventArray == nullptr)
        return;
    TrackGameServices& race = TrackGameServices::Get();
    // This branch is taken on every update after the first finish. The zero countdown leaves
    // nothing to restart the schedule, and repeating the gadget reset does nothing once its
    // pointer is null.
    if (race.GetNumFinishers() != 0) {
        m_bTrackEventsActive = false;
        m_fTrackEventPreActivationCountdown = 0.0f;
        if (RaceSwitches::g_bTrackEvents_ObjectTriggered)
            TrackItemServices::Get().SetStaticItemsOfSetupToState(kEventTriggerSetup,
                                                                  TrackItemServices::kStateRemoved, false, true);
        if (RaceSwitches::g_bTrackEvents_GadgetTriggered)
            ResetShowtimeGadgetPickup();
        return;
    }
    if (m_bTrackEventsActive) {
        m_pTrackEventArray[m_uCurrentRandomTrackEventID].UpdateLogic();
        return;
    }
    // A countdown of 0 means nothing is due. The time left stands still while the race is not
    // being run.
    if (!(m_fTrackEventPreActivationCountdown > 0.0f) || !race.IsRacing())
        return;
    // With 0.010 seconds left and a step of 0.016 the result is -0.006, so it is set to 0 and the
    // schedule starts in this same update.
    m_fTrackEventPreActivationCountdown -= GameTime::ms_fLogicTime.v;
    if (m_fTrackEventPreActivationCountdown <= 0.0f) {
        m_fTrackEventPreActivationCountdown = 0.0f;
        // The flag has to be set before the call: in random-timer mode StartTrackEvents goes on to
        // TriggerTrackEvents, which returns at once while the schedule is inactive.
        m_bTrackEventsActive = true;
        StartTrackEvents();
    }
}

// Opens the ways in which the current event can be set off. The target objects and the gadget then
// wait for a racer, while the random timer sets the event off right here. Lap-plane mode needs no
// step of its own, because the active flag is already set.
void Circuit::StartTrackEvents()
{
    TrackItemServices& items = TrackItemServices::Get();
    if (RaceSwitches::g_bTrackEvents_ObjectTriggered)
        items.SetStaticItemsOfSetupToState(kEventTriggerSetup, TrackItemServices::kStateActivate, true, false);
    if (RaceSwitches::g_bTrackEvents_GadgetTriggered && !m_pTrackEventArray[m_uCurrentRandomTrackEventID].IsActive()) {
        // The pickup is remembered so that ResetShowtimeGadgetPickup can take the override off
        // again. It may be null, in which case no gadget is changed.
        m_pShowtimeGadgetPickup = items.PickRandomStaticItemOfSetup(kGadgetsSetup);
        if (m_pShowtimeGadgetPickup != nullptr)
            items.CallItemScriptFunction(m_pShowtimeGadgetPickup, "OverrideTypeAndLevelContinuous",
                                         IntegerArray({TrackEvent::kShowtimeGadget, 0, 1}));
    }
    uint32_t racerId = 0;
    // No racer sets off a timed event, so the first local racer is passed as the one who did.
    // Without a local racer the event is not triggered.
    if (RaceSwitches::g_bTrackEvents_RandomTimerTriggered && TrackGameServices::Get().GetFirstLocalRacer(racerId))
        TriggerTrackEvents(true, racerId, false);
}

// Every trigger goes through here, and only the current event can be reached. If the last start
// was on lap 2, a racer on lap 2 is turned away in lap-plane mode and one on lap 3 goes on; end
// triggers skip that test. The lap number is only read here, not written.
void Circuit::TriggerTrackEvents(bool bIsStartTrigger, uint32_t racerId, bool)
{
    if (!Available() || m_pTrackEventArray == nullptr || !m_bTrackEventsActive)
        return;
    // In lap-plane mode one start a lap at most: the racer must be past the
    // lap the last event started on.
    if (RaceSwitches::g_bTrackEvents_LapPlaneTriggered && bIsStartTrigger &&
        TrackGameServices::Get().GetRacerCurrentLap(racerId) <= m_uTriggeredOnLapNum)
        return;
    TrackEvent& event = m_pTrackEventArray[m_uCurrentRandomTrackEventID];
    // The event itself has the last word, and a refusal leaves the target objects in their present
    // state.
    if (!event.IsEventAvailableToRacer(bIsStartTrigger, racerId))
        return;
    event.Trigger(bIsStartTrigger, racerId);
    if (bIsStartTrigger && RaceSwitches::g_bTrackEvents_ObjectTriggered)
        TrackItemServices::Get().SetStaticItemsOfSetupToState(kEventTriggerSetup, TrackItemServices::kStateTriggered,
                                                              false, false);
}

void Circuit::PostTriggerCurrentRandomTrackEvent()
{
    if (Available() && m_pTrackEventArray != nullptr && m_bTrackEventsActive)
        m_pTrackEventArray[m_uCurrentRandomTrackEventID].PostTrigger();
}

void Circuit::ResetShowtimeGadgetPickup()
{
    if (!Available() || m_pShowtimeGadgetPickup == nullptr)
        return;
    TrackItemServices::Get().CallItemScriptFunction(m_pShowtimeGadgetPickup, "ClearTypeAndLevelOverride",
                                                    IntegerArray({1}));
    // Clearing the pointer makes a second call do nothing, so the override is taken off once for
    // each pickup chosen.
    m_pShowtimeGadgetPickup = nullptr;
}

// Object and gadget modes take precedence over the random timer when several switches are on. The
// timer's wait grows with the draw: 0.5 gives 30 + 15 * 0.5 = 37.5 seconds. With lap planes alone
// neither branch runs, so the schedule stays active and the newly drawn event can be started
// without a countdown.
void Circuit::ScheduleNextTrackEvent()
{
    if (RaceSwitches::g_bTrackEvents_ObjectTriggered || RaceSwitches::g_bTrackEvents_GadgetTriggered) {
        m_fTrackEventPreActivationCountdown = kRetriggerCountdown;
        m_bTrackEventsActive = false;
    } else if (RaceSwitches::g_bTrackEvents_RandomTimerTriggered) {
        m_fTrackEventPreActivationCountdown = kRandomCountdown + kRandomCountdownSpread * RandGame.getRandMT_float();
        m_bTrackEventsActive = false;
    }
    DrawCurrentTrackEvent();
    RefreshTrackEvents();
}
