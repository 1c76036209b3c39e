#include "engine/forest/KoForestLibrary.h"

#include "engine/forest/KoBlindData.h"
#include "engine/forest/KoForestFixup.h"
#include "engine/forest/KoRenderForest.h"
#include <initializer_list>

#include "foundation/DebugTTY.h"

namespace {

bool Build(const ForestImage* images, uint32_t count)
{
    KoForestFixup fixup;
    for (uint32_t i = 0; i < count; ++i) {
        const ForestImage& f = images[i];
        if (!fixup.Add(f.image, f.image, f.size, f.graphics, f.graphicsSize)) {
            DebugTTYPrint(tty::kGraphics, "Render forest %u of %u refused: %s\n", i, count, fixup.Error().c_str());
            return false;
        }
    }
    if (!fixup.Apply()) {
        DebugTTYPrint(tty::kGraphics, "Render forests refused: %s\n", fixup.Error().c_str());
        return false;
    }
    return true;
}

void Release(KoRenderForest* forest)
{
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
