/*
 * Turns a mask's hash into marks on one instance's bones, by looking up each listed bone's branch
 * index in that instance. Entries that are not marked keep their value, so the caller prepares the
 * array.
 */
#include "racer/anim/BoneMaskQueryInterface.h"

#include "engine/tree/KoRenderInstance.h"
#include "resources/setup/RacerAnimGraph.h"

void BoneMaskQueryInterfaceImpl::GenerateMask(const KoRenderInstance& instance, uint32_t maskHash, uint32_t numBones,
                                              uint8_t* mask) const
{
    if (m_pParams == nullptr)
        return;
    const uint32_t masks = m_pParams->m_uiNumBoneMasks < kMaxBoneMasks ? m_pParams->m_uiNumBoneMasks : kMaxBoneMasks;
    for (uint32_t m = 0; m < masks; ++m) {
        const BoneMask& boneMask = m_pParams->m_BoneMasks[m];
        if (boneMask.uiHash != maskHash)
            continue;
        const uint32_t bones = boneMask.uiNumBones < kMaxBonesPerMask ? boneMask.uiNumBones : kMaxBonesPerMask;
        for (uint32_t i = 0; i < bones; ++i) {
            // An index at or past numBones is skipped, which keeps the write inside the caller's
            // array.
            const uint32_t b = instance.GetBranchIndex(boneMask.uiBones[i]);
            if (b < numBones)
                mask[b] = 1;
        }
    }
}
