// Feeds what other machines send about rankings: a download's rows (user
// data of any length, any checksum) through the filter, the ordering and the
// rank completion into a table, and a peer's ranking stream into the
// sender's players. Every name must stay terminated, the table ordered best
// first, and no record may land on a player the sender lacks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "RankingsFuzz.h"
#include "foundation/DebugTTY.h"
#include "foundation/bits/NetInPacket.h"
#include "online/boards/NetBoardsRankings.h"
#include "online/match/NetMatchPeer.h"
#include "platform/BigEndianBytes.h"

namespace {

void Rows(const uint8_t* data, size_t size)
{
    const int32_t order = data[0] % kRnkOrders;
    std::vector<rnkRow> rows;
    for (size_t at = 1; at + 3 <= size && rows.size() < 64;) {
        const uint32_t position = host_bytes::Load16(data + at);
        const uint32_t length = data[at + 2];
        at += 3;
        const uint32_t taken = static_cast<uint32_t>(size - at < length ? size - at : length);
        rows.push_back({position, data + at, taken});
        at += taken;
    }
    uint8_t table[kRnkTabBytes];
    std::memset(table, 0xA5, sizeof table);
    const rnkFillCounts counts =
        rnkFillTable(table, order, rows.data(), static_cast<uint32_t>(rows.size()), 740000);
    if (counts.Taken < 0 || counts.Taken > kRnkSortedEntries)
        std::abort();
    uint32_t previous = 0xFFFFFFFFu;
    for (int32_t i = 0; i < kRnkSortedEntries; ++i) {
        rnkEnt entry;
        rnkDecodeEnt(table + 4 + i * kRnkEntBytes, entry);
        if (strnlen(entry.Name, kRnkNameChars) >= kRnkNameChars || static_cast<uint32_t>(entry.Score) > previous ||
            (i >= counts.Taken && entry.Score != 0))
            std::abort();
        previous = static_cast<uint32_t>(entry.Score);
    }
}

void Stream(const uint8_t* data, size_t size)
{
    static NetMatchPeer peer;
    peer.reset();
    peer.SetNumPlayers(data[0] % (NetMatchPeer::kMaxPlayers + 1));
    NetInPacket payload(data + 1, static_cast<uint32_t>(size - 1), true);
    NetBoardsRankings::net_read_state_peer_ranking_callback(payload, &peer, nullptr);
    for (uint32_t p = peer.GetNumPlayers(); p < NetMatchPeer::kMaxPlayers; ++p)
        if (peer.GetPlayer(p).HasRankingRecords())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size < rankings_fuzz::kHeaderBytes || size > 4096)
        return 0;
    if ((data[0] & 1) == rankings_fuzz::kRows)
        Rows(data + 1, size - 1);
    else
        Stream(data + 1, size - 1);
    return 0;
}
