/*
 * Numbers repeated copies of a state so that a receiver can tell new content from old. On the
 * sending side Start rewinds, each Write compares the new bits with those already in the buffer,
 * and End takes the next number from the type's shared counter if something changed. On the
 * receiving side Start measures a copy's number against the last one taken, allowing for the
 * counter's wrap, and either leaves the content to be read or skips it.
 */
#include "online/transport/NetSequencePacket.h"

#include <cstdlib>

#include "foundation/bits/BitPacker.h"
#include "online/NetLog.h"
#include "online/transport/NetRejectCounters.h"

namespace {

constexpr uint32_t kNumberMask = (1u << NetSequencePacket::kNumberBits) - 1;

// The program's counters, one per type; the first number given is 1.
uint16_t s_uSequenceNumbers[NetSequencePacket::MAX] = {};

// 32 is handled apart because shifting a 32-bit value by 32 is undefined.
uint32_t LowBits(uint32_t value, uint32_t bits) { return bits >= 32 ? value : value & ((1u << bits) - 1); }

} // namespace

int32_t LoopingNumbersSubtract(uint32_t a, uint32_t b, uint32_t bits)
{
    const int32_t range = 1 << bits;
    const int32_t half = range / 2;
    int32_t d = static_cast<int32_t>(a) - static_cast<int32_t>(b);
    // Takes the shorter way round the circle: with 10 bits, a = 2 and b = 1022 give -1020, below
    // -512, so the result is 4.
    if (d < -half)
        d += range;
    else if (d > half)
        d -= range;
    if (std::abs(d) > range / 4)
        net_printf("LoopingNumbersSubtract: warning, result is ambigous\n");
    return d;
}

void NetOutSequencePacket::Init(uint8_t* buffer, uint32_t bytes, NetSequencePacket::Type type)
{
    NetOutPacket::Init(buffer, bytes);
    // The type is settled before Reset, which indexes the counters with it; an unknown type falls
    // back to the first one to stay inside the array.
    m_eType = type < NetSequencePacket::MAX ? type : NetSequencePacket::MATCH_STATE_PEER_LIST;
    Reset();
}

void NetOutSequencePacket::Reset()
{
    m_bSequenceNumber = false;
    TakeNextNumber();
    m_uBitPos = NetSequencePacket::kNumberBits;
}

void NetOutSequencePacket::Start()
{
    m_bSequenceNumber = true;
    m_bDataDifferent = false;
    // The old end is kept for End: content that merely got shorter shows no differing bits, only a
    // different length.
    m_uLastBitSize = m_uBitPos;
    m_uBitPos = NetSequencePacket::kNumberBits;
}

void NetOutSequencePacket::Write(uint32_t value, uint32_t bits)
{
    if (bits >= 1 && bits <= 32 && bits <= GetBitSpace()) {
        uint32_t held = 0;
        BitPacker::UnPackBits(&held, bits, m_pData, m_uBitPos);
        // Compared before the base class overwrites the old bits, and cut to the width written,
        // since higher bits of the value are not stored.
        if (held != LowBits(value, bits))
            m_bDataDifferent = true;
    }
    NetOutPacket::Write(value, bits);
}

void NetOutSequencePacket::End()
{
    if (m_bDataDifferent || m_uBitPos != m_uLastBitSize)
        TakeNextNumber();
}

uint32_t NetOutSequencePacket::GetSequenceNumber() const
{
    if (m_uMaxBitSize < NetSequencePacket::kNumberBits)
        return 0;
    uint32_t number = 0;
    BitPacker::UnPackBits(&number, NetSequencePacket::kNumberBits, m_pData, 0);
    return number;
}

void NetOutSequencePacket::TakeNextNumber()
{
    uint16_t& counter = s_uSequenceNumbers[m_eType];
    // After 1023 comes 0. Packets of one type share the counter, so the numbers of a single packet
    // may skip.
    counter = static_cast<uint16_t>((counter + 1) & kNumberMask);
    if (m_uMaxBitSize < NetSequencePacket::kNumberBits)
        return;
    const uint32_t cursor = m_uBitPos;
    m_uBitPos = 0;
    // The number goes to bit 0 through the base Write, so that it does not count as changed
    // content; the cursor is then put back.
    NetOutPacket::Write(counter, NetSequencePacket::kNumberBits);
    m_uBitPos = cursor;
}

void NetInSequencePacket::Reset(RejectionType rejection)
{
    m_eRejectionType = rejection;
    m_bSequenceNumber = false;
    m_uSequenceNumber = 0;
}

bool NetInSequencePacket::Start(const NetInPacket& source)
{
    const int32_t left = source.GetBitsLeft();
    Init(source, left > 0 ? static_cast<uint32_t>(left) : 0u);
    if (GetBitsLeft() < static_cast<int32_t>(NetSequencePacket::kNumberBits)) {
        ++g_NetRejectCounters.truncated;
        DiscardBits(static_cast<uint32_t>(GetBitsLeft() > 0 ? GetBitsLeft() : 0));
        return false;
    }
    const uint32_t number = Read(NetSequencePacket::kNumberBits);
    // The first copy after a Reset is taken whatever its number, as there is nothing to compare it
    // with.
    bool accepted = !m_bSequenceNumber;
    if (!accepted) {
        const int32_t d = LoopingNumbersSubtract(number, m_uSequenceNumber, NetSequencePacket::kNumberBits);
        // With 1022 held, 2 is taken (distance 4) and 1020 is refused (distance -2).
        accepted = d > 0 || (d == 0 && m_eRejectionType == REJECT_OLD_ONLY);
    }
    if (!accepted) {
        DiscardBits(static_cast<uint32_t>(GetBitsLeft()));
        return false;
    }
    m_bSequenceNumber = true;
    m_uSequenceNumber = static_cast<uint16_t>(number);
    return true;
}
