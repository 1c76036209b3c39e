/*
 * Pairs the track's animators with entries of its loaded sound list by the hash of each tree's
 * root branch. It works on the animators present at the call, and without a track name or list it
 * changes nothing.
 */
#include "race/TrackAnimationSounds.h"

#include <cstdio>

#include "engine/animation/KoInstanceAnimator.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "platform/os/OSReport.h"
#include "race/LevelMusic.h"
#include "racer/anim/AAE_Loader.h"
#include "track/vis/VisManager.h"

void LinkTrackAnimationSounds(const VisManager& vis)
{
    const char* code = Audio_GetShortTrackName();
    if (code == nullptr)
        return;
    char name[16];
    // At most three characters of the code are used, so the name takes up to 9 bytes with its
    // terminator.
    std::snprintf(name, sizeof name, "%.3s.axml", code);
    AnimAudioDataList* sounds = AnimAudioDataList::OfResource(name);
    if (sounds == nullptr)
        return;
    for (uint32_t j = 0; j < vis.GetAnimatorQty(); ++j) {
        KoInstanceAnimator& animator = vis.GetAnimator(j);
        const KoRenderTree* tree = animator.m_pInstance != nullptr ? animator.m_pInstance->m_pTree : nullptr;
        // A tree without branches has no root to look up.
        if (tree == nullptr || tree->m_uNumBranches == 0)
            continue;
        const KoBranch& root = *tree->GetBranch(0);
        if (AnimAudioData* entry = sounds->Find(root.m_uHashValue)) {
            animator.LinkToAudioAnimData(entry, entry->m_iPositionHash);
            OSReport("XoA: AnimAudioFixup %s\n", root.m_pName.get() != nullptr ? root.m_pName.get() : "");
        }
    }
}
