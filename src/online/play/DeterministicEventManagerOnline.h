#pragma once

#include <cstdint>

#include "framework/determinism/DeterministicEventManager.h"
#include "online/play/NetPlay.h"
#include "online/transport/NetReliableOutManager.h"

// The gameplay events of an online race, in lock step: every console
// applies the same events in the same order at the same step. Time runs in
// windows of 15 logic steps. Each console sends each of its events at once,
// reliably on channel 1, to every other console of the turn, and shows it
// as synchronising (the others do so at their next step); at each window's
// end it waits until it holds, from every live peer, the count of events
// that peer announced for the window, then delivers them all as
// synchronised, console by console in ascending NetId order and within a
// console in send order. While it waits it reports paused. The turn itself
// (who takes part, the shared seed, the synchronised start) is NetPlay's.
class DeterministicEventManagerOnline : public DeterministicEventManager, public NetPlay {
public:
    static constexpr uint32_t kWindowEvents = 32;
    static constexpr uint32_t kWindowSteps = 15;
    // Room for every event the peers' three windows can hold, so that an
    // event taken from the reliable channel (and so acknowledged) always
    // has a place until it is shown.
    static constexpr uint32_t kSynchronisingEvents = kMaxPeers * 3 * kWindowEvents;
    static constexpr uint8_t kEventChannel = 1;
    static constexpr uint32_t kPacketBytes = 256;
    // Messages to one peer waiting for room in its reliable queue, in order:
    // two windows of events with their headers, and more.
    static constexpr uint32_t kBacklogMessages = 128;
    // The longest message the reliable channel carries.
    static constexpr uint32_t kMessageBytes = NetReliableOutManager::kMaxMessageBits / 8;

    enum EventsStateType : int32_t {
        STATE_EVENTS_IDLE = 0,
        STATE_EVENTS_SYNC = 1,
        STATE_EVENTS_OUTCOME_SENT = 2,
        STATE_EVENTS_OUTCOME = 3,
        STATE_EVENTS_OUTCOME_RECEIVED = 4,
    };

    DeterministicEventManagerOnline(const DeterministicEventFactory* factory, DeterministicEventCallback callback,
                                    void* userData);
    ~DeterministicEventManagerOnline() override;

    void Reset() override;
    bool IsMaster() const override;
    NetId GetYourNetId() const override;
    void SendEvent(DeterministicEvent* event) override;
    Determinism::EventsStateType UpdateEvents() override;
    void NextTurn() override;

    void MoveToPreTurnState() override;
    void MoveToPostTurnState() override;

    // The channel-1 handler of every turn peer; `peer` is the sender.
    static void RecvMessageCallback(NetInPacket& packet, void* peer, void* manager);

    // A live turn peer (one held up) has not yet acknowledged every event
    // sent to it: those still waiting for room in its reliable queue go
    // with the play, and the rest with the match.
    bool IsSending() const override;

    EventsStateType GetEventsState() const { return m_eEventsState; }
    uint32_t GetIntervalNum() const { return m_uIntervalNum; }

protected:
    void WriteTurnRunningPacket(NetOutPacket&) const override {}
    void ReadTurnRunningPacket(NetInPacket&, int) override {}
    bool IsTurnOutCome() const override { return m_pTurnOutComeEvent != nullptr; }
    void WriteTurnOutComePacket(NetOutPacket& packet) const override;
    void ReadTurnOutComePacket(NetInPacket& packet) override;

private:
    struct WindowEvents {
        DeterministicEvent* events[kWindowEvents] = {};
        // Taken from a console that may not send it: it fills its slot, so
        // the window still completes, but is never delivered.
        bool refused[kWindowEvents] = {};
    };
    struct PeerEvents {
        bool bHeaderReceived = false;
        uint8_t uHeaderEventNum = 0;
        bool bNextHeaderReceived = false;
        uint8_t uNextHeaderEventNum = 0;
        bool bPeerDead = false;
        WindowEvents windowEvents;
        WindowEvents windowNextEvents;
        WindowEvents windowNextNextEvents;
    };
    struct SynchronisingEvent {
        DeterministicEvent* pEvent;
        NetId id;
    };
    // A turn peer's messages that found its reliable queue full; they go
    // first, in order, as it empties. Nothing is dropped unless this fills
    // too, which is said and counted.
    struct Backlog {
        NetSizedOutPacket<kMessageBytes> messages[kBacklogMessages];
        uint32_t first = 0;
        uint32_t count = 0;
    };

    void Destroy(WindowEvents& window) const;
    void DestroyAll();
    uint16_t Header(uint32_t type, uint32_t padding) const;
    static void WriteHeader(NetOutPacket& packet, uint16_t header);
    // To every live turn peer in the round, reliably on channel 1, behind
    // what waits for room already.
    void SendToPeers(const NetOutPacket& packet);
    // Moves waiting messages into the peers' reliable queues while they
    // have room.
    void FlushBacklogs();
    void ClearBacklogs();
    void SendEventsHeader();
    void Receive(NetInPacket& packet, const NetMatchPeer& sender);
    void ReceiveEvent(NetInPacket& packet, uint32_t peerIndex, uint16_t header, NetId sender);
    bool IsWindowReady();
    void DeliverWindow() const;
    void RotateWindows();

    EventsStateType m_eEventsState = STATE_EVENTS_IDLE;
    WindowEvents m_myWindowEvents;
    WindowEvents m_myWindowNextEvents;
    uint8_t m_uMyWindowEventsNum = 0;
    uint8_t m_uMyWindowNextEventsNum = 0;
    uint8_t m_uUpdateTicks = 0;
    uint8_t m_uIntervalNum = 0;
    PeerEvents m_PeerEvents[kMaxPeers];
    SynchronisingEvent m_SynchronisingEvents[kSynchronisingEvents] = {};
    uint32_t m_uSynchronisingEventNum = 0;
    Backlog m_Backlogs[kMaxPeers];
    DeterministicEvent* m_pTurnOutComeEvent = nullptr;
};
