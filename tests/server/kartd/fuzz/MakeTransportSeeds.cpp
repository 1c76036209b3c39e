// tests/server/kartd/fuzz/MakeTransportSeeds FOLDER: sealed datagrams of a
// few sizes, as node 0 of the fuzz target's match sends them.
#include <cstdio>
#include <string>
#include <vector>

#include "TransportPair.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    PeerTransport sender;
    // Node 0 has node 1 as its only peer, the node the fuzz target plays with the same match and
    // key.
    SetUpTransport(sender, 0);
    bool ok = true;
    for (size_t size : {size_t{0}, size_t{1}, size_t{64}, PeerTransport::kMaxPayload}) {
        std::vector<uint8_t> payload(size, 0x5A);
        std::vector<uint8_t> datagram(PeerTransport::kMaxDatagram);
        // Seal returns the datagram's length, which trims the buffer to it.
        datagram.resize(sender.Seal(1, payload.data(), payload.size(), datagram.data(), datagram.size()));
        const std::string path = std::string(argv[1]) + "/sealed" + std::to_string(size);
        FILE* file = std::fopen(path.c_str(), "wb");
        ok = file != nullptr && std::fwrite(datagram.data(), 1, datagram.size(), file) == datagram.size() && ok;
        // The close stands before ok so that the file is closed even after a failed write.
        ok = file != nullptr && std::fclose(file) == 0 && ok;
    }
    return ok ? 0 : 1;
}
