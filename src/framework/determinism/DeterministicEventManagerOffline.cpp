/*
 * Plays both ends of the event exchange on one console. SendEvent puts events into the next
 * window's list, and UpdateEvents counts steps and, at a window's end, has DeliverWindow deliver
 * the current list and move the next one into its place. A held outcome stops that count, so
 * waiting events stand still until Reset destroys them.
 */
#include "framework/determinism/DeterministicEventManagerOffline.h"

#include "foundation/DebugTTY.h"
#include "framework/determinism/DeterministicEvent.h"
#include "framework/determinism/DeterministicEventFactory.h"

using namespace Determinism;

DeterministicEventManagerOffline::DeterministicEventManagerOffline(const DeterministicEventFactory* factory,
                                                                   DeterministicEventCallback callback,
                                                                   void* userData)
    : DeterministicEventManager(factory, callback, userData)
{
}

DeterministicEventManagerOffline::~DeterministicEventManagerOffline()
{
    Reset();
}

void DeterministicEventManagerOffline::Reset()
{
    for (uint8_t i = 0; i < m_uWindowEventNum; ++i)
        m_pEventFactory->Destroy(m_pWindowEvents[i]);
    for (uint8_t i = 0; i < m_uNextWindowEventNum; ++i)
        m_pEventFactory->Destroy(m_pNextWindowEvents[i]);
    m_pEventFactory->Destroy(m_pTurnOutComeEvent);
    m_uWindowTicks = 0;
    m_uWindowEventNum = 0;
    m_uNextWindowEventNum = 0;
    m_uTurnOutComeTicks = 0;
    m_pTurnOutComeEvent = nullptr;
}

void DeterministicEventManagerOffline::SendEvent(DeterministicEvent* event)
{
    if (event->GetType() == EVENT_TURN_OUTCOME) {
        if (m_pTurnOutComeEvent != nullptr) {
            // The first outcome of a turn wins; ownership has passed here, so the late one must be
            // destroyed.
            m_pEventFactory->Destroy(event);
            return;
        }
        m_pTurnOutComeEvent = event;
        m_uTurnOutComeTicks = 0;
        return;
    }
    if (m_uNextWindowEventNum == kWindowEvents) {
        DebugTTYPrint(tty::kGame,
                      "DeterministicEventManagerOffline: %u events already wait for the next window; event of "
                      "type %d dropped\n",
                      unsigned{kWindowEvents}, static_cast<int>(event->GetType()));
        m_pEventFactory->Destroy(event);
        return;
    }
    // Queued before the callback runs, so an event sent from inside the callback lands behind this
    // one.
    m_pNextWindowEvents[m_uNextWindowEventNum++] = event;
    Deliver(EVENT_CALLBACK_SYNCHRONISING, event, GetYourNetId());
}

EventsStateType DeterministicEventManagerOffline::UpdateEvents()
{
    // The outcome has been delivered; the count stays at 3 and keeps the race paused.
    if (m_uTurnOutComeTicks == kTurnOutcomeTicks)
        return EVENTS_PAUSED;
    if (m_pTurnOutComeEvent != nullptr) {
        if (++m_uTurnOutComeTicks == kTurnOutcomeTicks) {
            DeterministicEvent* outcome = m_pTurnOutComeEvent;
            // Cleared before the delivery, so a callback that calls NextTurn does not destroy the
            // outcome a second time.
            m_pTurnOutComeEvent = nullptr;
            Deliver(EVENT_TURN_OUTCOME_CALLBACK, outcome, NetId());
            m_pEventFactory->Destroy(outcome);
        }
        return EVENTS_PAUSED;
    }
    // An event sent when 5 steps are counted waits 10 for this window to end and 15 for the next,
    // 25 in all.
    if (++m_uWindowTicks == kWindowTicks)
        DeliverWindow();
    return EVENTS_SYNCHRONISED;
}

void DeterministicEventManagerOffline::DeliverWindow()
{
    // Each event leaves the window before its delivery, so a callback that
    // resets the manager never meets it again.
    for (uint8_t i = 0; i < m_uWindowEventNum; ++i) {
        DeterministicEvent* event = m_pWindowEvents[i];
        m_pWindowEvents[i] = nullptr;
        Deliver(EVENT_CALLBACK_SYNCHRONISED, event, GetYourNetId());
        m_pEventFactory->Destroy(event);
    }
    // Events sent by the callbacks above are in this list too, and so come out one window later.
    for (uint8_t i = 0; i < m_uNextWindowEventNum; ++i)
        m_pWindowEvents[i] = m_pNextWindowEvents[i];
    m_uWindowEventNum = m_uNextWindowEventNum;
    m_uNextWindowEventNum = 0;
    m_uWindowTicks = 0;
}
