/*
 * Checks, relocates and links chunked files in place, and unlinks them again. LinkFile has
 * CheckFile walk the whole big-endian file without writing, then walks it a second time, swapping
 * headers and passing each handled payload through Relocate and then Link. The second walk tests
 * no bounds and rests entirely on the first. The set of linked files, keyed by buffer address,
 * keeps a file from being swapped twice and tells UnlinkFile that the headers are in host order.
 */
#include "resources/formats/KViffLoader.h"
#include "resources/formats/LoadRefusal.h"

#include <cstdio>
#include <cstring>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "platform/os/HostArena.h"
#include "resources/formats/WordMarks.h"

namespace {

constexpr uint32_t kRelocHeader = 20; // ChunkHeader + the chunk's id
constexpr uint32_t kRelocEntry = 8;

uint32_t ChunkSize(const uint8_t* block) { return LoadBE32(block + 4); }
uint32_t DataSize(const uint8_t* block) { return LoadBE32(block + 8); }

void SwapHeaderToHost(uint8_t* block)
{
    ChunkHeader header;
    header.id = LoadBE32(block);
    header.chunk_size = LoadBE32(block + 4);
    header.data_size = LoadBE32(block + 8);
    header.endian_indicator = LoadBE32(block + 12);
    std::memcpy(block, &header, sizeof(header));
}

} // namespace

KViffLoader g_kviff_loader;

void KViffChunkHandler::Relocate(char* data, const uint8_t* entries) const
{
    const uint32_t base = ToArenaAddress(data);
    // The list has no length here; the kind 0 entry that CheckFile insisted on ends it. With the
    // payload at arena address 0x1000, a stored offset of 0x40 becomes 0x1040.
    for (const uint8_t* e = entries; LoadBE32(e) != 0; e += kRelocEntry) {
        char* field = data + LoadBE32(e + 4);
        const uint32_t address = base + LoadBE32(field);
        std::memcpy(field, &address, sizeof(address));
    }
}

const KViffChunkHandler* KViffLoader::FindHandler(uint32_t id) const
{
    const auto it = m_handlers.find(id);
    return it != m_handlers.end() ? it->second.get() : nullptr;
}

// Walks the stored (big-endian) file without writing: every block must fit,
// and every relocation list of a handled chunk must end inside its block
// with each offset naming a payload word whose stored target lies in the
// payload, no word twice.
bool KViffLoader::CheckFile(const uint8_t* file, uint32_t size, const char** error, uint32_t* errorOffset)
{
    WordMarks marks;
    uint32_t pos = 0;
    while (pos < size) {
        *errorOffset = pos;
        // Compared by subtraction, because pos is below size and cannot wrap it, while pos plus a
        // length could overflow.
        if (size - pos < sizeof(ChunkHeader)) {
            *error = "truncated chunk header";
            return false;
        }
        const uint32_t chunkSize = ChunkSize(file + pos);
        const uint32_t dataSize = DataSize(file + pos);
        // The minimum keeps the subtraction below from wrapping and the walk moving forward; the
        // multiple of 4 keeps the next block aligned.
        if (chunkSize < sizeof(ChunkHeader) || chunkSize % 4 != 0 || chunkSize > size - pos) {
            *error = "chunk size outside the file";
            return false;
        }
        if (dataSize > chunkSize - sizeof(ChunkHeader)) {
            *error = "payload larger than its chunk";
            return false;
        }
        // At most size, so the next subtraction cannot wrap. A chunk that ends the file leaves 0
        // bytes and is refused: even a chunk without pointers needs its relocation block.
        const uint32_t rel = pos + chunkSize;
        *errorOffset = rel;
        if (size - rel < kRelocHeader) {
            *error = "missing or truncated relocation block";
            return false;
        }
        const uint32_t relSize = ChunkSize(file + rel);
        if (relSize < kRelocHeader || relSize % 4 != 0 || relSize > size - rel) {
            *error = "relocation block size outside the file";
            return false;
        }
        // The list of an unhandled chunk is not examined, since LinkFile will not apply it.
        if (FindHandler(LoadBE32(file + pos)) != nullptr) {
            const uint8_t* payload = file + pos + sizeof(ChunkHeader);
            marks.Reset(dataSize);
            bool ended = false;
            // Runs while a whole entry is left. A block of 28 bytes has room for 28 - 20 = 8, one
            // entry, which must then be the terminator; a block of 20 has none and is refused.
            for (uint32_t e = rel + kRelocHeader; !ended && relSize - (e - rel) >= kRelocEntry; e += kRelocEntry) {
                *errorOffset = e;
                if (LoadBE32(file + e) == 0) {
                    ended = true;
                    continue;
                }
                const uint32_t offset = LoadBE32(file + e + 4);
                // Testing for fewer than 4 bytes first keeps dataSize - 4 from wrapping. A payload
                // of 16 bytes allows offsets 0, 4, 8 and 12.
                if (dataSize < 4 || offset > dataSize - 4 || offset % 4 != 0) {
                    *error = "relocation offset outside the payload";
                    return false;
                }
                // A target equal to dataSize passes and becomes the address just past the payload,
                // so handlers must still check that what they read there fits.
                if (LoadBE32(payload + offset) > dataSize) {
                    *error = "relocated offset points outside the payload";
                    return false;
                }
                // Relocating a word again would take its finished address for a stored offset and
                // add the base once more.
                if (!marks.Claim(offset, 4)) {
                    *error = "field relocated twice";
                    return false;
                }
            }
            if (!ended) {
                *errorOffset = rel;
                *error = "relocation list runs past its block";
                return false;
            }
        }
        pos = rel + relSize;
    }
    return true;
}

bool KViffLoader::LinkFile(const KViffFileHandle& file, const char* fileName)
{
    // An empty file needs no buffer and is not entered in m_linked; UnlinkFile returns early for
    // it in the same way.
    if (file.m_file_size == 0)
        return true;
    auto* bytes = reinterpret_cast<uint8_t*>(file.m_p_first_chunk);
    const char* error = nullptr;
    uint32_t errorOffset = 0;
    // A negative size has to be caught here, before the cast for CheckFile would turn it into a
    // huge unsigned one.
    if (bytes == nullptr || file.m_file_size < 0 || reinterpret_cast<uintptr_t>(bytes) % 4 != 0) {
        error = "no file in memory";
    } else if (m_linked.count(file.m_p_first_chunk) != 0) {
        error = "file linked already";
    } else if (!CheckFile(bytes, static_cast<uint32_t>(file.m_file_size), &error, &errorOffset)) {
        // error set
    }
    if (error != nullptr) {
        DebugTTYPrint(tty::kSystem, "KViffLoader: %s refused: %s (offset %u)\n", fileName != nullptr ? fileName : "?",
                      error, errorOffset);
        NoteLoadRefusal(nullptr, "%s (offset %u)", error, errorOffset);
        return false;
    }

    const auto size = static_cast<uint32_t>(file.m_file_size);
    for (uint32_t pos = 0; pos < size;) {
        uint8_t* chunk = bytes + pos;
        // The sizes and the id are read big-endian, so they must be taken before the two headers
        // are swapped below.
        uint8_t* rel = chunk + ChunkSize(chunk);
        const uint32_t next = pos + ChunkSize(chunk) + ChunkSize(rel);
        const KViffChunkHandler* handler = FindHandler(LoadBE32(chunk));
        SwapHeaderToHost(chunk);
        SwapHeaderToHost(rel);
        if (handler != nullptr) {
            const auto* header = reinterpret_cast<const ChunkHeader*>(chunk);
            char* payload = reinterpret_cast<char*>(chunk + sizeof(ChunkHeader));
            // Relocation comes first because Link expects addresses in the pointer fields.
            handler->Relocate(payload, rel + kRelocHeader);
            const char* refused = handler->Link(payload, header->data_size, file.m_p_gpu_data,
                                                file.m_p_gpu_data != nullptr ? file.m_gpu_size : 0);
            if (refused != nullptr && m_refusals.count(file.m_p_first_chunk) == 0) {
                Refusal& first = m_refusals[file.m_p_first_chunk];
                first.chunkId = header->id;
                // Copied, because the handler's text may change when it links another chunk; a
                // reason over 159 characters is cut.
                std::snprintf(first.reason, sizeof first.reason, "%s", refused);
            }
        }
        pos = next;
    }
    // Entered even when a handler refused a chunk, so UnlinkFile will call Unlink for that chunk
    // too, and handlers must cope with a payload they never took.
    m_linked.insert(file.m_p_first_chunk);
    return true;
}

const KViffLoader::Refusal* KViffLoader::FindRefusal(const KViffFileHandle& file) const
{
    const auto it = m_refusals.find(file.m_p_first_chunk);
    return it != m_refusals.end() ? &it->second : nullptr;
}

void KViffLoader::UnlinkFile(const KViffFileHandle& file)
{
    if (file.m_file_size == 0)
        return;
    m_refusals.erase(file.m_p_first_chunk);
    if (m_linked.erase(file.m_p_first_chunk) == 0) {
        DebugTTYPrint(tty::kSystem, "KViffLoader: unlinking a file that is not linked\n");
        return;
    }
    // Linked, so checked: the headers are host order and the blocks fit.
    auto* bytes = reinterpret_cast<uint8_t*>(file.m_p_first_chunk);
    const auto size = static_cast<uint32_t>(file.m_file_size);
    // Neither the headers nor the relocated fields are turned back, so the buffer must be filled
    // from the file again before it can be linked anew.
    for (uint32_t pos = 0; pos < size;) {
        const auto* chunk = reinterpret_cast<const ChunkHeader*>(bytes + pos);
        const auto* rel = reinterpret_cast<const ChunkHeader*>(bytes + pos + chunk->chunk_size);
        if (const KViffChunkHandler* handler = FindHandler(chunk->id); handler != nullptr)
            handler->Unlink(reinterpret_cast<char*>(bytes + pos + sizeof(ChunkHeader)), chunk->data_size);
        pos += chunk->chunk_size + rel->chunk_size;
    }
}
