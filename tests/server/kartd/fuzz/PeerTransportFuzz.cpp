// Feeds arbitrary datagrams to the peer transport's checks: each is opened as
// if it came from the known peer's address; what passes must lie inside it.
#include <cstdlib>

#include "TransportPair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PeerTransport transport;
    SetUpTransport(transport, 1);
    uint8_t node = 0;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    if (transport.Open(data, size, 0x7F000001, 1000, node, payload, payloadSize) &&
        (node != 0 || payload != data + PeerTransport::kHeaderBytes || payloadSize + PeerTransport::kHeaderBytes != size))
        std::abort();
    return 0;
}
