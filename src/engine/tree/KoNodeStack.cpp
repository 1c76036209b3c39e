/*
 * Implements the fixed-size stack that lets tree walks run without recursion or allocation. A walk
 * pushes the children of a branch, then pops until the top is 0. On overflow the stack is emptied
 * and false travels up through every push, so the walk can simply return.
 */
#include "engine/tree/KoNodeStack.h"

#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"

uint16_t gNodeStack[kNodeStackDepth];
KoMatrix44 gMatrixStack[kNodeStackDepth];
uint32_t gNodeStackTop = 0;

namespace {

bool Overflow()
{
    gNodeStackTop = 0;
    DebugTTYPrint(tty::kGraphics, "Render instance walk stopped: more than %u pending branches\n", kNodeStackDepth);
    return false;
}

template <typename Push>
bool PushBelow(const KoBranch& branch, Push push)
{
    // Only the first child is pushed; the walk itself has to follow m_uSibling to reach the
    // others.
    if (!branch.IsLod())
        return branch.m_uChild == kNoBranch || push(branch.m_uChild);
    const auto& lod = static_cast<const KoLodBranch&>(branch);
    for (uint32_t i = 0; i < lod.m_uNumThresholds; ++i) {
        const uint16_t child = lod.m_pThresholds.get()[i].m_uChildBranch;
        if (child != kNoBranch && !push(child))
            return false;
    }
    return true;
}

} // namespace

bool PushNode(uint16_t branch)
{
    if (gNodeStackTop == kNodeStackDepth)
        return Overflow();
    gNodeStack[gNodeStackTop++] = branch;
    return true;
}

bool PushNode(uint16_t branch, const KoMatrix44& parent)
{
    if (gNodeStackTop == kNodeStackDepth)
        return Overflow();
    // The matrix goes in at the same index before the top moves, so a popped index fits both
    // arrays.
    gMatrixStack[gNodeStackTop] = parent;
    gNodeStack[gNodeStackTop++] = branch;
    return true;
}

bool PushChildren(const KoBranch& branch)
{
    return PushBelow(branch, [](uint16_t child) { return PushNode(child); });
}

bool PushChildren(const KoBranch& branch, const KoMatrix44& parent)
{
    return PushBelow(branch, [&](uint16_t child) { return PushNode(child, parent); });
}
