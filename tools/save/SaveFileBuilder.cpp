/*
 * Lays a save file out in a zeroed buffer of the full size: the image goes behind the header, the
 * version and size words are stored, and the checksums are made last. The version faults go in
 * before the sums and the other faults after them, so each bad file is wrong in just the chosen
 * way.
 */
#include "SaveFileBuilder.h"

#include <algorithm>

namespace {

void PutU32(std::vector<uint8_t>& file, uint32_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

constexpr uint32_t kDataEnd = SaveFileBuilder::kHeaderSize + SaveFileBuilder::kDataSize;

} // namespace

uint32_t SaveFileBuilder::Sum(const std::vector<uint8_t>& file, uint32_t from, uint32_t to)
{
    uint32_t sum = 0;
    for (uint32_t at = from; at + 4 <= to; at += 4)
        sum += ReadU32(file, at);
    return sum;
}

// The data sum is stored first because its word at 8 lies inside the range the header sum covers;
// in the other order the header sum would be out of date.
void SaveFileBuilder::FixSums(std::vector<uint8_t>& file)
{
    PutU32(file, 8, Sum(file, kHeaderSize, kDataEnd));
    PutU32(file, 0, Sum(file, 4, kDataEnd));
}

uint32_t SaveFileBuilder::ReadU32(const std::vector<uint8_t>& file, uint32_t at)
{
    return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
}

std::vector<uint8_t> SaveFileBuilder::Build(const std::vector<uint8_t>& image, Fault fault)
{
    std::vector<uint8_t> file(kFileSize, 0);
    std::copy_n(image.begin(), std::min<size_t>(image.size(), kDataSize), file.begin() + kHeaderSize);
    PutU32(file, 4, fault == Fault::Version18 ? 18 : fault == Fault::Version20 ? 20 : kVersion);
    PutU32(file, 12, kDataSize);
    FixSums(file);
    if (fault == Fault::ChangedWord) {
        // The data checksum stays as it was; the header checksum agrees again.
        PutU32(file, kHeaderSize + 4000, ReadU32(file, kHeaderSize + 4000) ^ 0x00010000u);
        PutU32(file, 0, Sum(file, 4, kDataEnd));
    }
    if (fault == Fault::ShortByOne)
        file.pop_back();
    if (fault == Fault::LongByOne)
        file.push_back(0);
    return file;
}
