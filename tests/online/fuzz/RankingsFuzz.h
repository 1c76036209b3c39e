#pragma once

#include <cstdint>
#include <string>

#include "online/wfc/Com.h"
#include "online/wfc/Rnk.h"

// The rankings fuzzer's input. Byte 0 picks the reader: even, a download's
// rows into a table (byte 1 the order, then per row its position (2 bytes)
// and user-data length (1 byte) and the user data); odd, a peer's ranking
// stream (byte 1 the sender's player count, then the stream's bits).
namespace rankings_fuzz {

inline constexpr size_t kHeaderBytes = 2;
inline constexpr uint8_t kRows = 0;
inline constexpr uint8_t kStream = 1;

// A row's bytes: position, length and the record with its checksum.
inline std::string Row(uint16_t position, const rnkEnt& entry)
{
    uint8_t record[kRnkConBytes];
    rnkEncodeEnt(entry, record + 4);
    const uint32_t sum = comCrc32(0, record + 4, kRnkEntBytes);
    for (int i = 0; i < 4; ++i)
        record[i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
    std::string row;
    row += static_cast<char>(position >> 8);
    row += static_cast<char>(position);
    row += static_cast<char>(kRnkConBytes);
    row.append(reinterpret_cast<const char*>(record), sizeof record);
    return row;
}

} // namespace rankings_fuzz
