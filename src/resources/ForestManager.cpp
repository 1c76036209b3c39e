/*
 * Indexes the forest headers of linked FORE chunks by name hash. Linking checks the whole table,
 * then swaps it in place and stores pointers into the chunk itself, so the chunk's memory must
 * stay put until unlinking has removed its entries. Several forests may share a hash; lookups tell
 * them apart by position or by continuing from a previous header.
 */
#include "resources/ForestManager.h"

#include "foundation/VornHash.h"
#include "resources/ChunkPayload.h"
#include "resources/DataRegistries.h"

ForestManager g_forestManager;

namespace {

constexpr uint32_t kHeaderSize = sizeof(ForestHeader);

// Dividing the space after the count word, rather than multiplying count, keeps a huge count from
// overflowing past the check.
bool ForestCount(uint32_t size, uint32_t count) { return size >= 4 && count <= (size - 4) / kHeaderSize; }

} // namespace

bool ForestManager::RegisterForestLibrary(char* data, uint32_t size, void* gpuData, uint32_t gpuSize)
{
    if (size < 4)
        return false;
    const ChunkPayload payload(data, size);
    const uint32_t count = LoadBE32(data);
    if (!ForestCount(size, count))
        return false;
    // Nothing is written until every header has passed, so a refused chunk keeps its bytes and
    // adds no entries.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = 4 + i * kHeaderSize;
        uint32_t image = 0;
        if (!payload.PointsAtText(at + 4) || !payload.PointerTarget(at + 8, 0, 0, true, &image))
            return false;
        if (gpuData != nullptr && LoadBE32(data + at + 12) > gpuSize)
            return false;
    }
    payload.SwapWord(0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = 4 + i * kHeaderSize;
        // The words at 4 and 8 are relocated pointers, already in host order; swapping them would
        // break them.
        payload.SwapWord(at);
        payload.SwapWord(at + 12);
        auto* header = payload.At<ForestHeader>(at);
        // The engine builds the forest object from its image here when it lands.
        m_forestData.emplace(header->m_iName, ForestAllocationTracker{header});
    }
    return true;
}

void ForestManager::UnregisterForestLibrary(char* data, uint32_t size)
{
    const ChunkPayload payload(data, size);
    // Registration left the count in host order, so it is not swapped again here.
    if (size < 4 || !ForestCount(size, payload.HostWord(0)))
        return;
    const uint32_t count = payload.HostWord(0);
    for (uint32_t i = 0; i < count; ++i) {
        auto* header = payload.At<ForestHeader>(4 + i * kHeaderSize);
        auto [first, last] = m_forestData.equal_range(header->m_iName);
        for (auto it = first; it != last; ++it) {
            // Matching the pointer as well as the hash leaves another chunk's forest of the same
            // name in place.
            if (it->second.m_pForestHeader == header) {
                m_forestData.erase(it);
                break;
            }
        }
    }
}

ForestHeader* ForestManager::FindForest(uint32_t nameHash, uint32_t uIndex) const
{
    auto [it, last] = m_forestData.equal_range(nameHash);
    // uIndex counts down: 2 passes two entries and returns the third; an index past the last gives
    // null.
    for (; it != last; ++it, --uIndex) {
        if (uIndex == 0)
            return it->second.m_pForestHeader;
    }
    return nullptr;
}

ForestHeader* ForestManager::FindForest(const char* szName, uint32_t uIndex) const
{
    return FindForest(Hash(szName), uIndex);
}

ForestHeader* ForestManager::FindForest(uint32_t nameHash, const ForestHeader* previous) const
{
    auto [it, last] = m_forestData.equal_range(nameHash);
    // Null starts the iteration, and passing back each result continues it; a header not found
    // under this hash ends it with null.
    if (previous == nullptr)
        return it != last ? it->second.m_pForestHeader : nullptr;
    for (; it != last; ++it) {
        if (it->second.m_pForestHeader == previous) {
            ++it;
            return it != last ? it->second.m_pForestHeader : nullptr;
        }
    }
    return nullptr;
}

void ForestLoader::Link(char* data, uint32_t dataSize, void* gpuData, uint32_t gpuSize) const
{
    if (!g_forestManager.RegisterForestLibrary(data, dataSize, gpuData, gpuSize))
        ReportRefusedChunk(ChunkId("FORE"), dataSize);
}

void ForestLoader::Unlink(char* data, uint32_t dataSize) const { g_forestManager.UnregisterForestLibrary(data, dataSize); }
