/*
 * Links a data image with its relocation image in two passes. CheckPair walks both in step without
 * writing and lists the chunks that have a handler. Only if the whole pair passes does LinkFile
 * relocate each listed payload, let its handler register it and record it in `m_linked`.
 * UnlinkFile uses that record to call the same handlers with the same payloads. A load set must be
 * current during linking, and the data image must stay where it is until unlinked, because the
 * payloads are used in place.
 */
#include "ui/viff/ViffLoader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "platform/os/HostArena.h"
#include "resources/formats/ChunkHeader.h"
#include "ui/viff/ViffLoadSet.h"

namespace {

// Four big-endian words: id, chunk size including this header, payload size and the endian marker.
constexpr uint32_t kHeader = 16;
constexpr uint32_t kRelocHeader = 20; // header + the id of its chunk
// A 16-bit kind at 0 and the 32-bit payload offset at 4; kind 0 ends a list.
constexpr uint32_t kRelocEntry = 8;

// Points into both images. `entries` is needed only until Relocate has run, so the record kept for
// a linked chunk leaves it out.
struct PendingChunk {
    const ViffChunkHandler* handler;
    char* payload;
    uint32_t size;
    const Viff::Relocation::Entry* entries;
};

// Walks the pair without writing: every chunk that carries the marker must
// lie in its image with its payload inside it and have a relocation block in
// the .rel image; a handled chunk's entries must end inside their block, name
// distinct aligned payload words whose stored offsets stay in the payload, and
// satisfy the handler's own check.
bool CheckPair(const ViffLoader& loader, ViffFileHandle data, ViffFileHandle rel, std::vector<PendingChunk>* chunks,
               std::string* error)
{
    auto* d = reinterpret_cast<uint8_t*>(data.m_p_first_chunk);
    const auto* r = reinterpret_cast<const uint8_t*>(rel.m_p_first_chunk);
    // LinkFile has already refused negative sizes, so these casts keep the value.
    const auto dataSize = static_cast<uint32_t>(data.m_file_size);
    const auto relSize = static_cast<uint32_t>(rel.m_file_size);
    uint32_t pos = 0;
    uint32_t relPos = 0;
    auto fail = [error](const char* what, uint32_t offset) {
        *error = std::string(what) + " (offset " + std::to_string(offset) + ")";
        return false;
    };
    // Data chunks and relocation blocks are paired by position. Each step is at least a header
    // long and never longer than what remains, so the walk moves forward and the subtractions
    // cannot wrap.
    while (pos != dataSize) {
        if (dataSize - pos < kHeader || LoadBE32(d + pos + 12) != kChunkEndianIndicator)
            break; // padding or foreign data ends the walk
        const uint32_t chunkSize = LoadBE32(d + pos + 4);
        const uint32_t payloadSize = LoadBE32(d + pos + 8);
        if (chunkSize < kHeader || chunkSize > dataSize - pos)
            return fail("chunk outside the data file", pos);
        if (payloadSize > chunkSize - kHeader)
            return fail("payload larger than its chunk", pos);
        if (relSize - relPos < kRelocHeader)
            return fail("no relocation block for the chunk", pos);
        const uint32_t relChunkSize = LoadBE32(r + relPos + 4);
        if (relChunkSize < kRelocHeader || relChunkSize > relSize - relPos)
            return fail("relocation block outside the .rel file", relPos);
        const uint32_t id = LoadBE32(d + pos);
        // A chunk without a handler still uses up its relocation block, which keeps the later
        // pairs in step.
        if (const ViffChunkHandler* handler = loader.FindHandler(id); handler != nullptr) {
            char* payload = reinterpret_cast<char*>(d + pos + kHeader);
            std::vector<uint32_t> offsets;
            uint32_t e = relPos + kRelocHeader;
            for (;; e += kRelocEntry) {
                // The closing entry needs its full 8 bytes too, so a block with one relocation is
                // at least 20 + 8 + 8 = 36 bytes. Relocate has no length and relies on finding
                // that end.
                if (relChunkSize - (e - relPos) < kRelocEntry)
                    return fail("relocation list runs past its block", relPos);
                if (LoadBE16(r + e) == 0)
                    break;
                const uint32_t offset = LoadBE32(r + e + 4);
                // The size test comes first because `payloadSize - 4` would wrap for a smaller
                // payload.
                if (payloadSize < 4 || offset > payloadSize - 4 || offset % 4 != 0)
                    return fail("relocated word outside the payload", e);
                // An offset equal to the payload size is accepted, as an empty array may point
                // just past the end.
                if (LoadBE32(payload + offset) > payloadSize)
                    return fail("relocated offset points outside the payload", e);
                offsets.push_back(offset);
            }
            // Sorting brings duplicates together and is also what the binary searches in
            // ViffRelocations depend on.
            std::sort(offsets.begin(), offsets.end());
            // Relocate would add the base twice to a word listed twice.
            if (std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end())
                return fail("word relocated twice", relPos);
            const char* reason = nullptr;
            if (!handler->Check(payload, payloadSize, ViffRelocations(std::move(offsets)), &reason)) {
                // The id's high byte is its first character: 0x4B46524D gives "KFRM".
                char id4[5] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                               static_cast<char>(id), 0};
                return fail((std::string(id4) + ": " + reason).c_str(), pos);
            }
            chunks->push_back(PendingChunk{handler, payload, payloadSize,
                                           reinterpret_cast<const Viff::Relocation::Entry*>(r + relPos + kRelocHeader)});
        }
        pos += chunkSize;
        relPos += relChunkSize;
    }
    return true;
}

} // namespace

ViffLoader g_viff_loader;

bool ViffRelocations::Contains(uint32_t offset) const
{
    return std::binary_search(m_offsets.begin(), m_offsets.end(), offset);
}

// For the range 102 to 105, the search starts at 99 and finds a word at 100, whose last two bytes
// lie in the range. A word at 96 ends before it.
bool ViffRelocations::Overlaps(uint32_t begin, uint32_t end) const
{
    // The first word starting at or after begin - 3 is the only candidate.
    const auto it = std::lower_bound(m_offsets.begin(), m_offsets.end(), begin < 3 ? 0 : begin - 3);
    return it != m_offsets.end() && *it < end;
}

// With a size of 100, a target of 60 leaves room for 40 bytes but not 41. The field itself must be
// a relocated word, or it would stay a bare offset after linking.
bool ViffRelocations::Target(const char* payload, uint32_t size, uint32_t field, uint64_t bytes) const
{
    if (field > size || size - field < 4 || !Contains(field))
        return false;
    const uint32_t target = LoadBE32(payload + field);
    return target <= size && bytes <= size - target;
}

// With a base of 0x1000, a word holding 0x40 becomes 0x1040. UnlinkFile does not take the base off
// again.
void ViffChunkHandler::Relocate(char* data, const Viff::Relocation::Entry* entries) const
{
    const uint32_t base = ToArenaAddress(data);
    for (const Viff::Relocation::Entry* e = entries; e->kind != 0; ++e) {
        char* word = data + e->offset;
        StoreBE32(word, LoadBE32(word) + base);
    }
}

ViffLoader::ViffLoader() = default;
ViffLoader::~ViffLoader() = default;

const ViffChunkHandler* ViffLoader::FindHandler(uint32_t id) const
{
    const auto it = m_handlers.find(id);
    return it != m_handlers.end() ? it->second.get() : nullptr;
}

bool ViffLoader::LinkFile(ViffFileHandle data, ViffFileHandle relocation, const char* name, std::string* refusal)
{
    std::string error;
    std::vector<PendingChunk> chunks;
    // The text in `error` decides the outcome, so CheckPair's own result is not needed. Everything
    // up to this decision only reads, which leaves a refused image unchanged.
    if (g_viff_current_loadset == nullptr)
        error = "no load set is being linked";
    else if (data.m_p_first_chunk == nullptr || relocation.m_p_first_chunk == nullptr || data.m_file_size < 0 ||
             relocation.m_file_size < 0)
        error = "file missing";
    else if (IsLinked(data.m_p_first_chunk))
        error = "linked already";
    else
        CheckPair(*this, data, relocation, &chunks, &error);
    if (!error.empty()) {
        DebugTTYPrint(tty::kVornTool | tty::kSystem, "ViffLoader: %s refused: %s\n", name, error.c_str());
        if (refusal != nullptr)
            *refusal = error;
        return false;
    }
    std::string ids;
    LinkedFile& linked = m_linked[data.m_p_first_chunk];
    linked.set = g_viff_current_loadset;
    for (const PendingChunk& chunk : chunks) {
        // Relocation must come first, since Link hands the payload to managers that expect
        // addresses in it.
        chunk.handler->Relocate(chunk.payload, chunk.entries);
        chunk.handler->Link(chunk.payload, chunk.size);
        linked.chunks.push_back(LinkedChunk{chunk.handler, chunk.payload, chunk.size});
        ids.append(" ").append(chunk.payload - kHeader, 4);
    }
    DebugTTYPrint(tty::kVornTool, "ViffLoader: linked %s:%s\n", name, ids.c_str());
    return true;
}

void ViffLoader::UnlinkFile(ViffFileHandle data)
{
    const auto it = m_linked.find(data.m_p_first_chunk);
    // A file that was refused has no record, so ViffLoadSet can unlink both its files after a
    // failure without knowing which one was linked.
    if (it == m_linked.end())
        return;
    ViffLoadSet* const current = g_viff_current_loadset;
    // Handlers unregister from the current set, so the set that was current at linking is put back
    // for the loop.
    g_viff_current_loadset = it->second.set;
    for (const LinkedChunk& chunk : it->second.chunks)
        chunk.handler->Unlink(chunk.payload, chunk.size);
    g_viff_current_loadset = current;
    m_linked.erase(it);
}

// Returns the address of the terminator, so that calls can be chained, or null when the text does
// not fit. The terminator needs a byte as well: 4 + 4 characters are refused for a size of 8,
// leaving an empty string.
char* strcpycat(char* buffer, uint32_t size, const char* a, const char* b)
{
    const size_t la = std::strlen(a);
    const size_t lb = std::strlen(b);
    if (size == 0)
        return nullptr;
    if (la + lb >= size) {
        buffer[0] = 0;
        return nullptr;
    }
    std::memcpy(buffer, a, la);
    std::memcpy(buffer + la, b, lb);
    buffer[la + lb] = 0;
    return buffer + la + lb;
}
