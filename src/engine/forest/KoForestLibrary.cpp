/*
 * Gives the forest registry its three hooks: Build has every image checked before Apply writes to
 * one, while Release and FindTree act only on forests that KoForestFixup reports as fixed up.
 */
#include "engine/forest/KoForestLibrary.h"

#include <cstdio>
#include <initializer_list>

#include "engine/forest/KoBlindData.h"
#include "engine/forest/KoForestFixup.h"
#include "engine/forest/KoRenderForest.h"

namespace {

// Why the last forests refused were refused, for the registry's message.
char s_refusal[256];

const char* Build(const ForestImage* images, uint32_t count)
{
    KoForestFixup fixup;
    for (uint32_t i = 0; i < count; ++i) {
        const ForestImage& f = images[i];
        // The image serves both as the forest record and as the base of its offsets, so the record
        // must lie at its very start. Nothing is written yet, so a return here leaves the images
        // added earlier untouched as well.
        if (!fixup.Add(f.image, f.image, f.size, f.graphics, f.graphicsSize)) {
            std::snprintf(s_refusal, sizeof s_refusal, "render forest %u of %u: %s", i, count, fixup.Error().c_str());
            return s_refusal;
        }
    }
    if (!fixup.Apply()) {
        std::snprintf(s_refusal, sizeof s_refusal, "render forests: %s", fixup.Error().c_str());
        return s_refusal;
    }
    return nullptr;
}

void Release(KoRenderForest* forest)
{
    // Cleanup ends in KoForestFixup::Forget, so a second release of the same forest fails this
    // test and does nothing.
    if (forest != nullptr && KoForestFixup::IsFixedUp(forest))
        forest->Cleanup();
}

KoRenderTree* FindTree(const KoRenderForest* forest, uint32_t treeNameHash)
{
    return forest != nullptr && KoForestFixup::IsFixedUp(forest) ? forest->GetTree(treeNameHash) : nullptr;
}

} // namespace

ForestHooks KoForestHooks() { return {Build, Release, FindTree}; }

void KoRegisterBlindDataTypes()
{
    for (uint32_t type :
         {kBlindTypeNameFloatPairs, kBlindTypeNameUint32Pairs, kBlindTypeUnknown, kBlindTypeMaximalCollisionBox})
        KoBlindData::RegisterTypeHandler(type, nullptr);
}
