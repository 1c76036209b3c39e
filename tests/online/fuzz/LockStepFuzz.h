#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bits/NetOutPacket.h"

// The lock-step fuzzer's input: records, each a kind byte, a length byte and
// that many bytes (cut at the end). Kinds by the byte's value modulo 4: a
// channel-0 play message from the host, a channel-1 events message from the
// host, a turn packet (type 27) from the host, and a gameplay event for its
// class's Read (the first byte its type). After each record the play and
// the event manager take a step.
namespace lock_step_fuzz {

enum Kind : uint8_t { kPlayMessage = 0, kEventsMessage = 1, kTurnPacket = 2, kEvent = 3 };
inline constexpr uint32_t kKinds = 4;
// The joining console's host and own peer ids.
inline constexpr uint16_t kHostId = 4;
inline constexpr uint16_t kMyId = 8;

inline void AppendRecord(std::vector<uint8_t>& input, Kind kind, const NetOutPacket& packet)
{
    input.push_back(kind);
    input.push_back(static_cast<uint8_t>(packet.GetByteSize()));
    input.insert(input.end(), packet.GetData(), packet.GetData() + packet.GetByteSize());
}

} // namespace lock_step_fuzz
