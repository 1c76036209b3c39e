// Feeds arbitrary bytes to the readers of received packets. The first byte
// picks the reader: even runs a stream of deterministic events through the
// type peek, the factory and each event's own reader, as a receiving
// manager does; odd runs the rest of the input as a program of bit-stream
// reads (op bytes first, count in the second byte) over the bytes after it,
// checking each read against a peek of the same bits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzEvent.h"
#include "foundation/bits/NetSizedOutPacket.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Every event that read wholly inside the packet writes back the same bits.
void ReadEvents(const uint8_t* data, uint32_t size)
{
    static const bool registered = [] {
        for (int type = 0; type < FuzzEvent::kCreatableTypes; ++type)
            RegisterDeterministicEvent<FuzzEvent>(static_cast<Determinism::EventType>(type));
        return true;
    }();
    (void)registered;
    const DeterministicEventFactory factory;
    NetInPacket in(data, size, true);
    while (in.GetBitsLeft() > 0) {
        const uint32_t at = in.GetBitPos();
        const Determinism::EventType type = DeterministicEvent::GetType(in);
        Check(in.GetBitPos() == at);
        std::unique_ptr<DeterministicEvent> event(factory.Create(type));
        if (event == nullptr) {
            Check(type >= FuzzEvent::kCreatableTypes);
            return; // a receiver cannot know the length of an unknown event
        }
        event->Read(in);
        Check(in.GetBitPos() == at + FuzzEvent::kBits);
        if (in.GetBitsLeft() < 0)
            return;
        NetSizedOutPacket<16> out;
        event->Write(out);
        NetInPacket written(out.GetData(), out.GetBitSize(), false);
        NetInPacket original(data, size, true);
        original.DiscardBits(at);
        for (uint32_t bit = 0; bit < FuzzEvent::kBits; bit += 16) {
            const uint32_t n = FuzzEvent::kBits - bit < 16 ? FuzzEvent::kBits - bit : 16;
            Check(written.Read(n) == original.Read(n));
        }
    }
}

void RunReads(const uint8_t* ops, uint32_t numOps, const uint8_t* data, uint32_t size)
{
    NetInPacket in(data, size, true);
    NetInPacket window(data, 0, false);
    uint8_t scratch[8];
    for (uint32_t i = 0; i < numOps; ++i) {
        const uint32_t bits = (ops[i] >> 3) + 1u; // 1-32
        NetInPacket& packet = (ops[i] & 1u) != 0 ? window : in;
        const uint32_t at = packet.GetBitPos();
        switch ((ops[i] >> 1) & 3u) {
        case 0: {
            const uint32_t peeked = packet.Peek(bits);
            Check(packet.Read(bits) == peeked);
            Check(packet.GetBitPos() == at + bits);
            if (bits < 32)
                Check(peeked >> bits == 0);
            break;
        }
        case 1:
            packet.DiscardBits(bits * 8);
            Check(packet.GetBitPos() == (uint64_t{at} + bits * 8 <= packet.GetBitSize() ? at + bits * 8 : at));
            break;
        case 2:
            packet.ReadBitStream(scratch, bits * 2);
            packet.ReadBytes(scratch, bits % 8);
            Check(packet.GetBitPos() == at + bits * 2 + (bits % 8) * 8);
            break;
        default: {
            const bool fits = in.GetBitsLeft() >= static_cast<int32_t>(bits * 4);
            const uint32_t before = window.GetBitSize();
            window.Init(in, bits * 4);
            Check(window.GetBitSize() == (fits ? bits * 4 : before));
            if (fits)
                Check(window.Peek(bits) == in.Peek(bits));
            break;
        }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > kMaxInput)
        return 0;
    // The packet in game memory, as the network layer receives it.
    std::vector<uint8_t> bytes(data + 1, data + size);
    const auto length = static_cast<uint32_t>(bytes.size());
    if ((data[0] & 1u) == 0) {
        ReadEvents(bytes.data(), length);
        return 0;
    }
    const uint32_t numOps = bytes[0] < length - 1 ? bytes[0] : length - 1;
    RunReads(bytes.data() + 1, numOps, bytes.data() + 1 + numOps, length - 1 - numOps);
    return 0;
}
