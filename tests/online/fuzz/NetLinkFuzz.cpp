// Feeds arbitrary datagrams to a peer's reliable and state managers, split
// and dispatched as a match does, and answers them as it would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "NetLinkExchange.h"
#include "foundation/DebugTTY.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size > 64 * 1024)
        return 0;
    NetLinkExchange link;
    // Datagrams as a 16-bit length, then that many bytes (cut at the end).
    for (size_t at = 0; at + 2 <= size;) {
        const size_t length = static_cast<size_t>(data[at]) << 8 | data[at + 1];
        at += 2;
        const size_t bytes = length < size - at ? length : size - at;
        link.receiver.Receive(data + at, static_cast<uint32_t>(bytes));
        at += bytes;
        link.receiver.Serve();
        for (const NetTestPeer::Datagram& answer : link.receiver.sent)
            link.sender.Receive(answer.data(), static_cast<uint32_t>(answer.size()));
        link.receiver.sent.clear();
    }
    if (link.receiver.reliableIn.GetStoredNum() > NetReliableInManager::kMaxPackets ||
        link.receiver.reliableIn.GetReceivedIdNum() > NetReliableInManager::kMaxIds ||
        link.sender.reliableOut.GetPacketNum() > NetReliableOutManager::kMaxPackets)
        std::abort();
    return 0;
}
