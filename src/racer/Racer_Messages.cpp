/*
 * Turns the messages and network events that reach a racer into its end of race, respot and
 * special-move handling, and sends its own line changes and actions out as events. A message goes
 * to the control first, then to the revenge manager if a move is under way, and last to the
 * racer's own cases. Network events come in pairs: the sending side gets an event from the race's
 * factory, fills in the racer's id and passes it to the event manager, while the receiving side
 * applies the change. Without a factory or a manager nothing is sent.
 */
#include "audio/game/CommentaryManager.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/Message.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "framework/determinism/NetworkChangeNavLineEvent.h"
#include "framework/determinism/NetworkRacerPerformActionEvent.h"
#include "platform/DebugChannels.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerNetServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/presentation/RacerReactionsComponent.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/RevengeManagerBase.h"
#include "track/vis/Flagwaver.h"
#include "track/nav/NavData.h"
#include "vehicle/Vehicle.h"

namespace {

// Debug channel bits of the racer's network events.
constexpr uint32_t kNetEventChannel = 0x4000;
// The result of a race lost by elimination or the clock.
constexpr uint32_t kLostRaceResult = 99;

// A new event of `type` from the race's factory; null when the race has no
// factory or no manager to send it through.
DeterministicEvent* CreateRaceEvent(Determinism::EventType type)
{
    RacerRaceServices& race = RacerRaceServices::Get();
    const DeterministicEventFactory* factory = race.GetEventFactory();
    return factory != nullptr && race.GetEventManager() != nullptr ? factory->Create(type) : nullptr;
}

} // namespace

// The control and the revenge manager see the message before the cases below, so an early return
// there takes nothing from them. A control is optional, but the revenge manager must exist before
// the first message arrives.
void Racer::OnMsg(Message* message)
{
    if (m_pControl != nullptr)
        m_pControl->OnMsg(message);
    const eRevengeMode_t mode = m_pRevengeManager->m_eRevengeMode;
    if (mode == kRevengeCutscene || mode == kRevengePlaying || mode == kRevengeEnding)
        m_pRevengeManager->OnMsg(message);

    // Relies on the order of the states: kRacer_Active and everything declared after it count as
    // active.
    const bool active = m_eState >= kRacer_Active;
    const int32_t view = GetViewNumber();
    auto sendResults = [&] {
        if (active && view >= 0)
            SendResultsStartMessage(static_cast<uint32_t>(view), m_uRacerID);
    };
    // Unless this racer's own console decides it, an online result goes to
    // the others.
    auto synchroniseResult = [&] {
        // Remote racers are skipped, and so is every game that is not online.
        if (!IsControlType_Remote() && GetGameType() == RacerRaceServices::kGameOnline)
            RacerNetServices::Get().SynchroniseRaceResult(*this);
    };

    switch (message->m_eType) {
    case MSG_RACE_COMPLETED:
        if (!active)
            return;
        sendResults();
        // The last racer home is waved by the race's end instead. Racers
        // home in one step are all counted before any of them hears of it,
        // so once everyone is in, the finishing order tells who crossed the
        // line ahead of the last.
        if (RacerRaceServices::Get().GetNumFinishers() < RacerRaceServices::Get().GetNumActiveRacers() ||
            Flagwaver::FinishedAheadOfLastRacerHome(m_uRacerID))
            Flagwaver::SendFlagWaveEvent(false, Hash(Flagwaver::kRacerPassedLine), m_uRacerID);
        if (m_pReactionsComponent != nullptr)
            m_pReactionsComponent->SetEndOfRaceReactions(RacerReactionsComponent::kWorkOutPosition);
        ClearGadgets(true);
        // Gadgets and revenge are ended before the result is synchronised, so nothing of the race
        // is still running on this racer at that point.
        m_pRevengeManager->CancelRevenge();
        synchroniseResult();
        break;
    case MSG_RACE_ELIMINATED:
        if (!active)
            return;
        sendResults();
        ClearGadgets(true);
        m_pRevengeManager->CancelRevenge();
        if (m_pReactionsComponent != nullptr)
            m_pReactionsComponent->SetEndOfRaceReactions(kLostRaceResult);
        if (m_pVehicle != nullptr)
            m_pVehicle->VOTriggerLose();
        break;
    // There is no active test for the whole case: only sendResults checks the state, so gadgets
    // and revenge are ended for a racer in any state.
    case MSG_RACE_TIMEUP:
        sendResults();
        ClearGadgets(true);
        m_pRevengeManager->CancelRevenge();
        if (m_pReactionsComponent != nullptr)
            m_pReactionsComponent->SetEndOfRaceReactions(kLostRaceResult);
        if (m_pVehicle != nullptr)
            m_pVehicle->VOTriggerLose();
        synchroniseResult();
        break;
    case MSG_RACE_FAILED:
        // The time is voided first, so that it is already invalid when the result is synchronised.
        RacerRaceServices::Get().InvalidateRaceTime(m_uRacerID);
        ClearGadgets(true);
        synchroniseResult();
        break;
    case MSG_LAP_COMPLETE:
        OnLapComplete();
        break;
    // Posted for a reset surface, a respawn trigger and invalid physics. This case only reports
    // the event and sets the flag; it does not move the racer.
    case MSG_RESPOT:
        RacerProgressServices::Get().AchievementNotification(RacerProgressServices::Achievement::RacerOffCourse, *this);
        m_bHasFallenOffTrack = true;
        break;
    case MSG_HIT_BY_REVENGE:
        // Without a sender there is no attacker to credit, and the message is ignored.
        if (message->m_pFrom != nullptr) {
            Racer& attacker = *static_cast<Racer*>(message->m_pFrom);
            DebugTTYPrint(tty::kGame, "Special move: racer %u hit by racer %u\n", m_uRacerID, attacker.m_uRacerID);
            CommentaryManager::TriggerHitByRevenge(attacker.m_uRacerID);
            RacerProgressServices::Get().AchievementNotification(RacerProgressServices::Achievement::ZentrixTakeout,
                                                                 attacker, this);
        }
        break;
    case MSG_RACER_JUMP_ENCOUNTERED:
        // UpdateSpecialJumps sends this and fills in the marker on the message it gets back from
        // Send.
        if (m_pVehicle != nullptr)
            m_pVehicle->JumpEncountered(static_cast<Message_JumpEncountered*>(message)->m_pNavTrackMarkerJump);
        break;
    default:
        break;
    }
}

void Racer::SendChangeNavLineEvent(uint32_t line)
{
    DebugTTYPrint(kNetEventChannel, "Sending change nav line event for racer %u...\n", m_uRacerID);
    // The cast holds only while the factory creates this class for this event type; the two must
    // be changed together.
    auto* event = static_cast<NetworkChangeNavLineEvent*>(CreateRaceEvent(Determinism::EVENT_CHANGE_NAV_LINE));
    if (event == nullptr)
        return;
    event->m_uRacerID = m_uRacerID;
    event->m_uNavLineIndex = line;
    // Packing comes after both fields are set and before the event is handed over. Keep this order
    // when adding a field.
    event->PackData();
    RacerRaceServices::Get().GetEventManager()->SendEvent(event);
}

void Racer::OnReceiveEventChangeNavLine(uint32_t line)
{
    Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    // The index comes from an event, so it is checked against the loaded track: with four racing
    // lines, 0 to 3 are accepted and 4 is ignored.
    if (nav == nullptr || line >= nav->m_uiRacingLines || m_pControl == nullptr)
        return;
    m_pControl->m_RacingLineTracker.SetFixedRacingLine(&nav->m_aRacingLines.get()[line]);
    // Updates the tracker at once, so its position belongs to the new line and not to the one just
    // left.
    m_pControl->m_RacingLineTracker.UpdatePosition(m_vPosition);
}

void Racer::SendActionEvent(Determinism::EventType type)
{
    DebugTTYPrint(kNetEventChannel, "Sending racer action event type %u for racer %u...\n",
                  static_cast<uint32_t>(type), m_uRacerID);
    // A range test, so the action events must stay next to each other in the enum, with flip-out
    // first and respot last.
    if (type < Determinism::EVENT_RACER_ACTION_FLIP_OUT || type > Determinism::EVENT_RACER_ACTION_RESPOT)
        return;
    auto* event = static_cast<NetworkRacerPerformActionEvent*>(CreateRaceEvent(type));
    if (event == nullptr)
        return;
    // The event carries the id in eight bits, so ids must stay below 256.
    event->m_uRacerID = static_cast<uint8_t>(m_uRacerID);
    RacerRaceServices::Get().GetEventManager()->SendEvent(event);
}

void Racer::OnReceiveActionEvent(Determinism::EventType type)
{
    switch (type) {
    case Determinism::EVENT_RACER_ACTION_FLIP_OUT:
        FlipOut(false);
        break;
    case Determinism::EVENT_RACER_ACTION_SPIN_OUT:
        // The event does not carry a direction; the low bit of a random number picks one here.
        CollisionSpin((RandGame.getRandMT_uint32_t() & 1) == 0);
        break;
    case Determinism::EVENT_RACER_ACTION_RESPOT:
        // Asks for four seconds, but SetRacerCollisionsTimeout may shorten this to two or refuse
        // it, depending on the mission's rules.
        SetRacerCollisionsTimeout(4.0f);
        break;
    default:
        break;
    }
}

void Racer::OnReceiveEventRevenge() { m_pRevengeManager->BeginRevengeEvent(); }
