#include "app/save/SaveFileHeader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "app/save/SaveResults.h"
#include "foundation/ByteOrder.h"

namespace {

// Every other byte of a 64-bit load, each in a 16-bit lane.
constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFu;
// Loads a lane takes before it could carry into the next: 256 x 255 < 65536.
// Byte offsets below are of little-endian loads.
constexpr uint32_t kLoadsPerFlush = 256;

uint32_t Lane(uint64_t lanes, uint32_t i) { return static_cast<uint32_t>(lanes >> (16 * i)) & 0xFFFFu; }

} // namespace

// A save's checksums sum a megabyte of big-endian words. Summed by byte
// place instead, eight bytes a load, no word needs its bytes swapped: a
// word's first byte counts 2^24, its second 2^16, its third 2^8, its last 1.
uint32_t AddSaveWords(uint32_t sum, const uint8_t* p, uint32_t bytes)
{
    static_assert(std::endian::native == std::endian::little);
    const uint32_t loads = bytes / 8;
    for (uint32_t done = 0; done < loads;) {
        const uint32_t n = std::min(loads - done, kLoadsPerFlush);
        uint64_t even = 0; // the bytes at offsets 0, 2, 4, 6 of each load
        uint64_t odd = 0;  // and at 1, 3, 5, 7
        for (const uint8_t* at = p + size_t{8} * done; at != p + size_t{8} * (done + n); at += 8) {
            uint64_t x = 0;
            std::memcpy(&x, at, sizeof x);
            even += x & kEvenBytes;
            odd += x >> 8 & kEvenBytes;
        }
        done += n;
        // Offsets 0 and 4 are first bytes, 1 and 5 second, 2 and 6 third.
        sum += (Lane(even, 0) + Lane(even, 2)) << 24;
        sum += (Lane(odd, 0) + Lane(odd, 2)) << 16;
        sum += (Lane(even, 1) + Lane(even, 3)) << 8;
        sum += Lane(odd, 1) + Lane(odd, 3);
    }
    if (bytes % 8 >= 4)
        sum += LoadBE32(p + size_t{8} * loads);
    return sum;
}

bool IsNewerSaveVersion(const uint8_t* file) { return LoadBE32(file + kSaveHeaderVersion) > kSaveFileVersion; }

uint32_t VerifySaveHeader(const uint8_t* file, uint32_t size, uint32_t dataSize, uint32_t fileSize)
{
    // A newer version's save may hold other data: its version is what counts.
    if (size >= kSaveHeaderSize && IsNewerSaveVersion(file))
        return ERROR_HEADER_VERSION;
    if (size != fileSize || fileSize < kSaveHeaderSize || dataSize > fileSize - kSaveHeaderSize ||
        LoadBE32(file + kSaveHeaderDataSize) != dataSize)
        return ERROR_HEADER_SIZE;
    if (LoadBE32(file + kSaveHeaderVersion) != kSaveFileVersion)
        return ERROR_HEADER_VERSION;
    const uint32_t summed = dataSize / 4 * 4 + kSaveHeaderSize - kSaveHeaderVersion;
    if (AddSaveWords(0, file + kSaveHeaderVersion, summed) != LoadBE32(file + kSaveHeaderChecksum))
        return ERROR_HEADER_CHECKSUM;
    return ERROR_OK;
}
