/*
 * Indexes the forest records of loaded chunks by name hash, pointing straight into each payload,
 * so a payload must stay in memory while it is registered. Registration checks every record while
 * the fields are still big-endian, has the build hook, when set, turn the images into forests in
 * place, and swaps and enters the records only once that has succeeded. The lookups and the
 * removal therefore work on host-order names. ForestLoader ties this to the chunk linker, whose
 * relocation must already have turned the pointer fields into addresses.
 */
#include "resources/formats/ForestManager.h"

#include <vector>

#include "foundation/VornHash.h"
#include "resources/formats/ChunkPayload.h"
#include "resources/formats/DataRegistries.h"

ForestManager g_forestManager;

namespace {

constinit ForestHooks s_forestHooks{};

constexpr uint32_t kForestHeaderSize = sizeof(ForestHeader);
constexpr const char* kForestsDoNotFit = "its forests do not fit the chunk";

// Dividing the space keeps a huge count from wrapping a product: 36 bytes hold (36 - 4) / 16 = 2
// records, so a count of 3 fails.
bool ForestCount(uint32_t size, uint32_t count) { return size >= 4 && count <= (size - 4) / kForestHeaderSize; }

} // namespace

void SetForestHooks(const ForestHooks& hooks) { s_forestHooks = hooks; }

const char* ForestManager::RegisterForestLibrary(char* data, uint32_t size, void* gpuData, uint32_t gpuSize)
{
    if (size < 4)
        return kForestsDoNotFit;
    const ChunkPayload payload(data, size);
    const uint32_t count = LoadBE32(data);
    if (!ForestCount(size, count))
        return kForestsDoNotFit;
    std::vector<ForestImage> images;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = 4 + i * kForestHeaderSize;
        uint32_t image = 0;
        if (!payload.PointsAtText(at + 4) || !payload.PointerTarget(at + 8, 0, 0, true, &image))
            return kForestsDoNotFit;
        const uint32_t gpuOffset = LoadBE32(data + at + 12);
        // An offset equal to gpuSize passes and leaves the forest zero graphics bytes.
        if (gpuData != nullptr && gpuOffset > gpuSize)
            return kForestsDoNotFit;
        auto* graphics = gpuData != nullptr ? static_cast<uint8_t*>(gpuData) + gpuOffset : nullptr;
        images.push_back({reinterpret_cast<uint8_t*>(data) + image, size - image, graphics,
                          gpuData != nullptr ? gpuSize - gpuOffset : 0});
    }
    // The forests are built in place, all of them or none.
    if (s_forestHooks.build != nullptr)
        if (const char* why = s_forestHooks.build(images.data(), count))
            return why;
    // Swapped only now, so that a refusal above leaves the count and the records as stored.
    payload.SwapWord(0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = 4 + i * kForestHeaderSize;
        // The pointer words at +4 and +8 are left out: relocation has already stored them in host
        // order.
        payload.SwapWord(at);
        payload.SwapWord(at + 12);
        auto* header = payload.At<ForestHeader>(at);
        // A multimap puts an equal key after those it holds, which gives the lookups their link
        // order.
        m_forestData.emplace(header->m_iName, ForestAllocationTracker{header});
    }
    return nullptr;
}

void ForestManager::UnregisterForestLibrary(char* data, uint32_t size)
{
    const ChunkPayload payload(data, size);
    // Unlinking a file also brings its refused chunks here, their count still big-endian; if such
    // a count passes, the address comparison below finds nothing to remove.
    if (size < 4 || !ForestCount(size, payload.HostWord(0)))
        return;
    const uint32_t count = payload.HostWord(0);
    for (uint32_t i = 0; i < count; ++i) {
        auto* header = payload.At<ForestHeader>(4 + i * kForestHeaderSize);
        auto [first, last] = m_forestData.equal_range(header->m_iName);
        for (auto it = first; it != last; ++it) {
            // Matched by address, since another payload may have entered a forest of the same
            // name.
            if (it->second.m_pForestHeader == header) {
                if (s_forestHooks.release != nullptr)
                    s_forestHooks.release(header->m_pForest);
                m_forestData.erase(it);
                break;
            }
        }
    }
}

ForestHeader* ForestManager::FindForest(uint32_t nameHash, uint32_t uIndex) const
{
    auto [it, last] = m_forestData.equal_range(nameHash);
    // The index counts down along the equal names: with two forests, 1 gives the second and 2 runs
    // out, giving null.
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

bool ForestManager::BuildsForests() { return s_forestHooks.build != nullptr; }

KoRenderForest* ForestManager::FindForestAndTree(uint32_t forestNameHash, uint32_t treeNameHash,
                                                KoRenderTree** tree) const
{
    if (s_forestHooks.findTree == nullptr)
        return nullptr;
    auto [it, last] = m_forestData.equal_range(forestNameHash);
    for (; it != last; ++it) {
        KoRenderForest* forest = it->second.m_pForestHeader->m_pForest;
        // A forest without the tree does not end the search; the next one of the same name is
        // tried.
        if (KoRenderTree* found = s_forestHooks.findTree(forest, treeNameHash); found != nullptr) {
            if (tree != nullptr)
                *tree = found;
            return forest;
        }
    }
    return nullptr;
}

const char* ForestLoader::Link(char* data, uint32_t dataSize, void* gpuData, uint32_t gpuSize) const
{
    const char* why = g_forestManager.RegisterForestLibrary(data, dataSize, gpuData, gpuSize);
    if (why != nullptr)
        ReportRefusedChunk(ChunkId("FORE"), dataSize, why);
    return why;
}

void ForestLoader::Unlink(char* data, uint32_t dataSize) const { g_forestManager.UnregisterForestLibrary(data, dataSize); }
