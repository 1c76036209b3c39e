#pragma once

#include <cstdint>

// The host-link screenshot protocol, shared by the console's service and the
// host's program. The host mails a word (bits 16-23 the command, bits 0-15
// the option: a chunk number for chunk commands); the console writes the
// command's data into the link's window, then mails the word back.
namespace screenshot_protocol {

inline constexpr uint32_t SCRNSHOT_SHARE_MEMORY_SIZE = 8192; // one chunk

enum Command : uint32_t {
    kPing = 1,
    kDisplayChunk = 2, // the display buffer, byte for byte
    kColourChunk = 3,  // the embedded frame buffer's colour, R G B per pixel
    kDescription = 4,  // the four sizes
    kDepthChunk = 5,   // its 24-bit depth, high byte first
};

// The description: EFB width and height, display-buffer width and height,
// each 16-bit big-endian, then bytes that carry nothing.
inline constexpr uint32_t kDescriptionSize = 32;

inline constexpr uint32_t Mail(uint32_t command, uint32_t option) { return (command & 0xFF) << 16 | (option & 0xFFFF); }
inline constexpr uint32_t CommandOf(uint32_t mail) { return mail >> 16 & 0xFF; }
inline constexpr uint32_t OptionOf(uint32_t mail) { return mail & 0xFFFF; }

// Chunks of a picture of `size` bytes, the last one possibly short.
inline constexpr uint32_t ChunkCount(uint32_t size)
{
    return size / SCRNSHOT_SHARE_MEMORY_SIZE + (size % SCRNSHOT_SHARE_MEMORY_SIZE != 0 ? 1 : 0);
}

// Bytes of chunk `chunk` of a picture of `size` bytes; 0 at or past its end.
inline constexpr uint32_t ChunkLength(uint32_t size, uint32_t chunk)
{
    if (chunk >= ChunkCount(size))
        return 0;
    const uint32_t rest = size - chunk * SCRNSHOT_SHARE_MEMORY_SIZE;
    return rest < SCRNSHOT_SHARE_MEMORY_SIZE ? rest : SCRNSHOT_SHARE_MEMORY_SIZE;
}

} // namespace screenshot_protocol
