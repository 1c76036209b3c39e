/*
 * Keeps consoles in lock step by exchanging gameplay events on a reliable channel and releasing
 * them a window at a time. SendEvent files an event in the next window and sends it at once;
 * Receive sorts arrivals into the sender's current window or one of the two after it. UpdateEvents
 * drives the rest: it shows new arrivals, counts steps, and at a window's end either delivers and
 * rotates or reports paused. The windows own their events, while the synchronising list borrows
 * pointers into them. MoveToPreTurnState has to run before events flow, as it empties the windows,
 * sets the sync state and registers the receive handlers.
 */
#include "online/play/DeterministicEventManagerOnline.h"

#include "online/play/NetEventTally.h"

#include <algorithm>

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "framework/determinism/DeterministicEvent.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/GameplayEvents.h"
#include "online/NetGameLogic.h"
#include "online/NetLog.h"
#include "online/transport/NetRejectCounters.h"
#include "online/match/NetMatch.h"
#include "online/match/NetMatchPeer.h"

namespace {

// Two bits carry the type, and Receive takes any value other than kHeaderType for an event.
enum : uint32_t { kHeaderType = 0, kEventType = 1 };

// The 16-bit header: round bit 15, turn bit 14, type bits 13-12; an events
// header carries its window's low bit at 11 and its count at 10-5, an event
// its window modulo 4 at 11-10 and its slot at 9-5.
constexpr uint32_t kRoundShift = 15;
constexpr uint32_t kTurnShift = 14;
constexpr uint32_t kTypeShift = 12;
constexpr uint32_t kHeaderIntervalShift = 11;
// The count needs six bits because a full window announces 32, while a slot, 0 to 31, fits in
// five.
constexpr uint32_t kCountShift = 5;
constexpr uint32_t kEventIntervalShift = 10;
constexpr uint32_t kSlotShift = 5;

bool IsItemActivation(Determinism::EventType type)
{
    // A range test, so it rests on the activation types staying adjacent in the enum: SendEvent
    // casts whatever passes here to NetworkItemActivateEvent.
    return type >= Determinism::EVENT_RACER_ACTIVATE_ITEM && type <= Determinism::EVENT_ITEM_ACTIVATE_ITEM;
}

// Each kind of event names the console that may send it: the one driving
// the racer it concerns, or the host.
bool MaySend(const DeterministicEvent& event, const NetMatch& match, NetId sender)
{
    const int32_t rule = event.GetSender();
    const NetMatchPeer* peer = match.GetPeer(sender);
    // A rule that is neither kNoConsole nor kHostOnly is used as a racer number below, so both
    // have to be dealt with before the cast to unsigned.
    if (peer == nullptr || rule == DeterministicEvent::kNoConsole)
        return false;
    if (rule == DeterministicEvent::kHostOnly)
        return peer == match.GetHostPeer();
    const NetId driver = g_NetGameLogic.DrivingPeer(match, static_cast<uint32_t>(rule));
    // An uninitialised driver id is refused outright rather than compared with the sender's.
    return driver.IsInitialised() && driver == peer->GetId().GetPeerId();
}

} // namespace

DeterministicEventManagerOnline::DeterministicEventManagerOnline(const DeterministicEventFactory* factory,
                                                                 DeterministicEventCallback callback, void* userData)
    : DeterministicEventManager(factory, callback, userData)
{
}

// Events waiting for room in a peer's reliable queue go into it as far as
// it has room: the queue outlives the play, they would not.
DeterministicEventManagerOnline::~DeterministicEventManagerOnline()
{
    // The flush has to come first: DestroyAll resets bPeerDead, and a dead peer's backlog would
    // then be sent instead of dropped.
    FlushBacklogs();
    DestroyAll();
}

void DeterministicEventManagerOnline::Destroy(WindowEvents& window) const
{
    for (DeterministicEvent* event : window.events)
        m_pEventFactory->Destroy(event);
    // Blanking the window clears the freed pointers and the refused flags, so destroying the same
    // window again finds nothing to free.
    window = WindowEvents();
}

void DeterministicEventManagerOnline::DestroyAll()
{
    for (PeerEvents& peer : m_PeerEvents) {
        Destroy(peer.windowEvents);
        Destroy(peer.windowNextEvents);
        Destroy(peer.windowNextNextEvents);
        peer = PeerEvents();
    }
    Destroy(m_myWindowEvents);
    Destroy(m_myWindowNextEvents);
    // The synchronising list points at events freed just above, so it is emptied along with them.
    m_uSynchronisingEventNum = 0;
    m_pEventFactory->Destroy(m_pTurnOutComeEvent);
    m_pTurnOutComeEvent = nullptr;
}

// The base reset comes last because it forgets the match and the turn's peers, and FlushBacklogs
// needs both. Messages that still find no room are dropped by ClearBacklogs.
void DeterministicEventManagerOnline::Reset()
{
    FlushBacklogs();
    DestroyAll();
    m_eEventsState = STATE_EVENTS_IDLE;
    m_uMyWindowEventsNum = m_uMyWindowNextEventsNum = 0;
    m_uUpdateTicks = m_uIntervalNum = 0;
    ClearBacklogs();
    NetPlay::Reset();
}

bool DeterministicEventManagerOnline::IsMaster() const
{
    return GetMatch() != nullptr && GetMatch()->IsRunning() && GetMatch()->IsHost();
}

NetId DeterministicEventManagerOnline::GetYourNetId() const
{
    return GetMatch() != nullptr && GetMatch()->IsRunning() ? GetMatch()->GetMyPeerId() : NetId();
}

// Idle makes UpdateEvents report paused until the next MoveToPreTurnState. Dropping the outcome
// also makes IsTurnOutCome false; otherwise the host would send the old result as soon as the next
// turn reached mid-turn.
void DeterministicEventManagerOnline::NextTurn()
{
    EndTurn();
    m_eEventsState = STATE_EVENTS_IDLE;
    m_pEventFactory->Destroy(m_pTurnOutComeEvent);
    m_pTurnOutComeEvent = nullptr;
}

// Needs a match, which callers check for. Only the low bits of round and turn travel. For example,
// an event in round 3, turn 0, window 6, slot 5 gives 0x8000 for the round, 0x1000 for the type,
// 0x0800 for 6 modulo 4 and 0x00A0 for the slot, together 0x98A0.
uint16_t DeterministicEventManagerOnline::Header(uint32_t type, uint32_t padding) const
{
    return static_cast<uint16_t>((GetMatch()->GetRoundNum() & 1u) << kRoundShift | (GetTurnNum() & 1u) << kTurnShift |
                                 type << kTypeShift | padding);
}

void DeterministicEventManagerOnline::WriteHeader(NetOutPacket& packet, uint16_t header)
{
    packet.Write(header >> 8, 8);
    packet.Write(header & 0xFFu, 8);
}

void DeterministicEventManagerOnline::SendToPeers(const NetOutPacket& packet)
{
    FlushBacklogs();
    for (uint32_t i = 0; i < GetPreTurnPeerNum(); ++i) {
        NetMatchPeer* peer = PeerInRound(i);
        if (peer == nullptr || m_PeerEvents[i].bPeerDead)
            continue;
        Backlog& backlog = m_Backlogs[i];
        NetReliableOutManager& reliable = peer->GetReliableOutManager();
        // Sending directly is allowed only with an empty backlog; otherwise this message would
        // overtake older ones and break the peer's send order.
        if (backlog.count == 0 && reliable.HasRoom()) {
            reliable.SendPacket(packet, kEventChannel, nullptr, nullptr);
            continue;
        }
        if (backlog.count == kBacklogMessages) {
            // The peer has taken nothing for windows on end: it is gone,
            // and the match will find it so.
            ++g_NetRejectCounters.overCount;
            net_printf("DeterministicEventManagerOnline: %04x takes no more events; one dropped\n",
                       static_cast<uint16_t>(GetPreTurnPeer(i).id));
            continue;
        }
        // The backlog is a ring: with first at 126 and three messages waiting, the next goes into
        // place (126 + 3) % 128 = 1.
        backlog.messages[(backlog.first + backlog.count++) % kBacklogMessages] = packet;
    }
}

void DeterministicEventManagerOnline::FlushBacklogs()
{
    for (uint32_t i = 0; i < GetPreTurnPeerNum(); ++i) {
        Backlog& backlog = m_Backlogs[i];
        NetMatchPeer* peer = PeerInRound(i);
        if (peer == nullptr || m_PeerEvents[i].bPeerDead) {
            // What waits for a dead or departed peer is dropped. The ring works from any starting
            // place, so first can stay where it is.
            backlog.count = 0;
            continue;
        }
        NetReliableOutManager& reliable = peer->GetReliableOutManager();
        while (backlog.count != 0 && reliable.HasRoom()) {
            reliable.SendPacket(backlog.messages[backlog.first], kEventChannel, nullptr, nullptr);
            backlog.first = (backlog.first + 1) % kBacklogMessages;
            --backlog.count;
        }
    }
}

bool DeterministicEventManagerOnline::IsSending() const
{
    // Dead peers and those out of the round are passed over, so they can't hold up a caller that
    // waits for sending to finish. Without a match PeerInRound gives null and the answer is false.
    for (uint32_t i = 0; i < GetPreTurnPeerNum(); ++i) {
        NetMatchPeer* peer = PeerInRound(i);
        if (peer != nullptr && !m_PeerEvents[i].bPeerDead &&
            (m_Backlogs[i].count != 0 || peer->GetReliableOutManager().HasPackets(kEventChannel)))
            return true;
    }
    return false;
}

void DeterministicEventManagerOnline::ClearBacklogs()
{
    for (Backlog& backlog : m_Backlogs)
        backlog.first = backlog.count = 0;
}

// Announces the current window, whose count is already final because SendEvent only adds to the
// next one. Window 3 with two events, in an even round and turn 0, gives 0x0800 for the window bit
// and 0x0040 for the count.
void DeterministicEventManagerOnline::SendEventsHeader()
{
    NetSizedOutPacket<2> packet;
    WriteHeader(packet, Header(kHeaderType, (m_uIntervalNum & 1u) << kHeaderIntervalShift |
                                                static_cast<uint32_t>(m_uMyWindowEventsNum) << kCountShift));
    SendToPeers(packet);
}

void DeterministicEventManagerOnline::MoveToPreTurnState()
{
    NetPlay::MoveToPreTurnState();
    StaggerUnreliableUpdate(true);
    TicksPerUnreliableUpdate(1);
    m_eEventsState = STATE_EVENTS_SYNC;
    // Assigning a fresh PeerEvents also forgets the announced counts and the dead flag, so a peer
    // given up last turn is waited for again if it is listed in this one.
    for (PeerEvents& peer : m_PeerEvents) {
        Destroy(peer.windowEvents);
        Destroy(peer.windowNextEvents);
        Destroy(peer.windowNextNextEvents);
        peer = PeerEvents();
    }
    Destroy(m_myWindowEvents);
    Destroy(m_myWindowNextEvents);
    m_uMyWindowEventsNum = m_uMyWindowNextEventsNum = 0;
    m_uUpdateTicks = m_uIntervalNum = 0;
    m_uSynchronisingEventNum = 0;
    ClearBacklogs();
    for (uint32_t i = 0; i < GetPreTurnPeerNum(); ++i)
        if (NetMatchPeer* peer = PeerInRound(i))
            peer->GetReliableInManager().AddRecvCallback(kEventChannel, RecvMessageCallback, this);
    // Window 0 is announced with a count of zero, since events go to the window after the current
    // one. The header is still needed: the others can't finish their first window without it.
    SendEventsHeader();
}

void DeterministicEventManagerOnline::MoveToPostTurnState()
{
    NetPlay::MoveToPostTurnState();
    // The next UpdateEvents sees this state and hands over the outcome, which is in place by now:
    // the host got it through SendEvent, a client through ReadTurnOutComePacket.
    m_eEventsState = STATE_EVENTS_OUTCOME;
    m_uSynchronisingEventNum = 0;
    ClearBacklogs();
    for (uint32_t i = 0; i < GetPreTurnPeerNum(); ++i) {
        if (NetMatchPeer* peer = PeerInRound(i)) {
            // Events of the finished turn no longer matter to anyone, so the unsent ones are
            // withdrawn, and with the handler gone late arrivals don't reach the windows freed
            // below.
            peer->GetReliableOutManager().ClearPackets(kEventChannel);
            peer->GetReliableInManager().RemoveRecvCallback(kEventChannel);
        }
        Destroy(m_PeerEvents[i].windowEvents);
        Destroy(m_PeerEvents[i].windowNextEvents);
        Destroy(m_PeerEvents[i].windowNextNextEvents);
    }
    Destroy(m_myWindowEvents);
    Destroy(m_myWindowNextEvents);
}

// Takes ownership of the event on every path: it is either stored in a window or as the outcome,
// or destroyed here.
void DeterministicEventManagerOnline::SendEvent(DeterministicEvent* event)
{
    if (event == nullptr)
        return;
    if (GetMatch() == nullptr || !GetMatch()->IsRunning()) {
        m_pEventFactory->Destroy(event);
        return;
    }
    if (event->GetType() == Determinism::EVENT_TURN_OUTCOME) {
        if (m_pTurnOutComeEvent != nullptr) {
            net_printf("DeterministicEventManagerOnline SendEvent - warning; outcome already exists\n");
            m_pEventFactory->Destroy(event);
            return;
        }
        // An outcome doesn't travel as an event. It is kept until NetPlay::Update, on the host in
        // mid-turn, finds it through IsTurnOutCome and sends it; the new state meanwhile stops the
        // windows.
        m_pTurnOutComeEvent = event;
        m_eEventsState = STATE_EVENTS_OUTCOME_SENT;
        return;
    }
    // The limit also keeps the slot within the five bits the header has for it.
    if (m_uMyWindowNextEventsNum >= kWindowEvents) {
        net_printf("DeterministicEventManagerOnline SendEvent - error; no space for event; discarding\n");
        m_pEventFactory->Destroy(event);
        return;
    }
    // What the others would refuse is not applied here either.
    if (!MaySend(*event, *GetMatch(), GetYourNetId())) {
        net_printf("DeterministicEventManagerOnline SendEvent - error; this console may not send event %d; "
                   "discarding\n",
                   static_cast<int>(event->GetType()));
        m_pEventFactory->Destroy(event);
        return;
    }
    // The sender uses the launch record as every other console decodes it.
    if (IsItemActivation(event->GetType())) {
        auto& activation = static_cast<NetworkItemActivateEvent&>(*event);
        activation.CompressAmmoLaunchData();
        activation.DecompressAmmoLaunchData();
    }
    // Filing into the next window gives the message at least a whole window to reach the others.
    // An event sent after the 7th update of window 4 is delivered on the 15th of window 5, 23
    // updates later if nobody has to wait.
    const uint32_t slot = m_uMyWindowNextEventsNum++;
    m_myWindowNextEvents.events[slot] = event;
    NetSizedOutPacket<kPacketBytes> packet;
    WriteHeader(packet, Header(kEventType, ((m_uIntervalNum + 1u) & 3u) << kEventIntervalShift | slot << kSlotShift));
    event->Write(packet);
    SendToPeers(packet);
    Deliver(Determinism::EVENT_CALLBACK_SYNCHRONISING, event, GetYourNetId());
}

void DeterministicEventManagerOnline::RecvMessageCallback(NetInPacket& packet, void* peer, void* manager)
{
    if (peer != nullptr && manager != nullptr)
        static_cast<DeterministicEventManagerOnline*>(manager)->Receive(packet, *static_cast<NetMatchPeer*>(peer));
}

void DeterministicEventManagerOnline::Receive(NetInPacket& packet, const NetMatchPeer& sender)
{
    const uint16_t header = static_cast<uint16_t>(packet.Read(8) << 8 | packet.Read(8));
    uint32_t index = 0;
    // The order of these tests matters: the match is checked before its round is read, and
    // FindPreTurnPeer sets index before the dead flag is looked up with it.
    if (GetMatch() == nullptr || packet.GetBitsLeft() < 0 ||
        (header >> kRoundShift & 1u) != (GetMatch()->GetRoundNum() & 1u) ||
        (header >> kTurnShift & 1u) != (GetTurnNum() & 1u) || !FindPreTurnPeer(sender.GetId(), index) ||
        m_PeerEvents[index].bPeerDead) {
        ++g_NetRejectCounters.stale;
        return;
    }
    if ((header >> kTypeShift & 3u) != kHeaderType) {
        ReceiveEvent(packet, index, header, sender.GetId());
        return;
    }
    const uint32_t count = header >> kCountShift & 0x3Fu;
    if (count > kWindowEvents) {
        // Six bits reach 63, a window holds 32.
        ++g_NetRejectCounters.overCount;
        return;
    }
    PeerEvents& peer = m_PeerEvents[index];
    // One bit is enough to place the header. A live peer can't leave its window without our header
    // for it, nor we ours without its header, so what it announces is either our current window or
    // the one after.
    if ((header >> kHeaderIntervalShift & 1u) == (m_uIntervalNum & 1u)) {
        peer.bHeaderReceived = true;
        peer.uHeaderEventNum = static_cast<uint8_t>(count);
    } else {
        // A header from a peer one window ahead is kept aside until RotateWindows makes it the
        // current one.
        peer.bNextHeaderReceived = true;
        peer.uNextHeaderEventNum = static_cast<uint8_t>(count);
    }
}

void DeterministicEventManagerOnline::ReceiveEvent(NetInPacket& packet, uint32_t peerIndex, uint16_t header,
                                                   NetId sender)
{
    DeterministicEvent* event = m_pEventFactory->Create(DeterministicEvent::GetType(packet));
    if (event == nullptr) {
        ++g_NetRejectCounters.forged;
        return;
    }
    event->Read(packet);
    // A short message shows as a negative bit count only after reading, so the event is filled
    // first and then destroyed here, before any window owns it.
    if (packet.GetBitsLeft() < 0) {
        ++g_NetRejectCounters.truncated;
        m_pEventFactory->Destroy(event);
        return;
    }
    const uint32_t interval = header >> kEventIntervalShift & 3u;
    const uint32_t slot = header >> kSlotShift & 0x1Fu;
    PeerEvents& peer = m_PeerEvents[peerIndex];
    // A peer one window ahead already sends for the window after that, hence three windows. While
    // we are in window 6, the bits 2 mean window 6, 3 means window 7 and 0 means window 8.
    WindowEvents& window = interval == ((m_uIntervalNum + 1u) & 3u) ? peer.windowNextEvents
                           : interval == (m_uIntervalNum & 3u)        ? peer.windowEvents
                                                                      : peer.windowNextNextEvents;
    // A slot already filled keeps its first event; the list waiting to be
    // shown holds 208.
    if (window.events[slot] != nullptr || m_uSynchronisingEventNum >= kSynchronisingEvents) {
        ++g_NetRejectCounters.overCount;
        m_pEventFactory->Destroy(event);
        return;
    }
    // From here the window owns the event, so the refusal below returns without destroying it.
    window.events[slot] = event;
    if (!MaySend(*event, *GetMatch(), sender)) {
        ++g_NetRejectCounters.wrongSender;
        window.refused[slot] = true;
        return;
    }
    // Queued rather than shown here, so that the callback runs inside UpdateEvents and not while
    // messages are being received.
    m_SynchronisingEvents[m_uSynchronisingEventNum++] = {event, sender};
}

void DeterministicEventManagerOnline::WriteTurnOutComePacket(NetOutPacket& packet) const
{
    if (m_pTurnOutComeEvent != nullptr)
        m_pTurnOutComeEvent->Write(packet);
}

void DeterministicEventManagerOnline::ReadTurnOutComePacket(NetInPacket& packet)
{
    // An outcome this console has already filed is reused and overwritten, so the host's result
    // replaces a client's own.
    if (m_pTurnOutComeEvent == nullptr)
        m_pTurnOutComeEvent = m_pEventFactory->Create(Determinism::EVENT_TURN_OUTCOME);
    if (m_pTurnOutComeEvent != nullptr)
        m_pTurnOutComeEvent->Read(packet);
}

// Every live peer's header for the window has come, and its announced
// events with it. A peer gone from the match, or asking for the lobby, is
// dead and waited for no longer.
bool DeterministicEventManagerOnline::IsWindowReady()
{
    bool ready = true;
    // The loop carries on past an incomplete peer so that every departed one is marked dead in the
    // same pass. The mark lasts until the peer records are next reset.
    for (uint32_t i = 0; i < GetPreTurnPeerNum(); ++i) {
        PeerEvents& peer = m_PeerEvents[i];
        const NetMatchPeer* matchPeer = GetMatch()->GetPeer(GetPreTurnPeer(i).id);
        if (matchPeer == nullptr || matchPeer->IsLobbyReturnRequested()) {
            peer.bPeerDead = true;
            continue;
        }
        if (peer.bPeerDead)
            continue;
        // Without the header the count is unknown and the peer is incomplete, however many events
        // have come. With a header announcing zero it is complete at once.
        bool complete = peer.bHeaderReceived;
        for (uint32_t slot = 0; complete && slot < peer.uHeaderEventNum; ++slot)
            complete = peer.windowEvents.events[slot] != nullptr;
        ready = ready && complete;
    }
    return ready;
}

void DeterministicEventManagerOnline::DeliverWindow() const
{
    struct Console {
        NetId id;
        const WindowEvents* window;
        uint32_t count;
    };
    // One place more than the turn's peers, for this console itself.
    Console consoles[kMaxPeers + 1];
    uint32_t n = 0;
    for (uint32_t i = 0; i < GetPreTurnPeerNum(); ++i)
        consoles[n++] = {GetPreTurnPeer(i).id, &m_PeerEvents[i].windowEvents, m_PeerEvents[i].uHeaderEventNum};
    consoles[n++] = {GetYourNetId(), &m_myWindowEvents, m_uMyWindowEventsNum};
    // Each console lists the others in its own order, so sorting by id is what makes the sequences
    // agree: with peers 9 and 3 and our own id 5, everyone delivers 3, 5, 9. std::sort is not
    // stable, so this rests on the ids being distinct.
    std::sort(consoles, consoles + n, [](const Console& a, const Console& b) {
        return static_cast<uint16_t>(a.id) < static_cast<uint16_t>(b.id);
    });
    // A slot below the announced count can be empty for a dead peer, since IsWindowReady doesn't
    // wait for one; hence the null test.
    for (uint32_t c = 0; c < n; ++c)
        for (uint32_t slot = 0; slot < consoles[c].count && slot < kWindowEvents; ++slot)
            if (const DeterministicEvent* event = consoles[c].window->events[slot]; event && !consoles[c].window->refused[slot]) {
                Deliver(Determinism::EVENT_CALLBACK_SYNCHRONISED, event, consoles[c].id);
                g_NetEventTally.Count(event->GetType());
            }
}

void DeterministicEventManagerOnline::RotateWindows()
{
    Destroy(m_myWindowEvents);
    m_myWindowEvents = m_myWindowNextEvents;
    // The events now belong to the current window, so this one is blanked and not destroyed;
    // leaving the pointers in both would free them twice.
    m_myWindowNextEvents = WindowEvents();
    m_uMyWindowEventsNum = m_uMyWindowNextEventsNum;
    m_uMyWindowNextEventsNum = 0;
    m_uUpdateTicks = 0;
    // The byte wraps from 255 to 0 without harm, because 256 is a multiple of both 2 and 4 and the
    // low bits in the headers run on unbroken.
    ++m_uIntervalNum;
    for (uint32_t i = 0; i < GetPreTurnPeerNum(); ++i) {
        PeerEvents& peer = m_PeerEvents[i];
        peer.bHeaderReceived = peer.bNextHeaderReceived;
        peer.uHeaderEventNum = peer.uNextHeaderEventNum;
        peer.bNextHeaderReceived = false;
        peer.uNextHeaderEventNum = 0;
        Destroy(peer.windowEvents);
        peer.windowEvents = peer.windowNextEvents;
        peer.windowNextEvents = peer.windowNextNextEvents;
        peer.windowNextNextEvents = WindowEvents();
    }
    // Sent last, when the window number and the count both describe the new current window.
    SendEventsHeader();
}

Determinism::EventsStateType DeterministicEventManagerOnline::UpdateEvents()
{
    if (GetMatch() == nullptr || !GetMatch()->IsRunning() || m_eEventsState == STATE_EVENTS_IDLE)
        return Determinism::EVENTS_PAUSED;
    if (m_eEventsState == STATE_EVENTS_OUTCOME) {
        // The state moves on before the callback runs, so the outcome is handed over once, and a
        // callback that calls NextTurn leaves its idle state standing.
        m_eEventsState = STATE_EVENTS_OUTCOME_RECEIVED;
        Deliver(Determinism::EVENT_TURN_OUTCOME_CALLBACK, m_pTurnOutComeEvent, NetId());
        return Determinism::EVENTS_PAUSED;
    }
    if (!IsTurnRunning() || m_eEventsState != STATE_EVENTS_SYNC)
        return Determinism::EVENTS_PAUSED;
    FlushBacklogs();
    for (uint32_t i = 0; i < m_uSynchronisingEventNum; ++i)
        Deliver(Determinism::EVENT_CALLBACK_SYNCHRONISING, m_SynchronisingEvents[i].pEvent,
                m_SynchronisingEvents[i].id);
    // The list must be empty before RotateWindows runs, which can free events it points to.
    m_uSynchronisingEventNum = 0;
    // The count stops at 15 while a peer is awaited, so each further call goes straight to the
    // readiness test. In a window without waiting, 14 calls return early and the 15th delivers.
    if (m_uUpdateTicks < kWindowSteps)
        ++m_uUpdateTicks;
    if (m_uUpdateTicks < kWindowSteps)
        return Determinism::EVENTS_SYNCHRONISED;
    if (!IsWindowReady())
        return Determinism::EVENTS_PAUSED;
    // Delivery precedes rotation, which destroys the events just delivered. An event sent from a
    // callback in here still joins the next window in time to be counted in the header
    // RotateWindows sends.
    DeliverWindow();
    RotateWindows();
    return Determinism::EVENTS_SYNCHRONISED;
}
