/*
 * Finds a branch of a render tree by hash, then the block of one type in its blind data, and hands
 * that block out as a typed table.
 */
#include "camera/effects/EffectBlindData.h"

#include "engine/tree/KoRenderTree.h"

namespace {

const uint8_t* FindBranchBlock(const KoRenderTree& tree, uint32_t branchHash, uint32_t typeHash)
{
    const uint32_t index = tree.GetBranchIndex(branchHash);
    // Tested before GetBranch so that an unknown branch is never used as an index.
    if (index >= tree.m_uNumBranches)
        return nullptr;
    const KoBlindData* blind = tree.GetBranch(index)->m_pBlindData.get();
    return blind != nullptr ? blind->GetDataByType(typeHash) : nullptr;
}

} // namespace

const KoNameUint32Pairs* FindBranchUintTable(const KoRenderTree& tree, uint32_t branchHash)
{
    // Only the type hash ties the block to this layout, so hash and cast must change together.
    return reinterpret_cast<const KoNameUint32Pairs*>(FindBranchBlock(tree, branchHash, kBlindTypeNameUint32Pairs));
}

const KoNameFloatPairs* FindBranchFloatTable(const KoRenderTree& tree, uint32_t branchHash)
{
    return reinterpret_cast<const KoNameFloatPairs*>(FindBranchBlock(tree, branchHash, kBlindTypeNameFloatPairs));
}
