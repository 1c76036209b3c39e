/*
 * Lays encoded channels out as one stream file. EncodeStream encodes each channel on its own and
 * hands the images to WriteStreamImage, which writes the stream header, then the sample headers,
 * then the data in alternating blocks. The layout is worked out from the first image alone, so
 * there must be at least one and the others must match its size.
 */
#include "StreamEncoder.h"

#include <algorithm>
#include <cstring>

#include "DSPEncoder.h"
#include "foundation/ByteOrder.h"
#include "platform/audio/DSPADPCM.h"

std::vector<uint8_t> EncodeStream(const std::vector<std::vector<int16_t>>& channels, uint32_t sampleRate, bool loop)
{
    std::vector<std::vector<uint8_t>> images;
    for (const std::vector<int16_t>& pcm : channels)
        images.push_back(EncodeDSPADPCM(pcm, sampleRate, loop));
    return WriteStreamImage(images);
}

std::vector<uint8_t> WriteStreamImage(const std::vector<std::vector<uint8_t>>& images)
{
    // For 40,000 data bytes there is 1 whole block but 2 blocks in the file, the second holding
    // 7,232 bytes.
    const auto dataLength = static_cast<uint32_t>(images.front().size() - kDSPHeaderSize);
    const uint32_t wholeBlocks = dataLength / kStreamBlockBytes;
    const uint32_t blocks = (dataLength + kStreamBlockBytes - 1) / kStreamBlockBytes;
    const auto count = static_cast<uint32_t>(images.size());

    // The zero fill is the padding of the header and of the last blocks, which the copies below
    // leave untouched.
    std::vector<uint8_t> file(kStreamHeaderBytes + kDSPHeaderSize * count + size_t{blocks} * count * kStreamBlockBytes, 0);
    std::memcpy(file.data(), "XoWS", 4);
    const uint32_t fields[] = {24, count, wholeBlocks, kStreamBlockBytes, dataLength};
    for (size_t i = 0; i < std::size(fields); ++i)
        StoreBE32(file.data() + 4 + 4 * i, fields[i]);
    uint8_t* at = file.data() + kStreamHeaderBytes;
    for (const std::vector<uint8_t>& image : images) {
        std::memcpy(at, image.data(), kDSPHeaderSize);
        at += kDSPHeaderSize;
    }
    for (uint32_t b = 0; b < blocks; ++b) {
        for (const std::vector<uint8_t>& image : images) {
            const size_t from = kDSPHeaderSize + size_t{b} * kStreamBlockBytes;
            // Relies on equal sizes: in a shorter image the unsigned subtraction would wrap and
            // the copy run past its end.
            const size_t bytes = std::min<size_t>(kStreamBlockBytes, image.size() - from);
            std::memcpy(at, image.data() + from, bytes);
            at += kStreamBlockBytes;
        }
    }
    return file;
}
