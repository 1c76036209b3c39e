// Writes received packets of each fuzzed kind, prefixed with their reader's
// byte, as the fuzzer's starting corpus:  net_packet_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "FuzzEvent.h"
#include "foundation/bits/NetSizedOutPacket.h"

namespace {

bool Save(const std::string& path, uint8_t reader, const NetOutPacket& packet)
{
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(reader));
    out.write(reinterpret_cast<const char*>(packet.GetData()), packet.GetByteSize());
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: net_packet_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;

    NetSizedOutPacket<256> events;
    for (int type = 0; type < FuzzEvent::kCreatableTypes; type += 4) {
        FuzzEvent event(static_cast<Determinism::EventType>(type));
        event.m_sender = NetId(static_cast<uint16_t>(4 * type + 1));
        event.m_number = 0xFFFu - static_cast<uint32_t>(type);
        event.m_flag = type % 8 == 0;
        event.m_wide = 0x0123456789ABCDEFull * static_cast<uint64_t>(type + 1);
        event.Write(events);
    }
    ok = Save(dir + "/events", 0, events) && ok;

    // A program of every read kind on both packets over the event stream.
    NetSizedOutPacket<256> reads;
    const uint8_t ops[] = {0x06, 0x38, 0xF0, 0x21, 0x1C, 0x7A, 0x03, 0xF8, 0x4C, 0x00};
    reads.Write(sizeof ops, 8);
    reads.WriteBytes(ops, sizeof ops);
    reads.Write(events);
    ok = Save(dir + "/reads", 1, reads) && ok;
    return ok ? 0 : 1;
}
