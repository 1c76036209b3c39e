/*
 * Turns a loaded image into a usable forest in place, then finds, walks, instantiates and cleans
 * up what it holds. The fix-up has to succeed before the other methods are called, because they
 * follow tables whose offsets it resolves. Cleanup releases what was made for the forest and takes
 * it off KoForestFixup's record, so it must not be used as a forest afterwards.
 */
#include "engine/forest/KoRenderForest.h"

#include "engine/forest/KoForestFixup.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"

KoRenderForest* KoRenderForest::CreateFromFileInMemory(uint8_t* forest, uint8_t* dataBase, uint32_t dataSize,
                                                       uint8_t* graphicsBase, uint32_t graphicsSize)
{
    if (forest == nullptr)
        return nullptr;
    KoForestFixup fixup;
    // Apply runs only when Add has accepted the image; whichever of the two fails leaves its
    // reason in Error() for the message.
    if (!fixup.Add(forest, dataBase, dataSize, graphicsBase, graphicsSize) || !fixup.Apply()) {
        DebugTTYPrint(tty::kGraphics, "Render forest refused: %s\n", fixup.Error().c_str());
        return nullptr;
    }
    return reinterpret_cast<KoRenderForest*>(forest);
}

KoRenderTree* KoRenderForest::GetTree(uint32_t nameHash) const
{
    // A linear search: when two trees share a root hash, the one earlier in the table is returned.
    for (uint32_t i = 0; i < m_uNumTrees; ++i) {
        KoRenderTree* tree = m_ppTrees.get()[i];
        if (tree->GetRootHash() == nameHash)
            return tree;
    }
    return nullptr;
}

bool KoRenderForest::HoldsTree(const KoRenderTree* tree) const
{
    // Compares addresses, not name hashes, so a tree of the same name in another forest does not
    // count.
    for (uint32_t i = 0; tree != nullptr && i < m_uNumTrees; ++i)
        if (m_ppTrees.get()[i].get() == tree)
            return true;
    return false;
}

KoTreeGroup* KoRenderForest::GetGroup(uint32_t nameHash) const
{
    for (uint32_t i = 0; i < m_uNumGroups; ++i)
        if (m_pGroups.get()[i].m_hash == nameHash)
            return &m_pGroups.get()[i];
    return nullptr;
}

KoTreeGroup* KoRenderForest::GetGroupByIndex(uint32_t index) const
{
    return index < m_uNumGroups ? &m_pGroups.get()[index] : nullptr;
}

bool KoRenderForest::ForAllTrees(ITreeCallBack& callback) const
{
    for (uint32_t i = 0; i < m_uNumTrees; ++i)
        if (!callback.Apply(m_ppTrees.get()[i]))
            return false;
    return true;
}

bool KoRenderForest::ForAllPrimitives(IPrimitiveCallBack& callback) const
{
    // A false from one tree skips the trees after it and becomes the result; a forest without
    // trees gives true.
    for (uint32_t i = 0; i < m_uNumTrees; ++i)
        if (!m_ppTrees.get()[i]->ForAllPrimitives(callback))
            return false;
    return true;
}

bool KoRenderForest::ForAllTextures(ITextureCallBack& callback) const
{
    for (uint32_t i = 0; i < m_uNumTrees; ++i)
        if (!m_ppTrees.get()[i]->ForAllTextures(callback))
            return false;
    return true;
}

KoRenderInstance* KoRenderForest::CreateAutoInstances(bool bUseUpdateManager) const
{
    KoRenderInstance* last = nullptr;
    for (uint32_t i = 0; i < m_uNumTrees; ++i) {
        KoRenderInstance* instance = m_ppTrees.get()[i]->CreateInstance(0, bUseUpdateManager);
        if (instance == nullptr) {
            DebugTTYPrint(tty::kGraphics, "Render forest: no memory for the instance of tree %u of %u\n", i,
                          m_uNumTrees);
            break;
        }
        // Each new instance goes in front of the one before it, which reverses the table: trees 0,
        // 1, 2 give the chain 2, 1, 0.
        instance->m_pNext = last;
        last = instance;
    }
    return last;
}

void KoRenderForest::Cleanup()
{
    for (uint32_t i = 0; i < m_uNumTrees; ++i)
        m_ppTrees.get()[i]->Cleanup();
    for (uint32_t i = 0; i < m_uNumTextureResources; ++i)
        m_ppTextureResources.get()[i]->Cleanup();
    // Without this, IsFixedUp would still answer true and a later release could clean the same
    // forest up twice.
    KoForestFixup::Forget(this);
}
