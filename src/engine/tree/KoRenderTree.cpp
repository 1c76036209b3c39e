/*
 * Answers look-ups on a tree by scanning its branch, property and animation tables from the front,
 * so a miss costs a whole pass and the first of several equal hashes wins. The animation look-ups
 * work in two steps: an entry is found by hash or by index, null when there is none, and its data,
 * name or hash is then taken from it. Nothing here changes the tree.
 */
#include "engine/tree/KoRenderTree.h"

#include "engine/animation/KoAnimation.h"

uint32_t KoRenderTree::ms_uCurrentBranchIndex = KoRenderTree::kCurrentBranchNone;

uint32_t KoRenderTree::GetRootHash() const { return m_uNumBranches != 0 ? GetBranch(0)->m_uHashValue : 0; }

uint32_t KoRenderTree::GetBranchIndex(uint32_t nameHash) const
{
    const ArenaPtr<KoBranch>* branches = Branches();
    for (uint32_t i = 0; i < m_uNumBranches; ++i)
        if (branches[i]->m_uHashValue == nameHash)
            return i;
    // Wider than kNoBranch (0xFFFF), so a caller must not test the result against that.
    return 0xFFFFFFFF;
}

int KoRenderTree::GetFloatPropertyIndex(uint32_t nameHash) const
{
    for (uint32_t i = 0; i < m_uNoSreamOverideIndexes; ++i)
        if (m_pStreamOverideIndexes.get()[i].hash == nameHash)
            return m_pStreamOverideIndexes.get()[i].index;
    return -1;
}

namespace {

const KoAnimationEntry* FindAnim(const KoRenderTree& tree, uint32_t hash)
{
    for (uint32_t i = 0; i < tree.m_uNumAnimations; ++i)
        if (tree.m_pAnimationEntrys.get()[i].m_Hash == hash)
            return &tree.m_pAnimationEntrys.get()[i];
    return nullptr;
}

// Takes the finders' null as it is, so they can be chained. The name look-ups bypass this check,
// so an entry without a decoder still gives its name.
KoAnimation* Decodable(const KoAnimationEntry* e)
{
    return e != nullptr && e->m_pAnimData->HasDecoder() ? e->m_pAnimData.get() : nullptr;
}

const KoAnimationEntry* AnimAt(const KoRenderTree& tree, uint32_t index)
{
    return index < tree.m_uNumAnimations ? &tree.m_pAnimationEntrys.get()[index] : nullptr;
}

} // namespace

KoAnimation* KoRenderTree::GetAnimByHash(uint32_t hash) const { return Decodable(FindAnim(*this, hash)); }

const char* KoRenderTree::GetAnimNameByHash(uint32_t hash) const
{
    const KoAnimationEntry* e = FindAnim(*this, hash);
    return e != nullptr ? e->m_pAnimName.get() : nullptr;
}

KoAnimation* KoRenderTree::GetAnimByIndex(uint32_t index) const { return Decodable(AnimAt(*this, index)); }

const char* KoRenderTree::GetAnimNameByIndex(uint32_t index) const
{
    const KoAnimationEntry* e = AnimAt(*this, index);
    return e != nullptr ? e->m_pAnimName.get() : nullptr;
}

uint32_t KoRenderTree::GetAnimHashName(uint32_t index) const
{
    const KoAnimationEntry* e = AnimAt(*this, index);
    return e != nullptr ? e->m_Hash : 0xFFFFFFFF;
}
