#pragma once

#include <cstdint>

// The 16-byte header of every chunk of the game's and the UI's chunked
// files. Stored big-endian; the game linker swaps each header it walks to
// host order once, when it links the file.
//
//   0  id                four characters, the first in the top byte (FORE = 0x464F5245)
//   4  chunk_size        bytes of the whole block, this header included
//   8  data_size         bytes of payload handed to the chunk's handler
//  12  endian_indicator  0x44332211
struct ChunkHeader {
    uint32_t id;
    uint32_t chunk_size;
    uint32_t data_size;
    uint32_t endian_indicator;
};
static_assert(sizeof(ChunkHeader) == 16);

inline constexpr uint32_t kChunkEndianIndicator = 0x44332211u;

// The id of a four-character name: ChunkId("FORE") == 0x464F5245.
constexpr uint32_t ChunkId(const char (&name)[5])
{
    return uint32_t{static_cast<uint8_t>(name[0])} << 24 | uint32_t{static_cast<uint8_t>(name[1])} << 16 |
           uint32_t{static_cast<uint8_t>(name[2])} << 8 | uint32_t{static_cast<uint8_t>(name[3])};
}
static_assert(ChunkId("FORE") == 0x464F5245u);
