#pragma once

#include <cstdint>
#include <map>

#include "platform/ArenaPtr.h"
#include "resources/formats/KViffLoader.h"

struct KoRenderForest;
struct KoRenderTree;

// FORE: u32 count N, then N of these (host order once linked). m_pForest
// points at the forest's image in the payload, which the engine fixes up in
// place into the forest object. m_iGpuData is the byte offset of the
// forest's graphics data in the file's graphics companion.
struct ForestHeader {
    uint32_t m_iName;
    ArenaPtr<const char> m_pName;
    ArenaPtr<KoRenderForest> m_pForest;
    uint32_t m_iGpuData;
};
static_assert(sizeof(ForestHeader) == 16);

// One forest image to build: the image (its offsets count from its start) to
// the end of the payload, and its graphics data to the end of the companion.
struct ForestImage {
    uint8_t* image;
    uint32_t size;
    uint8_t* graphics;
    uint32_t graphicsSize;
};

// What the engine does for the registry: builds the forests of one chunk (all
// or none: a refusal, null when built, leaves every image untouched and says
// why), releases one, finds a tree in one. The application sets them at
// start-up; without them forests are registered as raw images and no tree
// is found.
struct ForestHooks {
    const char* (*build)(const ForestImage* images, uint32_t count) = nullptr;
    void (*release)(KoRenderForest* forest) = nullptr;
    KoRenderTree* (*findTree)(const KoRenderForest* forest, uint32_t treeNameHash) = nullptr;
};

void SetForestHooks(const ForestHooks& hooks);

struct ForestAllocationTracker {
    ForestHeader* m_pForestHeader;
};

// Model libraries by name hash. Unlike the other registries, every forest is
// kept: forests of one name are found by their position in link order.
class ForestManager {
public:
    // Null once registered; else why the payload does not hold its forests,
    // registering nothing.
    const char* RegisterForestLibrary(char* data, uint32_t size, void* gpuData, uint32_t gpuSize);
    void UnregisterForestLibrary(char* data, uint32_t size);

    // The forest at `uIndex` (0 = first linked) among those of the name.
    ForestHeader* FindForest(uint32_t nameHash, uint32_t uIndex) const;
    ForestHeader* FindForest(const char* szName, uint32_t uIndex) const;
    // With `previous` null, the first forest of the name; otherwise the one
    // linked after `previous`; null after the last or for a stranger.
    ForestHeader* FindForest(uint32_t nameHash, const ForestHeader* previous) const;
    // The first forest of the name, in link order, that holds a tree named
    // `treeNameHash`; the tree goes to `tree` (when not null). Null, leaving
    // `tree` alone, when none does.
    KoRenderForest* FindForestAndTree(uint32_t forestNameHash, uint32_t treeNameHash, KoRenderTree** tree) const;
    // Whether forests are built (the engine's hooks are set), so that their
    // trees can be looked up; without, they are raw images.
    static bool BuildsForests();
    // Each registered forest in turn, so holders of a forest or a tree can
    // tell one still loaded from one since unlinked.
    template <typename Visit>
    void ForEachForest(Visit visit) const
    {
        for (const auto& entry : m_forestData)
            visit(entry.second.m_pForestHeader->m_pForest.get());
    }

    // Each registered forest's record in turn, in name-hash order.
    template <typename Visit>
    void ForEachForestHeader(Visit visit) const
    {
        for (const auto& entry : m_forestData)
            visit(*entry.second.m_pForestHeader);
    }

private:
    std::multimap<uint32_t, ForestAllocationTracker> m_forestData; // equal keys in link order
};

extern ForestManager g_forestManager;

class ForestLoader final : public KViffChunkHandler {
public:
    const char* Link(char* data, uint32_t dataSize, void* gpuData, uint32_t gpuSize) const override;
    void Unlink(char* data, uint32_t dataSize) const override;
};
