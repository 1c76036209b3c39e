#pragma once

#include <cstdint>

#include "platform/ArenaPtr.h"

struct KoBlindData;
struct KoRenderTexture;
struct KoRenderTextureResource;
struct KoRenderTree;
class KoRenderInstance;
class IPrimitiveCallBack;
class ITextureCallBack;
class ITreeCallBack;

// A named set of trees (12 bytes).
struct KoTreeGroup {
    uint32_t m_hash;
    uint32_t m_uNumTreeHashes;
    ArenaPtr<uint32_t> m_pTreeHashes;
};
static_assert(sizeof(KoTreeGroup) == 12);

// The engine's unit of loaded scene data (36 bytes): trees, the texture
// resources and textures they use, groups and blind data, all used in place.
struct KoRenderForest {
    uint32_t m_uNumTrees;
    ArenaPtr<ArenaPtr<KoRenderTree>> m_ppTrees;
    uint32_t m_uNumTextureResources;
    ArenaPtr<ArenaPtr<KoRenderTextureResource>> m_ppTextureResources;
    uint32_t m_uNumGroups;
    ArenaPtr<KoTreeGroup> m_pGroups;
    uint32_t m_uNumTextures;
    ArenaPtr<ArenaPtr<KoRenderTexture>> m_ppTextures;
    ArenaPtr<KoBlindData> m_pBlindData;

    // Fixes the forest image at `forest` up in place and returns it. Offsets
    // count from `dataBase` (`dataSize` bytes, the forest among them) and,
    // for texels and vertex arrays, from `graphicsBase` (`graphicsSize`
    // bytes). The whole image is checked first: a malformed one, or one
    // fixed up already, is refused with a message, untouched, and gives
    // null. Null gives null.
    static KoRenderForest* CreateFromFileInMemory(uint8_t* forest, uint8_t* dataBase, uint32_t dataSize,
                                                  uint8_t* graphicsBase, uint32_t graphicsSize);

    KoRenderTree* GetTree(uint32_t nameHash) const;
    KoRenderTree* GetMutableTree(uint32_t nameHash) const { return GetTree(nameHash); }
    KoTreeGroup* GetGroup(uint32_t nameHash) const;
    KoTreeGroup* GetGroupByIndex(uint32_t index) const;
    // Whether the tree is one of the forest's own (null is not).
    bool HoldsTree(const KoRenderTree* tree) const;

    bool ForAllTrees(ITreeCallBack& callback) const;
    bool ForAllPrimitives(IPrimitiveCallBack& callback) const;
    bool ForAllTextures(ITextureCallBack& callback) const;

    // One instance per tree (name hash 0, the same flag), each linked through
    // m_pNext to the one made before it; returns the last. An instance that
    // cannot be made ends the chain early (logged): the chain so far is
    // returned.
    KoRenderInstance* CreateAutoInstances(bool bUseUpdateManager) const;

    // Releases what the fix-up and the engine made for the forest (recorded
    // lists, hardware texture objects); the images stay the caller's.
    void Cleanup();
};
static_assert(sizeof(KoRenderForest) == 36);
