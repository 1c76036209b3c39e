#pragma once

#include <cstdint>

// The stored save file, "savedata.bin": four big-endian words, the save data
// (D bytes) and zero padding up to the file size, D + 16 rounded up to the
// image's allocation granularity:
//
//   0   checksum              wrapping sum of every word after it up to the
//                             end of the data (header words 1-3, whole data words)
//   4   version_number        19
//   8   data_block_checksum   wrapping sum of the data's whole words
//   12  data_block_size       D
//   16  data
enum : uint32_t {
    kSaveHeaderChecksum = 0,
    kSaveHeaderVersion = 4,
    kSaveHeaderDataChecksum = 8,
    kSaveHeaderDataSize = 12,
    kSaveHeaderSize = 16,
};
inline constexpr uint32_t kSaveFileVersion = 19;
inline constexpr uint32_t kSaveFileGranularity = 2048;

// D + 16 rounded up to a multiple of `granularity` (0: not rounded).
constexpr uint32_t SaveFileSize(uint32_t dataSize, uint32_t granularity = kSaveFileGranularity)
{
    const uint32_t bytes = dataSize + kSaveHeaderSize;
    return granularity == 0 ? bytes : (bytes + granularity - 1) / granularity * granularity;
}

// Adds the big-endian words of `bytes` bytes at `p` to `sum`; a tail of
// fewer than four bytes is not added.
uint32_t AddSaveWords(uint32_t sum, const uint8_t* p, uint32_t bytes);

// Checks the header of a save file of `size` bytes that must be `fileSize`
// bytes holding `dataSize` bytes of data: ERROR_OK, or the size, version or
// checksum code; a newer version than the game's is the version code
// whatever else is wrong. The data checksum is left to the caller (a load
// sums it over several frames).
uint32_t VerifySaveHeader(const uint8_t* file, uint32_t size, uint32_t dataSize, uint32_t fileSize);
// Whether the header of `file` (16 bytes at least) names a version newer
// than the game's.
bool IsNewerSaveVersion(const uint8_t* file);
