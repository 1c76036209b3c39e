// tests/online/fuzz/MakeLockStepSeeds FOLDER: the lock-step fuzzer's
// starting corpus: a host's turn list naming itself, its turn start, a turn
// packet counting down, an events header and one event of each class as
// their writers write them, and each class's event alone for its Read.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LockStepFuzz.h"
#include "foundation/VornHash.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "framework/determinism/GameplayEvents.h"
#include "framework/determinism/NetworkChangeNavLineEvent.h"
#include "framework/determinism/NetworkRacerPerformActionEvent.h"
#include "online/play/NetPlay.h"

namespace {

using namespace Determinism;

std::vector<std::unique_ptr<DeterministicEvent>> OneOfEach()
{
    std::vector<std::unique_ptr<DeterministicEvent>> events;
    auto pickup = std::make_unique<NetworkItemPickupEvent>();
    pickup->m_uGadgetTypeHash = Hash("Gadget_Shield");
    events.push_back(std::move(pickup));
    auto use = std::make_unique<NetworkItemActivateEvent>(EVENT_RACER_ACTIVATE_ITEM);
    use->m_uGadgetTypeHash = Hash("Gadget_Rocket_Single");
    use->CompressAmmoLaunchData();
    events.push_back(std::move(use));
    auto launch = std::make_unique<NetworkItemActivateEvent>(EVENT_ITEM_ACTIVATE_ITEM);
    launch->m_uRacerID = NetworkItemActivateEvent::kNoRacer;
    events.push_back(std::move(launch));
    events.push_back(std::make_unique<NetworkCollidedEvent>());
    events.push_back(std::make_unique<NetworkActivateTriggerEvent>());
    events.push_back(std::make_unique<NetworkTransferTickingBombEvent>());
    events.push_back(std::make_unique<NetworkOpenDoorEvent>(EVENT_OPEN_DOOR));
    events.push_back(std::make_unique<NetworkItemChangeTargetRacerEvent>());
    events.push_back(std::make_unique<NetworkChangeNavLineEvent>());
    events.push_back(std::make_unique<NetworkRacerPerformActionEvent>(EVENT_RACER_ACTION_RESPOT));
    events.push_back(std::make_unique<NetworkRacerFinishedEvent>());
    events.push_back(std::make_unique<NetworkArbitrateResultsEvent>());
    return events;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string folder = argv[1];
    bool ok = true;
    const auto write = [&](const std::string& name, const std::vector<uint8_t>& seed) {
        FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
        ok = file && std::fwrite(seed.data(), 1, seed.size(), file) == seed.size() && ok;
        ok = file && std::fclose(file) == 0 && ok;
    };
    using lock_step_fuzz::AppendRecord;
    std::vector<uint8_t> turn;
    // The turn list (kind, round 0, turn 0, one peer, seed, the host's id),
    // the host's turn packet counting down, its start.
    NetSizedOutPacket<16> peers;
    peers.Write(NetPlay::kPlayMsg_TurnPeers, 2);
    peers.Write(0, 1);
    peers.Write(0, 1);
    peers.Write(1, 4);
    peers.Write(0x1234, 16);
    peers.Write(lock_step_fuzz::kHostId, 16);
    AppendRecord(turn, lock_step_fuzz::kPlayMessage, peers);
    NetSizedOutPacket<8> countDown;
    countDown.Write(1, 10); // sequence number
    countDown.Write(0, 1);
    countDown.Write(1, 1);
    countDown.Write(2, 8);
    countDown.Write(0, 1);
    AppendRecord(turn, lock_step_fuzz::kTurnPacket, countDown);
    NetSizedOutPacket<1> start;
    start.Write(NetPlay::kPlayMsg_TurnStart, 2);
    start.Write(0, 1);
    AppendRecord(turn, lock_step_fuzz::kPlayMessage, start);
    // Window 0's header with one event, and that event (window 1 modulo 4,
    // slot 0), for each class.
    NetSizedOutPacket<2> header;
    header.Write(0x00, 8);
    header.Write(1 << 5, 8);
    int n = 0;
    for (const auto& event : OneOfEach()) {
        std::vector<uint8_t> seed = turn;
        AppendRecord(seed, lock_step_fuzz::kEventsMessage, header);
        NetSizedOutPacket<256> packet;
        packet.Write((1u << 12 | 1u << 10) >> 8, 8);
        packet.Write(0, 8);
        event->Write(packet);
        AppendRecord(seed, lock_step_fuzz::kEventsMessage, packet);
        NetSizedOutPacket<256> alone;
        event->Write(alone);
        AppendRecord(seed, lock_step_fuzz::kEvent, alone);
        write("turn_event_" + std::to_string(n++), seed);
    }
    return ok ? 0 : 1;
}
