// Feeds what the host of a match sends to a joining console's turn-based
// play and online event manager: play messages on channel 0, event headers
// and events on channel 1, and turn packets; and any bytes to every
// gameplay event class's Read. Each record is followed by a step of both,
// so the play moves through its states as the input leads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../match/FakePresenceService.h"
#include "LockStepFuzz.h"
#include "foundation/DebugTTY.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/GameplayEvents.h"
#include "framework/determinism/NetworkChangeNavLineEvent.h"
#include "framework/determinism/NetworkRacerPerformActionEvent.h"
#include "online/match/NetMatch.h"
#include "online/play/DeterministicEventManagerOnline.h"
#include "online/wfc/Pkt.h"
#include "online/wfc/Wfc.h"
#include "online/wfc/WfcContext.h"

namespace {

// The event manager needs a callback, but only the handling of the input is under test, so events
// have no effect.
void Ignore(Determinism::EventCallbackType, const DeterministicEvent*, const NetId&, const void*) {}

// Fills the type table that the factory creates events from. A type without a class yields no
// event, and ReadEvent then returns early. It runs once, from the start-up in the entry point.
void RegisterAll()
{
    using namespace Determinism;
    RegisterGameplayEvents();
    RegisterDeterministicEvent<NetworkItemPickupEvent>(EVENT_ITEM_PICKUP);
    // One class serves these four types; ReadEvent relies on that when it casts by type range.
    for (EventType type : {EVENT_RACER_ACTIVATE_ITEM, EVENT_RACER_ACTIVATE_BAD_ITEM, EVENT_RACEROWNEDITEM_ACTIVATE_ITEM,
                           EVENT_ITEM_ACTIVATE_ITEM})
        RegisterDeterministicEvent<NetworkItemActivateEvent>(type);
    RegisterDeterministicEvent<NetworkCollidedEvent>(EVENT_COLLIDED);
    RegisterDeterministicEvent<NetworkActivateTriggerEvent>(EVENT_ACTIVATE_TRIGGER);
    RegisterDeterministicEvent<NetworkItemChangeTargetRacerEvent>(EVENT_ITEM_CHANGE_TARGET_RACER);
    RegisterDeterministicEvent<NetworkItemChangeTargetItemEvent>(EVENT_ITEM_CHANGE_TARGET_ITEM);
    RegisterDeterministicEvent<NetworkChangeNavLineEvent>(EVENT_CHANGE_NAV_LINE);
    for (EventType type : {EVENT_RACER_ACTION_FLIP_OUT, EVENT_RACER_ACTION_SPIN_OUT, EVENT_RACER_ACTION_RESPOT})
        RegisterDeterministicEvent<NetworkRacerPerformActionEvent>(type);
}

// Discards the packets waiting in a ring, which is shared by all inputs of the process.
void Drain(pktHnd& ring)
{
    uint8_t buffer[kPktLen];
    uint8_t aid = 0;
    while (pktRead(&aid, buffer, sizeof buffer, &ring) > 0) {
    }
}

// Any bytes into the class of their first byte's type, read, decoded and
// written again.
void ReadEvent(const DeterministicEventFactory& factory, const uint8_t* data, uint32_t size)
{
    NetInPacket in(data, size, true);
    // The type picks the class, so it is taken from the packet before an event exists to read the
    // rest.
    DeterministicEvent* event = factory.Create(DeterministicEvent::GetType(in));
    if (event == nullptr)
        return;
    event->Read(in);
    // The cast holds only while every type in this range is registered to
    // NetworkItemActivateEvent; a type added between the two ends must use that class too.
    if (event->GetType() >= Determinism::EVENT_RACER_ACTIVATE_ITEM &&
        event->GetType() <= Determinism::EVENT_ITEM_ACTIVATE_ITEM)
        static_cast<NetworkItemActivateEvent*>(event)->DecompressAmmoLaunchData();
    // Writing the event back runs the writer on field values that came from arbitrary bytes; the
    // output itself is not compared.
    NetSizedOutPacket<256> out;
    event->Write(out);
    factory.Destroy(event);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size > 16 * 1024)
        return 0;
    static const bool s_started = [] {
        wfcInit(); // the rings; nobody signs in
        RegisterAll();
        return true;
    }();
    (void)s_started;

    FakePresenceService service;
    // This console is node 1 and joins the match below, leaving the host's part to the input.
    service.node = 1;
    NetLocals locals;
    locals.Add(0);
    NetMatch match;
    NetMatchOptions options;
    options.SetTotalUsers(8);
    options.SetTotalPlayers(8);
    match.Join(0, options, locals, nullptr, 0);
    match.Update();
    // Both peers are used through their pointers from here on. If the join fails the set-up is
    // broken, whatever the input, so it stops at once.
    if (match.GetMyPeer() == nullptr || match.GetHostPeer() == nullptr)
        std::abort();
    // The seeds name the host by this same id in their turn list. Both ids are set before the
    // sort, so the list is put in order with its final values.
    match.GetHostPeer()->SetId(NetId(lock_step_fuzz::kHostId));
    match.GetHostPeer()->SetStatus(PEER_LOBBY);
    match.GetMyPeer()->SetId(NetId(lock_step_fuzz::kMyId));
    match.GetMyPeer()->SetStatus(PEER_LOBBY);
    match.SortPeerList();
    match.Update();

    // The manager keeps a pointer to the factory, so the factory is declared first and destroyed
    // after it.
    const DeterministicEventFactory factory;
    DeterministicEventManagerOnline manager(&factory, Ignore, nullptr);
    match.SetPlay(&manager);
    // The turn starts before the first record, so the host's messages meet a play already under
    // way.
    manager.StartTurn(3);
    NetMatchPeer* host = match.GetHostPeer();
    for (size_t at = 0; at + 2 <= size;) {
        const uint8_t kind = static_cast<uint8_t>(data[at] % lock_step_fuzz::kKinds);
        // A length byte beyond the end is cut to the bytes left, so a truncated input still gives
        // a last, shorter record.
        const size_t length = data[at + 1] < size - at - 2 ? data[at + 1] : size - at - 2;
        const uint8_t* bytes = data + at + 2;
        at += 2 + length;
        NetInPacket in(bytes, static_cast<uint32_t>(length), true);
        switch (kind) {
        case lock_step_fuzz::kPlayMessage:
            // This callback belongs to the base class and gets a NetPlay pointer; the events
            // callback belongs to the derived class and gets the manager itself.
            NetPlay::RecvMessageCallback(in, host, static_cast<NetPlay*>(&manager));
            break;
        case lock_step_fuzz::kEventsMessage:
            DeterministicEventManagerOnline::RecvMessageCallback(in, host, &manager);
            break;
        case lock_step_fuzz::kTurnPacket:
            manager.RecvPacket(in, host);
            break;
        default:
            // The event is read from the raw bytes in a packet of its own and never reaches the
            // manager.
            ReadEvent(factory, bytes, static_cast<uint32_t>(length));
            break;
        }
        // The step follows each kind of record, a lone event included: first the match, then the
        // manager's events, then the packets both may have queued are dropped.
        match.Update();
        manager.UpdateEvents();
        Drain(wfcContext->Buffers->SendPacketsNet);
        // The peer count comes from the host's messages and must never exceed the play's limit.
        if (manager.GetPreTurnPeerNum() > NetPlay::kMaxPeers)
            std::abort();
    }
    manager.Reset();
    // The manager is destroyed before the match, being declared later, so the match must let go of
    // it first.
    match.SetPlay(nullptr);
    match.Reset(true);
    Drain(wfcContext->Buffers->SendPacketsNet);
    Drain(wfcContext->Buffers->RecvPacketsNet);
    return 0;
}
