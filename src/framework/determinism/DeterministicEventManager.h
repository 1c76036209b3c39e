#pragma once

#include "foundation/bits/NetId.h"
#include "framework/determinism/Determinism.h"

class DeterministicEvent;
class DeterministicEventFactory;

// Receives every delivery of a deterministic event manager. `pEvent` may be
// null for an outcome; the manager destroys an event after its final
// delivery, so the receiver never keeps the pointer. `rSourceNetId` names
// the console that sent the event.
using DeterministicEventCallback = void (*)(Determinism::EventCallbackType eType, const DeterministicEvent* pEvent,
                                            const NetId& rSourceNetId, const void* userData);

// The interface gameplay code sends events through, served offline and
// online by different managers so that the code never knows which runs. An
// event is delivered at once as synchronising, and later, in an order every
// console shares, as synchronised.
class DeterministicEventManager {
public:
    DeterministicEventManager(const DeterministicEventFactory* factory, DeterministicEventCallback callback,
                              void* userData)
        : m_pEventFactory(factory), m_RecvEventCallback(callback), m_CallBackUserData(userData)
    {
    }
    virtual ~DeterministicEventManager() = default;
    DeterministicEventManager(const DeterministicEventManager&) = delete;
    DeterministicEventManager& operator=(const DeterministicEventManager&) = delete;

    // Drops every held event and returns to the initial state.
    virtual void Reset() = 0;
    // Whether this console decides shared outcomes.
    virtual bool IsMaster() const = 0;
    // The id under which this console's events are delivered.
    virtual NetId GetYourNetId() const = 0;
    // Hands the event over; the manager owns it from then on.
    virtual void SendEvent(DeterministicEvent* event) = 0;
    // Once per logic step.
    virtual Determinism::EventsStateType UpdateEvents() = 0;
    // Ends the current turn.
    virtual void NextTurn() = 0;

protected:
    void Deliver(Determinism::EventCallbackType type, const DeterministicEvent* event, const NetId& source) const
    {
        m_RecvEventCallback(type, event, source, m_CallBackUserData);
    }

    const DeterministicEventFactory* m_pEventFactory;
    DeterministicEventCallback m_RecvEventCallback;
    void* m_CallBackUserData;
};
