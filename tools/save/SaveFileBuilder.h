#pragma once

#include <cstdint>
#include <vector>

// Builds "savedata.bin" files byte by byte from the stored layout, apart
// from the game's own code: a good file around a save image, and the faulty
// ones a load must refuse. Big-endian words:
//
//   0 checksum (sum of the words from 4 to the end of the data)
//   4 version (19)   8 data checksum   12 data size (1,185,080)
//   16 the save image, then zeros up to 1,185,792 bytes
class SaveFileBuilder {
public:
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kVersion = 19;
    static constexpr uint32_t kDataSize = 1185080;
    static constexpr uint32_t kFileSize = 1185792;

    enum class Fault {
        None,
        Version18,   // version 18, the sums made over it
        Version20,   // version 20, a newer game's, the sums made over it
        ChangedWord, // a data word changed after the data checksum was made (the header checksum agrees)
        ShortByOne,  // the last byte missing
        LongByOne,   // a byte more
    };

    // The file around `image` (kDataSize bytes; a shorter one is padded
    // with zeros, a longer one cut).
    static std::vector<uint8_t> Build(const std::vector<uint8_t>& image, Fault fault = Fault::None);

    // Makes both checksums agree with the file's header and data as they are.
    static void FixSums(std::vector<uint8_t>& file);
    // The wrapping sum of the big-endian words from `from` up to `to`.
    static uint32_t Sum(const std::vector<uint8_t>& file, uint32_t from, uint32_t to);
    static uint32_t ReadU32(const std::vector<uint8_t>& file, uint32_t at);
};
