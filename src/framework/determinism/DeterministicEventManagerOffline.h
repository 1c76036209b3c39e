#pragma once

#include <cstdint>

#include "framework/determinism/DeterministicEventManager.h"

// The deterministic event manager of a race without a network match. It
// keeps the online manager's timing so that gameplay behaves alike offline
// and online: an event is delivered as synchronising when sent, and as
// synchronised at the end of the next 15-step window (15 to 30 steps
// later), in send order. An outcome event is held for 3 steps, delivered,
// and the manager then reports paused until NextTurn or Reset.
class DeterministicEventManagerOffline final : public DeterministicEventManager {
public:
    static constexpr uint8_t kWindowEvents = 16;
    static constexpr uint8_t kWindowTicks = 15;
    static constexpr uint8_t kTurnOutcomeTicks = 3;
    static constexpr NetId kOfflineNetId{0xFFFC}; // peer part 0xFFFC, user 0

    DeterministicEventManagerOffline(const DeterministicEventFactory* factory, DeterministicEventCallback callback,
                                     void* userData);
    ~DeterministicEventManagerOffline() override;

    // Both destroy every held event undelivered and clear the counters.
    void Reset() override;
    void NextTurn() override { Reset(); }
    bool IsMaster() const override { return true; }
    NetId GetYourNetId() const override { return kOfflineNetId; }
    // A 17th event within one window is destroyed undelivered, with a log
    // line; a second outcome while one is held is destroyed.
    void SendEvent(DeterministicEvent* event) override;
    Determinism::EventsStateType UpdateEvents() override;

private:
    void DeliverWindow();

    uint8_t m_uWindowTicks = 0;        // steps counted in the current window
    uint8_t m_uWindowEventNum = 0;     // events of the current window (sent during the previous one)
    uint8_t m_uNextWindowEventNum = 0; // events sent during this window
    uint8_t m_uTurnOutComeTicks = 0;   // steps since the outcome arrived
    DeterministicEvent* m_pWindowEvents[kWindowEvents] = {};
    DeterministicEvent* m_pNextWindowEvents[kWindowEvents] = {};
    DeterministicEvent* m_pTurnOutComeEvent = nullptr;
};
