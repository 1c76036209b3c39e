/*
 * Reads and writes whole files for the tools and walks the blocks of a chunked file. Zipping
 * depends on the file name when writing, but on the content when walking: ForEachChunk looks for
 * the endian word and otherwise tries to unzip. ReadToolFile returns the bytes as stored, ready to
 * be passed to it.
 */
#include "ToolFiles.h"

#include <fstream>
#include <iterator>

#include "CompressedWriters.h"
#include "foundation/ByteOrder.h"
#include "resources/formats/ChunkHeader.h"

bool ReadToolFile(const std::string& path, std::vector<uint8_t>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end is not an error, so an empty file gives true and an empty vector.
    return !in.bad();
}

bool WriteDataFile(const std::string& path, const std::vector<uint8_t>& data)
{
    const auto endsIn = [&path](const std::string& end) {
        // The length test keeps the subtraction from wrapping on a path shorter than the ending.
        // The comparison is case-sensitive.
        return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
    };
    const bool zip = endsIn(".zif") || endsIn(".zig");
    const std::vector<uint8_t> bytes = zip ? WriteZippedFile(data) : data;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also false when the file could not be opened, as the stream is then already in a failed
    // state.
    return static_cast<bool>(out);
}

// Blocks are checked as the walk reaches them, so `visit` may have seen earlier chunks before a
// bad block makes this return false. The payload pointer of a zipped file is valid only during the
// walk.
bool ForEachChunk(const std::vector<uint8_t>& stored,
                  const std::function<bool(uint32_t id, const uint8_t* payload, uint32_t size, std::string* error)>& visit,
                  std::string* error)
{
    std::vector<uint8_t> unzipped;
    // A chunk header's endian word is fixed.
    const bool chunked = stored.size() >= sizeof(ChunkHeader) && LoadBE32(stored.data() + 12) == kChunkEndianIndicator;
    if (!chunked && !ReadZippedFile(stored, &unzipped)) {
        *error = "neither a chunked file nor a zipped one";
        return false;
    }
    const std::vector<uint8_t>& file = chunked ? stored : unzipped;
    bool chunk = true; // blocks alternate: a chunk, then its relocation block
    for (size_t at = 0; at < file.size(); chunk = !chunk) {
        const uint8_t* block = file.data() + at;
        // The order matters: the header must fit before its fields are read, and the block must
        // cover its header before that size is subtracted. A block size of 0 would also keep the
        // walk in place forever.
        if (file.size() - at < sizeof(ChunkHeader) || LoadBE32(block + 4) < sizeof(ChunkHeader) ||
            LoadBE32(block + 4) > file.size() - at || LoadBE32(block + 8) > LoadBE32(block + 4) - sizeof(ChunkHeader)) {
            *error = "a block at " + std::to_string(at) + " does not fit the file";
            return false;
        }
        if (chunk && !visit(LoadBE32(block), block + sizeof(ChunkHeader), LoadBE32(block + 8), error))
            return false;
        // Steps by the block size, which includes padding: a 5-byte payload in a 24-byte block
        // still leads to offset 24.
        at += LoadBE32(block + 4);
    }
    return true;
}
