#pragma once

#include <cstdint>
#include <vector>

// The match fuzzer's input: a first byte choosing the match (bit 0: this
// console joins rather than hosts; bits 2-1: the joining console's own
// status: unknown, joining, lobby, in a round), then datagrams, each as
// the sender's node, a 16-bit length and that many bytes (cut at the end).
namespace net_match_fuzz {

inline constexpr uint8_t kJoins = 0x01;
inline constexpr uint32_t kStatusShift = 1;
// Nodes: the host at 0 (this console, when it hosts), two other consoles at
// 1 and 2; node 3 belongs to nobody.
inline constexpr uint8_t kNodes = 4;

inline void AppendDatagram(std::vector<uint8_t>& input, uint8_t node, const uint8_t* bytes, uint32_t length)
{
    input.push_back(node);
    input.push_back(static_cast<uint8_t>(length >> 8));
    input.push_back(static_cast<uint8_t>(length));
    input.insert(input.end(), bytes, bytes + length);
}

} // namespace net_match_fuzz
