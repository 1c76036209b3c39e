/*
 * Packs a character choice into the bit fields of one word, which crosses the network whole; a
 * setter clears its field before writing it.
 */
#include "online/match/NetCharacter.h"

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"

void NetCharacter::Write(NetOutPacket& packet) const { packet.Write64(m_PackedData); }

void NetCharacter::Read(NetInPacket& packet) { m_PackedData = packet.Read64(); }

void NetCharacter::SetPlayerHash(uint32_t hash)
{
    constexpr uint64_t kHashMask = uint64_t{0xFFFFFFFF} << kHashShift;
    // Bit 63 is set as well, so even a hash of 0 counts as chosen.
    m_PackedData = (m_PackedData & ~kHashMask) | (uint64_t{hash} << kHashShift) | (uint64_t{1} << 63);
}

void NetCharacter::SetAvailable(bool available)
{
    m_PackedData = (m_PackedData & ~(uint64_t{1} << kAvailableShift)) | (uint64_t{available ? 1u : 0u} << kAvailableShift);
}

void NetCharacter::SetLocalPlayerIdx(uint32_t index)
{
    // Four bits are kept: an index of 17 would be stored as 1.
    m_PackedData = (m_PackedData & ~(uint64_t{kLocalMask} << kLocalShift)) | (uint64_t{index & kLocalMask} << kLocalShift);
}
