// Procedural matrices (a slot per branch that game code fills and a mode
// saying how it meets the animated local matrix) and logic bones.
#include "engine/animation/KoBaseAnimator.h"
#include "engine/tree/KoRenderTree.h"
#include "objects/BKTDynamicObject.h"

// Lets game code adjust single branches of the first instance on top of its animation.
// CreateProceduralMatrices makes arrays indexed by branch and saves the base pose; the setters
// then leave a matrix and a mode in a slot, and ApplyProceduralMatrices merges the pending slots
// into the instance's local matrices. Lookups by name turn a hash into an index here, with kNoSlot
// for one outside the limit. Logic bones are a separate sorted list of branch indices, whose world
// matrices can be computed on request without waiting for a draw.
uint32_t BKTDynamicObject::Slot(uint32_t branchHash, uint32_t limit) const
{
    if (m_pInstance == nullptr)
        return kNoSlot;
    const uint32_t index = m_pInstance->GetBranchIndex(branchHash);
    return index < limit ? index : kNoSlot;
}

void BKTDynamicObject::CreateProceduralMatrices()
{
    // A second call keeps the slots there (and what they hold).
    if (m_pInstance == nullptr || m_pLocalProcMatricesTransform != nullptr)
        return;
    const uint32_t n = m_pInstance->m_pTree->m_uNumBranches;
    if (n == 0)
        return;
    m_amWorkingProcWorldMatrices = new KoMatrix44[n];
    m_amOriginalLocalMatrices = new KoMatrix44[n];
    m_pLocalProcMatricesTransform = new KoMatrix44[n];
    m_pLocalProcMatricesFlags = new uint32_t[n];
    for (uint32_t i = 0; i < n; ++i) {
        m_amWorkingProcWorldMatrices[i] = KoMatrix44Constants::IDENTITY();
        // Whatever the local matrices hold at this moment becomes the base pose, so a call made
        // after an animation has moved the branches records that pose instead.
        m_amOriginalLocalMatrices[i] = m_pInstance->m_pLocalMatrices[i];
        m_pLocalProcMatricesTransform[i] = KoMatrix44Constants::IDENTITY();
        m_pLocalProcMatricesFlags[i] = 0;
    }
    // The count leaves 0 only once the arrays are filled, so loops and lookups bounded by it find
    // no slots before then.
    m_uNumProcMatrices = n;
}

namespace {

constexpr uint32_t kModes =
    BKTDynamicObject::kProcAdditive | BKTDynamicObject::kProcOverwrite | BKTDynamicObject::kProcAdditiveReverse;

} // namespace

void BKTDynamicObject::SetProcMatrix(uint32_t branchHash, const KoMatrix44& m, uint32_t mode)
{
    if (m_pInstance != nullptr)
        SetLocalProcMatrixByIndex(m_pInstance->GetBranchIndex(branchHash), m, mode);
}

void BKTDynamicObject::SetLocalProcMatrixByIndex(uint32_t branch, const KoMatrix44& m, uint32_t mode)
{
    if (m_pLocalProcMatricesTransform == nullptr || branch >= m_uNumProcMatrices)
        return;
    m_pLocalProcMatricesTransform[branch] = m;
    // The old mode is cleared so that the latest call wins; matrices set twice before a prepare do
    // not accumulate. A slot at 0x3 (pending, additive) set again as additive reverse becomes
    // 0x11.
    m_pLocalProcMatricesFlags[branch] = (m_pLocalProcMatricesFlags[branch] & ~kModes) | kProcPending | mode;
}

void BKTDynamicObject::SetLocalProcMatrix(uint32_t branchHash, const KoMatrix44& m) { SetProcMatrix(branchHash, m, 0); }

void BKTDynamicObject::SetLocalProcMatrixOverwrite(uint32_t branchHash, const KoMatrix44& m)
{
    SetProcMatrix(branchHash, m, kProcOverwrite);
}

void BKTDynamicObject::SetLocalProcMatrixAdditive(uint32_t branchHash, const KoMatrix44& m)
{
    SetProcMatrix(branchHash, m, kProcAdditive);
}

void BKTDynamicObject::SetLocalProcMatrixAdditiveReverse(uint32_t branchHash, const KoMatrix44& m)
{
    SetProcMatrix(branchHash, m, kProcAdditiveReverse);
}

void BKTDynamicObject::ResetAllMatrices()
{
    // Overwrite wins over the other modes when applied, so the other bits
    // may stay.
    for (uint32_t i = 0; i < m_uNumProcMatrices; ++i) {
        // Overwrite multiplies this with the base pose, and identity leaves the base pose
        // unchanged.
        m_pLocalProcMatricesTransform[i] = KoMatrix44Constants::IDENTITY();
        m_pLocalProcMatricesFlags[i] |= kProcPending | kProcOverwrite;
    }
}

// Needs an instance, and has to run after the animator has written the local matrices: the
// additive modes multiply into what is there, and an animator running later could write over the
// result.
void BKTDynamicObject::ApplyProceduralMatrices()
{
    KoMatrix44* local = m_pInstance->m_pLocalMatrices;
    for (uint32_t i = 0; i < m_uNumProcMatrices; ++i) {
        uint32_t& mode = m_pLocalProcMatricesFlags[i];
        if ((mode & kProcPending) == 0)
            continue;
        const KoMatrix44& proc = m_pLocalProcMatricesTransform[i];
        // Starts from the saved base pose, so the animated matrix is dropped. Testing this bit
        // first is what lets ResetAllMatrices leave older mode bits set.
        if ((mode & kProcOverwrite) != 0)
            local[i].SetMul(proc, m_amOriginalLocalMatrices[i]);
        else if ((mode & kProcAdditive) != 0)
            local[i].SetMul(local[i], proc);
        else if ((mode & kProcAdditiveReverse) != 0)
            local[i].SetMul(proc, local[i]);
        else
            local[i] = proc;
        // Each set is applied once. If the slot stayed pending, an additive matrix would multiply
        // in again at every prepare on a branch the animator does not rewrite.
        mode &= ~kProcPending;
    }
}

void BKTDynamicObject::SetWorkingProcWorldMatrix(uint32_t branchHash, const KoMatrix44& m)
{
    const uint32_t i = Slot(branchHash, m_uNumProcMatrices);
    if (i == kNoSlot)
        return;
    m_amWorkingProcWorldMatrices[i] = m;
    m_uFlags |= kWorkingMatrixSet;
}

KoMatrix44* BKTDynamicObject::GetWorkingProcWorldMatrixPtrByName(uint32_t branchHash) const
{
    const uint32_t i = Slot(branchHash, m_uNumProcMatrices);
    return i != kNoSlot ? &m_amWorkingProcWorldMatrices[i] : nullptr;
}

KoMatrix44* BKTDynamicObject::GetWorkingProcWorldMatrix(uint32_t index) const
{
    return m_pInstance != nullptr && index < m_uNumProcMatrices ? &m_amWorkingProcWorldMatrices[index] : nullptr;
}

KoMatrix44* BKTDynamicObject::GetParentWorkingProcWorldMatrixPtrByName(uint32_t branchHash) const
{
    const uint32_t i = Slot(branchHash, m_uNumProcMatrices);
    if (i == kNoSlot)
        return nullptr;
    // A root's parent (0xFFFF) is past every slot.
    return GetWorkingProcWorldMatrix(m_pInstance->m_pTree->GetBranch(i)->m_uParent);
}

KoMatrix44* BKTDynamicObject::GetLocalProcMatrixPtrByName(uint32_t branchHash) const
{
    // A limit of 0 rejects every index, so the name finds nothing while there are no slots.
    const uint32_t i = Slot(branchHash, m_pLocalProcMatricesTransform != nullptr ? m_uNumProcMatrices : 0);
    return i != kNoSlot ? &m_pLocalProcMatricesTransform[i] : nullptr;
}

KoMatrix44* BKTDynamicObject::GetLocalMatrixPtrByName(uint32_t branchHash) const
{
    // The matrix belongs to the instance, yet the bound is the slot count, so this gives null
    // until CreateProceduralMatrices has run.
    const uint32_t i = Slot(branchHash, m_uNumProcMatrices);
    return i != kNoSlot ? &m_pInstance->m_pLocalMatrices[i] : nullptr;
}

KoMatrix44* BKTDynamicObject::GetWorldMatrixPtrByName(uint32_t branchHash) const
{
    if (m_pInstance == nullptr)
        return nullptr;
    // Bounded by the tree's own branch count, so unlike the local matrix lookup this works without
    // procedural slots.
    const uint32_t i = Slot(branchHash, m_pInstance->m_pTree->m_uNumBranches);
    return i != kNoSlot ? &m_pInstance->m_pWorldMatrices[i] : nullptr;
}

KoMatrix44* BKTDynamicObject::GetParentWorldMatrixPtrByName(uint32_t branchHash) const
{
    if (m_pLocalProcMatricesTransform == nullptr)
        return nullptr;
    const uint32_t i = Slot(branchHash, m_uNumProcMatrices);
    if (i == kNoSlot)
        return nullptr;
    const uint32_t parent = m_pInstance->m_pTree->GetBranch(i)->m_uParent;
    return parent < m_uNumProcMatrices ? &m_pInstance->m_pWorldMatrices[parent] : nullptr;
}

KoMatrix44* BKTDynamicObject::GetOriginalLocalMatrixPtrByName(uint32_t branchHash) const
{
    const uint32_t i = Slot(branchHash, m_uNumProcMatrices);
    return i != kNoSlot ? &m_amOriginalLocalMatrices[i] : nullptr;
}

// -- Logic bones ---------------------------------------------------------------

void BKTDynamicObject::AddLogicBone(uint32_t boneHash)
{
    if (m_pInstance == nullptr)
        return;
    const KoRenderTree& tree = *m_pInstance->m_pTree;
    const uint32_t branches = tree.m_uNumBranches;
    // Room for every branch is taken once. As the list holds no duplicates, it cannot outgrow
    // this.
    if (m_auLogicBones == nullptr)
        m_auLogicBones = new uint32_t[branches != 0 ? branches : 1];
    // The bone, then its ancestors by parent index up to the first one
    // listed; parents come before their children, so the climb ends.
    for (uint32_t idx = m_pInstance->GetBranchIndex(boneHash); idx < branches;
         idx = tree.GetBranch(idx)->m_uParent) {
        uint32_t at = 0;
        while (at < m_uNumLogicBones && m_auLogicBones[at] < idx)
            ++at;
        // A listed bone was added together with its ancestors, so the climb can stop here. With 0
        // and 2 listed, adding 5 whose parent is 2 inserts 5, then meets 2 and returns.
        if (at < m_uNumLogicBones && m_auLogicBones[at] == idx)
            return;
        // Shifting from the end keeps entries from being overwritten before they are copied.
        // Putting 5 into 0, 2, 7 moves 7 to the fourth place and leaves the third free.
        for (uint32_t k = m_uNumLogicBones; k > at; --k)
            m_auLogicBones[k] = m_auLogicBones[k - 1];
        m_auLogicBones[at] = idx;
        ++m_uNumLogicBones;
    }
}

// The order matters: the object's own transform first, then the bones' local matrices from the
// animator, then their world matrices, which build on both.
void BKTDynamicObject::CalcLogicBonesWorldTransforms()
{
    // The latest pose as it stands: no interpolation, no normalisation.
    SetWorldTransform(m_vPosition, m_qOrientation);
    // The object's world transform is brought up to date even when no bones are listed.
    if (m_uNumLogicBones == 0)
        return;
    // Without an animator the local matrices stay as they are.
    if (m_pAnimator != nullptr)
        m_pAnimator->CalcLogicBonesLocalTransforms(m_uNumLogicBones, m_auLogicBones);
    if (m_pInstance == nullptr)
        return;
    if ((m_uFlags & kNoParentScale) != 0)
        m_pInstance->UpdateLogicBonesWorldTranformsNoParentScale(m_uNumLogicBones, m_auLogicBones);
    else
        m_pInstance->UpdateLogicBonesWorldTranforms(m_uNumLogicBones, m_auLogicBones);
}
