/*
 * Stores match options in a fixed 64-byte game data block and reads them back through the bit
 * packet classes.
 */
#include "online/match/NetMatchFound.h"

#include <cstring>

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"

static_assert(NetMatchOptions::kWireBytes <= kNetMatchOptionsGameDataBytes);

void NetWriteOptionsGameData(const NetMatchOptions& options, uint8_t* bytes64)
{
    std::memset(bytes64, 0, kNetMatchOptionsGameDataBytes);
    NetOutPacket packet(bytes64, kNetMatchOptionsGameDataBytes);
    options.write(packet);
}

bool NetReadOptionsGameData(const uint8_t* bytes, uint32_t length, NetMatchOptions& options)
{
    // A shorter block is refused even if the options alone would fit, and bytes past 64 are
    // ignored.
    if (length < kNetMatchOptionsGameDataBytes)
        return false;
    NetInPacket packet(bytes, kNetMatchOptionsGameDataBytes, true);
    return options.read(packet, true);
}
