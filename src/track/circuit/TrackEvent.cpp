/*
 * Runs a track event from its start to its end: HUD animations and messages, the effect on items
 * or racers, and the countdown. Trigger records the request, marks the racers and informs the HUD;
 * PostTrigger then carries the effect out, either at once or, for a start that waits for its
 * animation message, in a later call. m_bPostTriggerStartFlag and m_uPostTriggerRacer carry the
 * request between the two. UpdateLogic counts the time down and ends the event through the same
 * Trigger path.
 */
#include "track/circuit/TrackEvent.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/debug/LiveObjects.h"
#include "foundation/random/MTRandom.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "platform/DebugChannels.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeArgs.h"
#include "track/circuit/Circuit.h"
#include "track/circuit/RaceSwitches.h"
#include "track/circuit/TrackGameServices.h"
#include "track/circuit/TrackItemServices.h"
#include "ui/scenes/SceneManager.h"

namespace {

constexpr uint32_t kGadgetsSetup = Hash("Gadgets");
// Each angle is one full turn more than half a turn or none, so the camera comes to rest at the
// same attitude as with those.
constexpr float kRollUpsideDown = 9.42478f; // three half-turns
constexpr float kRollUpright = 6.28319f;    // a full turn
constexpr float kRollDuration = 1.0f;
// The commercial-break panel's square (screen units, -1 to +1, and a
// margin), the spread of its re-entry points and its speed.
constexpr float kPanelEdge = 1.3f;
constexpr float kPanelSpread = 0.8f;
constexpr float kPanelSpeed = 0.8f;
constexpr uint8_t kOverridePosition = 2;

// The showtime objects of the HUD scene of the current number of local
// players; all 0 with none or more than four.
struct ShowtimeHud {
    uint32_t m_message = 0;
    uint32_t m_star = 0;
    uint32_t m_commercialBreak = 0;

    // Built anew at each use, so the hashes follow the current player count. With two players the
    // message object is the hash of "HUD_2P_SPLIT\SHOWTIME_MESSAGE".
    ShowtimeHud()
    {
        static const char* const kScenes[] = {"HUD", "HUD_2P_SPLIT", "HUD_3P_SPLIT", "HUD_4P_SPLIT"};
        const uint32_t players = TrackGameServices::Get().GetNumLocalPlayers();
        // This test also guards the index below: with no players, players - 1 would wrap around.
        if (players < 1 || players > 4)
            return;
        const char* scene = kScenes[players - 1];
        char name[64];
        std::snprintf(name, sizeof name, "%s\\SHOWTIME_MESSAGE", scene);
        m_message = Hash(name);
        std::snprintf(name, sizeof name, "%s\\SHOWTIME_STAR", scene);
        m_star = Hash(name);
        std::snprintf(name, sizeof name, "%s\\%s", scene, "COMMERCIAL_BREAK");
        m_commercialBreak = Hash(name);
    }
    bool IsPresent() const { return m_message != 0; }
};

// Plays the object's animation from label to label, once.
void PlayOnce(uint32_t object, const char* from, const char* to)
{
    // A hash of 0 stands for an object the HUD lacks, so callers need not test for it.
    if (object != 0)
        g_scene_manager.PlayObjectAnimByHash(object, Hash(from), Hash(to), LINEAR_PLAYBACK, false);
}

// Loops the object's animation from label to label without end.
void PlayLoop(uint32_t object, const char* from, const char* to)
{
    if (object != 0)
        g_scene_manager.PlayObjectAnimByHash(object, Hash(from), Hash(from), Hash(to), LINEAR_PLAYBACK, -1, false);
}

// A script array of the values, each an unsigned or an integer, or null.
struct ScriptArg {
    // For kNull the value beside it is not read, and the element stays as constructed.
    enum Kind { kNull, kUnsigned, kInteger } m_kind;
    uint32_t m_value;
};
VrnScriptVM::VMValue ScriptArray(std::initializer_list<ScriptArg> values)
{
    VrnScriptVM::VMValue array;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&array, static_cast<int>(values.size())))
        return array;
    int i = 0;
    for (const ScriptArg& arg : values) {
        VrnScriptVM::VMValue element;
        // The cast selects the type the script value takes, so signed and unsigned arguments are
        // kept apart.
        if (arg.m_kind == ScriptArg::kUnsigned)
            element = static_cast<unsigned int>(arg.m_value);
        else if (arg.m_kind == ScriptArg::kInteger)
            element = static_cast<int>(arg.m_value);
        VrnScriptVMArrayTypeHandler::Set(array, i++, element);
    }
    return array;
}

bool RandomBit() { return (RandGame.getRandMT_uint32_t() & 1u) != 0; }

} // namespace

TrackEvent::TrackEvent() : m_uNumRacers(TrackGameServices::Get().GetNumActiveRacers())
{
    // Both arrays start out all false and are sized by the racer count at construction; ids at or
    // above that count are refused or ignored later.
    m_pStartedByRacerArray = std::make_unique<bool[]>(m_uNumRacers);
    m_pEndedByRacerArray = std::make_unique<bool[]>(m_uNumRacers);
    LiveObjects<TrackEvent>::Add(this);
}

// Undoes the registration made in the constructor.
TrackEvent::~TrackEvent() { LiveObjects<TrackEvent>::Remove(this); }

// Clears what a run leaves behind but keeps the attributes set through SetAttribute, so the same
// event can be run again.
void TrackEvent::Refresh()
{
    for (uint32_t i = 0; i < m_uNumRacers; ++i)
        m_pStartedByRacerArray[i] = m_pEndedByRacerArray[i] = false;
    m_uTriggeredOnLapNum = 0;
    m_uGadgetDataMain = 0;
    m_fEventTimer = 0.0f;
    m_bEventActive = false;
    m_bInEventTimeout = false;
}

// The key is argument k and its value the next one: with k = 2 they are arguments 2 and 3.
// Duration and data number are fetched by their own types, since the general path below fetches an
// unsigned word.
void TrackEvent::SetAttribute(uint32_t k, VrnScriptVM_IndexFunctionArgs* args)
{
    const auto key = VM::Arg<uint32_t>(args, static_cast<int>(k));
    const int value = static_cast<int>(k) + 1;
    if (key == kKeyDuration)
        m_fEventDuration = VM::Arg<float>(args, value);
    else if (key == kKeyDataNumber)
        m_iData_Number = VM::Arg<int32_t>(args, value);
    else
        SetAttribute(key, VM::Arg<uint32_t>(args, value));
}

void TrackEvent::SetAttribute(uint32_t key, uint32_t value)
{
    switch (key) {
    case kKeyEventType:
        m_uEventType = value;
        break;
    case kKeyEventSubType:
        m_uEventSubType = value;
        break;
    case kKeyDataName:
        m_uData_Name = value;
        break;
    case kKeyDataNumber:
        m_iData_Number = static_cast<int32_t>(value);
        break;
    case kKeyDuration:
        // The word holds the bits of a float, not a whole number: 0x41200000 becomes 10.0.
        m_fEventDuration = std::bit_cast<float>(value);
        break;
    case kKeyHUDTriggerName:
        m_uHUD_TriggerName = value;
        break;
    default:
        break;
    }
}

bool TrackEvent::IsEventAvailableToRacer(bool start, uint32_t racerId) const
{
    // A racer the event keeps no entry for could start it again and again.
    if (racerId >= m_uNumRacers)
        return false;
    if (start)
        return !HasStarted(racerId);
    // An event started on lap 2 cannot be ended by a racer still on lap 1, only by one on lap 2 or
    // later.
    return m_bEventActive && !HasEnded(racerId) &&
           TrackGameServices::Get().GetRacerCurrentLap(racerId) >= m_uTriggeredOnLapNum;
}

// The result 0 doubles as "not a status kind"; IsHandled, KindName and ApplyEffect all rely on
// that, so no entry of the table may have a zero bit.
uint32_t TrackEvent::StatusBit(uint32_t kind)
{
    for (const StatusKind& status : kStatusKinds)
        if (status.m_kind == kind)
            return status.m_racerBit;
    return 0;
}

// Returns whether the kind is known and tells through allRacers whom the HUD message and the marks
// address. The item kinds take this from the data number, not from the subtype, while ApplyEffect
// goes by the subtype for every kind it splits.
bool TrackEvent::IsHandled(bool& allRacers) const
{
    const bool subAll = m_uEventSubType == kSubTypeAll;
    switch (m_uEventType) {
    case kCameraRoll:
    case kCommercialBreak:
        allRacers = subAll;
        return true;
    case kItemActivate:
    case kItemTrigger:
    case kItemPickup:
        allRacers = m_iData_Number == 1;
        return true;
    case kMessageOnly:
    case kGadgetForcing:
    case kPickupRemoving:
        allRacers = true;
        return true;
    default:
        allRacers = subAll;
        return StatusBit(m_uEventType) != 0;
    }
}

void TrackEvent::Mark(bool* array, uint32_t racerId)
{
    // The all-racers value is tested before the range; any other id out of range changes nothing.
    if (racerId == TrackGameServices::kAllRacers) {
        for (uint32_t i = 0; i < m_uNumRacers; ++i)
            array[i] = true;
    } else if (racerId < m_uNumRacers) {
        array[racerId] = true;
    }
}

void TrackEvent::Trigger(bool start, uint32_t racerId)
{
    // A second request would overwrite the stored flag and racer of the one still waiting.
    if (IsTriggerPending())
        return;
    bool allRacers = false;
    if (!IsHandled(allRacers))
        return;
    TrackItemServices& items = TrackItemServices::Get();
    uint32_t icon = m_uHUD_TriggerName;
    if (start && m_uEventType == kGadgetForcing) {
        // The gadget is drawn now and kept in m_uGadgetDataMain, because ApplyEffect may need it
        // only in a later call. The group also replaces the HUD icon, unless it is kHashNone.
        const uint32_t group = m_uData_Name == kRandomGadgetGroup ? items.PickRandomGadgetGroup() : m_uData_Name;
        m_uGadgetDataMain = items.PickRandomGadgetFromGroup(group);
        if (m_pCircuit != nullptr)
            m_pCircuit->ResetShowtimeGadgetPickup();
        if (group != kHashNone)
            icon = group;
    }
    // Gadget items go away as soon as the start is requested; ApplyEffect handles only their
    // return at the end.
    if (start && m_uEventType == kPickupRemoving)
        items.SetStaticItemsOfSetupToState(kGadgetsSetup, TrackItemServices::kStateRemoved, false, true);

    const ShowtimeHud hud;
    if (start) {
        PlayOnce(hud.m_message, "SHOWTIME_START", "SHOWTIME_MSG_END");
        PlayOnce(hud.m_star, "ANIM_ON_START", "ANIM_ON_END");
        // The endless rotation is queued as the star's next animation, behind the entrance started
        // just above.
        if (hud.m_star != 0)
            g_scene_manager.SetNextAnim(hud.m_star, hud.m_star, Hash("ROTATE_LOOP_START"), Hash("ROTATE_LOOP_START"),
                                        Hash("ROTATE_LOOP_END"), LINEAR_PLAYBACK, -1);
    }
    // The HUD has its own value for all racers, distinct in name and use from
    // TrackGameServices::kAllRacers, which Mark expects.
    const uint32_t hudRacer = allRacers ? kHUDAllRacers : racerId;
    const VrnScriptVM::VMValue message = ScriptArray(
        {{ScriptArg::kUnsigned, hudRacer}, {ScriptArg::kUnsigned, m_uHUD_TriggerName}, {ScriptArg::kUnsigned, icon}});
    if (start)
        FEMessagePort::Post(Hash("TrackEvent"), Hash("hud"), Hash("SPIN_WHEEL"), message);
    else
        FEMessagePort::Post(0, Hash("hud"), Hash("HUD_STOPTRACKEVENT"), message);

    // Marking happens before the effect, so a racer is already refused a second start while the
    // first one waits for its animation.
    Mark(start ? m_pStartedByRacerArray.get() : m_pEndedByRacerArray.get(),
         allRacers ? TrackGameServices::kAllRacers : racerId);
    if (start) {
        // The lap is that of the racer who set the event off, even when it addresses everyone;
        // IsEventAvailableToRacer later compares against it.
        m_uTriggeredOnLapNum = TrackGameServices::Get().GetRacerCurrentLap(racerId);
        if (RaceSwitches::g_bTrackEvents_LapPlaneTriggered && m_pCircuit != nullptr)
            m_pCircuit->m_uTriggeredOnLapNum = m_uTriggeredOnLapNum;
    }
    // Both fields must be set before PostTrigger runs, as it takes the request from them and not
    // from arguments.
    m_bPostTriggerStartFlag = start;
    m_uPostTriggerRacer = racerId;
    // Only a start can be put off; an end takes effect within this call.
    if (!start || !RaceSwitches::g_bTrackEventTriggerWaitForAnimMessage)
        PostTrigger();
}

void TrackEvent::PostTrigger()
{
    // With no request stored there is nothing to do, so a repeated call has no effect.
    if (!IsTriggerPending())
        return;
    const bool start = m_bPostTriggerStartFlag;
    const uint32_t racerId = m_uPostTriggerRacer;
    // The request is copied and cleared first, so that none of the early returns below leaves it
    // pending and blocks later triggers.
    m_bPostTriggerStartFlag = true;
    m_uPostTriggerRacer = kNoRacer;
    // A start that arrives while the event runs is dropped, which keeps its timer from being
    // rewound.
    if (start && m_bEventActive)
        return;

    const ShowtimeHud hud;
    if (start) {
        PlayLoop(hud.m_message, "SHOWTIME_MSG_LOOP_START", "SHOWTIME_MSG_LOOP_END");
    } else {
        PlayOnce(hud.m_message, "SHOWTIME_MSG_ANIM_OFF_START", "SHOWTIME_MSG_ANIM_OFF_END");
        PlayOnce(hud.m_star, "ANIM_OFF_START", "ANIM_OFF_END");
    }
    bool allRacers = false;
    if (!IsHandled(allRacers))
        return;
    ApplyEffect(start, racerId);
    if (start) {
        m_bEventActive = true;
        m_bInEventTimeout = false;
        // With a duration of 0 the event becomes active, but UpdateLogic passes it over, so it
        // lasts until a trigger ends it.
        m_fEventTimer = m_fEventDuration;
    } else {
        m_bEventActive = false;
        // The circuit is asked for the next event only after this one has ended.
        if (m_pCircuit != nullptr)
            m_pCircuit->ScheduleNextTrackEvent();
    }
}

const char* TrackEvent::KindName(uint32_t kind)
{
    switch (kind) {
    case kItemActivate:
        return "item-activate";
    case kItemTrigger:
        return "item-trigger";
    case kItemPickup:
        return "item-pickup";
    case kGadgetForcing:
        return "gadget-forcing";
    case kPickupRemoving:
        return "pickup-removing";
    case kCameraRoll:
        return "camera-roll";
    case kCommercialBreak:
        return "commercial-break";
    case kMessageOnly:
        return "message";
    default:
        return StatusBit(kind) != 0 ? "status" : "unknown";
    }
}

// The subtype chooses between one target and all: a single item or its whole locator group, one
// racer or every racer. Any other subtype has no effect here, although PostTrigger still marks the
// event active.
void TrackEvent::ApplyEffect(bool start, uint32_t racerId)
{
    const bool one = m_uEventSubType == kSubTypeOne;
    if (!one && m_uEventSubType != kSubTypeAll)
        return;
    DebugTTYPrint(tty::kGame, "Showtime: %s show %s by racer %u\n", KindName(m_uEventType),
                  start ? "started" : "ended", racerId);
    TrackGameServices& race = TrackGameServices::Get();
    TrackItemServices& items = TrackItemServices::Get();
    const uint32_t racers = race.GetNumActiveRacers();
    switch (m_uEventType) {
    case kItemPickup:
        if (!start)
            for (uint32_t id = 0; id < racers; ++id)
                race.ClearRacerPickupsCollected(id);
        // Pickup items are switched on and off exactly as kItemActivate does it; only the clearing
        // of the racers' counts at the end is extra.
        [[fallthrough]];
    case kItemActivate:
        if (one)
            items.ActivateItemByHash(m_uData_Name, start);
        else
            items.ActivateAllItemsInLocatorGroup(m_uData_Name, start);
        break;
    // Triggering has no opposite call, so the end deactivates the item or group instead.
    case kItemTrigger:
        if (one && start)
            items.TriggerItemByHash(m_uData_Name, racerId);
        else if (one)
            items.ActivateItemByHash(m_uData_Name, false);
        else if (start)
            items.TriggerAllItemsInLocatorGroup(m_uData_Name, racerId);
        else
            items.ActivateAllItemsInLocatorGroup(m_uData_Name, false);
        break;
    case kGadgetForcing:
        if (start)
            items.CallScriptFunctionOnAllItemsOfSetupType(
                kGadgetsSetup, "OverrideTypeAndLevelContinuous",
                ScriptArray({{ScriptArg::kNull, 0}, {ScriptArg::kUnsigned, m_uGadgetDataMain},
                             {ScriptArg::kInteger, 0}, {ScriptArg::kInteger, 1}}));
        else
            items.CallScriptFunctionOnAllItemsOfSetupType(
                kGadgetsSetup, "ClearTypeAndLevelOverride",
                ScriptArray({{ScriptArg::kNull, 0}, {ScriptArg::kInteger, 1}}));
        break;
    case kPickupRemoving:
        // The start needs nothing here, because Trigger has already removed the items.
        if (!start)
            items.SetStaticItemsOfSetupToState(kGadgetsSetup, TrackItemServices::kStateActivate, true, false);
        break;
    case kCameraRoll:
        race.SetRaceCameraRoll(one ? racerId : TrackGameServices::kAllRacers, start ? kRollUpsideDown : kRollUpright,
                               kRollDuration);
        break;
    case kCommercialBreak: {
        const ShowtimeHud hud;
        // The panel exists only as an event for all racers, and only if the current HUD has one.
        if (one || hud.m_commercialBreak == 0)
            break;
        if (start) {
            g_scene_manager.ShowObject(hud.m_commercialBreak, true);
            PlayOnce(hud.m_commercialBreak, "ANIM_ON_START", "ANIM_ON_END");
            // The first run is purely sideways, so the panel first leaves the square on x, and
            // UpdateCommercialBreak takes over from there.
            m_vAdAttackVelocity = KoVector3(RandomBit() ? 1.0f : -1.0f, 0.0f, 0.0f);
        } else {
            PlayOnce(hud.m_commercialBreak, "ANIM_OFF_START", "ANIM_OFF_END");
        }
        break;
    }
    case kMessageOnly:
        break;
    default:
        // Status kinds set or clear their own bit and leave the others alone: flags 0x5 with bit
        // 0x2 become 0x7 at the start and 0x5 again at the end.
        if (const uint32_t bit = StatusBit(m_uEventType)) {
            const auto set = [&](uint32_t id) {
                const uint32_t flags = race.GetRacerTrackEventFlag(id);
                race.SetRacerTrackEventFlag(id, start ? flags | bit : flags & ~bit);
            };
            if (one)
                set(racerId);
            else
                for (uint32_t id = 0; id < racers; ++id)
                    set(id);
        }
        break;
    }
}

void TrackEvent::UpdateLogic()
{
    if (!m_bEventActive || !(m_fEventTimer > 0.0f))
        return;
    // In lap-plane mode the event runs until a racer ends it at a trigger.
    if (!RaceSwitches::g_bTrackEvents_LapPlaneTriggered)
        m_fEventTimer -= GameTime::ms_fLogicTime.v;
    const ShowtimeHud hud;
    // The flag lets the warning loop start once; without it the animation would be restarted at
    // every step. An event shorter than kTimeUpWarning shows the warning from its first step.
    if (!m_bInEventTimeout && m_fEventTimer < kTimeUpWarning) {
        m_bInEventTimeout = true;
        PlayLoop(hud.m_message, "SHOWTIME_MSG_TIMEUP_LOOP_START", "SHOWTIME_MSG_TIMEUP_LOOP_END");
    }
    if (m_uEventType == kCommercialBreak && hud.m_commercialBreak != 0)
        UpdateCommercialBreak();
    if (m_fEventTimer <= 0.0f) {
        // Running out of time has no racer behind it, so the first local one stands in as the one
        // ending the event.
        uint32_t racerId = 0;
        if (TrackGameServices::Get().GetFirstLocalRacer(racerId))
            Trigger(false, racerId);
    }
}

// The panel bounces over the screen: it leaves the square on one axis and
// comes back in on the other, at a random place and from a random side.
void TrackEvent::UpdateCommercialBreak()
{
    const uint32_t panel = ShowtimeHud().m_commercialBreak;
    g_scene_manager.SetOverrideType(panel, kOverridePosition);
    CurrentKeyFrameState* state = g_scene_manager.GetObjectState(panel);
    if (state == nullptr)
        return;
    Viff::KeyFrame::KeyFrameData& key = state->KeyframeData;
    // The panel is held at the centre until its current animation has finished, so its travel
    // starts from 0, 0.
    if (!g_scene_manager.IsObjectAnimFinished(panel)) {
        key.x = 0.0f;
        key.y = 0.0f;
        return;
    }
    float x = key.x, y = key.y;
    // An x of 1.31 is past the edge. With a random value of 0.75 the panel re-enters at x = 0.8 *
    // 0.25 = 0.2, and from the top at y = 1.3 moving down. That y equals the edge without
    // exceeding it, so the next test does not fire in the same call.
    if (std::fabs(x) > kPanelEdge) {
        x = kPanelSpread * (RandGame.getRandMT_float() - 0.5f);
        const bool fromTop = RandomBit();
        y = fromTop ? kPanelEdge : -kPanelEdge;
        m_vAdAttackVelocity = KoVector3(0.0f, fromTop ? -1.0f : 1.0f, 0.0f);
    }
    if (std::fabs(y) > kPanelEdge) {
        y = kPanelSpread * (RandGame.getRandMT_float() - 0.5f);
        const bool fromLeft = RandomBit();
        x = fromLeft ? -kPanelEdge : kPanelEdge;
        m_vAdAttackVelocity = KoVector3(fromLeft ? 1.0f : -1.0f, 0.0f, 0.0f);
    }
    // Movement scales with the last frame's time, not the logic step: a frame time of 0.02 moves
    // the panel by 0.016.
    const float step = kPanelSpeed * GameTime::ms_fLastFrameTime;
    key.x = x + step * m_vAdAttackVelocity.x;
    key.y = y + step * m_vAdAttackVelocity.y;
}
