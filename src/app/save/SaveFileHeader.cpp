#include "app/save/SaveFileHeader.h"

#include "app/save/SaveResults.h"
#include "foundation/ByteOrder.h"

uint32_t AddSaveWords(uint32_t sum, const uint8_t* p, uint32_t bytes)
{
    for (uint32_t i = 0; i + 4 <= bytes; i += 4)
        sum += LoadBE32(p + i);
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
