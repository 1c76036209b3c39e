#pragma once

#include <cstdint>

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"

// The signed distance from `b` to `a` on a counter of `bits` bits: positive
// when `a` is newer. A distance past a quarter of the range is ambiguous
// and says so on the network channel.
int32_t LoopingNumbersSubtract(uint32_t a, uint32_t b, uint32_t bits);

namespace NetSequencePacket {

// One sequence counter per type, shared by every packet of that type.
enum Type : uint8_t {
    MATCH_STATE_PEER_LIST = 0,
    MATCH_STATE_MATCH,
    MATCH_STATE_PEER,
    MATCH_STATE_PEER_RANKINGS,
    MATCH_STATE_TOURNAMENT_ADDR,
    TEAM_STATE_PARTNER,
    MATCH_GAME_LOGIC_UPDATE,
    MATCH_RACE_STATE_UPDATE,
    MATCH_PLAY_UPDATE,
    MATCH_VOICE_HEADER,
    TOURNAMENT_VOICE_HEADER,
    TEAM_VOICE_HEADER,
    MAX,
};

inline constexpr uint32_t kNumberBits = 10;

} // namespace NetSequencePacket

// State sent again and again: a 10-bit sequence number, then the content.
// The owner rewrites the content in place (Start, Writes, End) each time;
// the number changes only when the content or its length did, so that a
// receiver can drop copies it already holds.
class NetOutSequencePacket : public NetOutPacket {
public:
    NetOutSequencePacket() = default;
    NetOutSequencePacket(uint8_t* buffer, uint32_t bytes, NetSequencePacket::Type type)
    {
        Init(buffer, bytes, type);
    }

    // Takes the type's next number; the content starts after it.
    void Init(uint8_t* buffer, uint32_t bytes, NetSequencePacket::Type type);
    void Reset();
    // Rewinds to the content, remembering it to compare the new one with.
    void Start();
    void Write(uint32_t value, uint32_t bits) override;
    using NetOutPacket::Write;
    // A new number when the content differs from what Start found.
    void End();

    bool HasSequenceNumber() const { return m_bSequenceNumber; }
    uint32_t GetSequenceNumber() const;

private:
    void TakeNextNumber();

    bool m_bDataDifferent = false;
    bool m_bSequenceNumber = false;
    NetSequencePacket::Type m_eType = NetSequencePacket::MATCH_STATE_PEER_LIST;
    uint32_t m_uLastBitSize = 0;
};

// The inline buffer of a sized sequence packet, a base of its own so that
// it is ready (zeroed) before the packet writes its first number into it.
template <uint32_t N>
struct NetSequencePacketBuffer {
    uint8_t m_Data[N] = {};
};

template <uint32_t N>
class NetSizedOutSequencePacket : private NetSequencePacketBuffer<N>, public NetOutSequencePacket {
public:
    explicit NetSizedOutSequencePacket(NetSequencePacket::Type type)
        : NetOutSequencePacket(NetSequencePacketBuffer<N>::m_Data, N, type)
    {
    }
    NetSizedOutSequencePacket(const NetSizedOutSequencePacket&) = delete;
    NetSizedOutSequencePacket& operator=(const NetSizedOutSequencePacket&) = delete;
};

// The reading side: takes a copy only when its number is newer than the
// last one taken (or, under REJECT_OLD_ONLY, the same).
class NetInSequencePacket : public NetInPacket {
public:
    enum RejectionType : uint8_t { REJECT_SAME_AND_OLD = 0, REJECT_OLD_ONLY = 1 };

    explicit NetInSequencePacket(RejectionType rejection = REJECT_SAME_AND_OLD) { Reset(rejection); }
    void Reset(RejectionType rejection);

    // Becomes a window onto what is left of `source` and reads its number;
    // true when the copy is taken, its content then at the cursor. A
    // refused or cut copy leaves the cursor at the window's end.
    bool Start(const NetInPacket& source);
    void End() {}

    bool HasSequenceNumber() const { return m_bSequenceNumber; }
    uint32_t GetSequenceNumber() const { return m_uSequenceNumber; }

private:
    bool m_bSequenceNumber = false;
    RejectionType m_eRejectionType = REJECT_SAME_AND_OLD;
    uint16_t m_uSequenceNumber = 0;
};
