// The draw, visitor and clean-up walks of a tree.
#include "engine/material/KoRenderMesh.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"

namespace {

// Pending branches of one walk. The fix-up refuses trees whose walks need
// more; a full stack ends the walk, with a line logged, rather than write
// past it.
class BranchTraversal {
public:
    static constexpr uint32_t kDepth = 128;

    bool Push(uint32_t branch)
    {
        if (m_NodeStackTop == kDepth) {
            DebugTTYPrint(tty::kGraphics, "Render tree walk stopped: more than %u pending branches\n", kDepth);
            return false;
        }
        m_NodeStack[m_NodeStackTop++] = branch;
        return true;
    }
    bool Empty() const { return m_NodeStackTop == 0; }
    uint32_t Pop() { return m_NodeStack[--m_NodeStackTop]; }

private:
    uint32_t m_NodeStackTop = 0;
    uint32_t m_NodeStack[kDepth];
};

// Visits the meshes of the branches and their levels, siblings before the
// children pushed with them. A visit that returns false ends the walk with
// the current branch left set.
template <typename Visit>
void WalkMeshes(const KoRenderTree& tree, Visit visit)
{
    if (tree.m_uNumBranches == 0)
        return;
    BranchTraversal stack;
    stack.Push(0);
    while (!stack.Empty()) {
        const uint32_t c = stack.Pop();
        KoRenderTree::ms_uCurrentBranchIndex = c;
        const KoBranch* b = tree.GetBranch(c);
        bool room = true;
        if (b->IsLod()) {
            const auto* lod = static_cast<const KoLodBranch*>(b);
            for (uint32_t i = 0; i < lod->m_uNumThresholds; ++i)
                if (lod->m_pThresholds.get()[i].m_uChildBranch != kNoBranch)
                    room = room && stack.Push(lod->m_pThresholds.get()[i].m_uChildBranch);
            for (uint32_t i = 0; i < lod->m_uNumThresholds; ++i)
                if (KoRenderMesh* mesh = lod->m_pThresholds.get()[i].m_pMesh; mesh != nullptr && !visit(mesh))
                    return;
        } else {
            if (b->m_uChild != kNoBranch)
                room = stack.Push(b->m_uChild);
            if (b->IsMesh() && !visit(static_cast<const KoMeshBranch*>(b)->m_pMesh.get()))
                return;
        }
        if (b->m_uSibling != kNoBranch)
            room = room && stack.Push(b->m_uSibling);
        if (!room)
            break;
    }
    KoRenderTree::ms_uCurrentBranchIndex = KoRenderTree::kCurrentBranchNone;
}

using RenderTraversal = BranchTraversal;

// Drawn when the override is on, or the animation shows the branch while no
// override is active.
bool Drawn(uint8_t visibility)
{
    if ((visibility & 0x02) != 0)
        return (visibility & 0x04) != 0;
    return (visibility & 0x01) != 0;
}

// The draw walks: a branch's children are pushed as a whole sibling chain
// (the last popped first); a level of detail pushes its chosen level's
// subtree and draws its mesh too. Hidden branches' children are visited.
template <typename DrawMesh>
void DrawWalk(const KoRenderTree& tree, const KoMatrix44* worlds, const unsigned char* visibility, DrawMesh draw)
{
    if (tree.m_uNumBranches == 0)
        return;
    const ArenaPtr<KoBranch>* branches = tree.Branches();
    RenderTraversal stack;
    stack.Push(0);
    while (!stack.Empty()) {
        const uint32_t c = stack.Pop();
        KoRenderTree::ms_uCurrentBranchIndex = c;
        const KoBranch* b = branches[c];
        KoRenderMesh* levelMesh = nullptr;
        bool room = true;
        if (b->IsLod()) {
            const KoLodThreshold* level = static_cast<const KoLodBranch*>(b)->GetCurrentLod(worlds[c]);
            if (level == nullptr)
                continue;
            if (level->m_uChildBranch != kNoBranch)
                room = stack.Push(level->m_uChildBranch);
            levelMesh = level->m_pMesh;
        } else {
            for (uint16_t child = b->m_uChild; child != kNoBranch && room; child = branches[child]->m_uSibling)
                room = stack.Push(child);
        }
        if (Drawn(visibility[c])) {
            if (b->IsMesh())
                draw(static_cast<const KoMeshBranch*>(b)->m_pMesh.get(), worlds, worlds[c]);
            if (levelMesh != nullptr)
                draw(levelMesh, worlds, worlds[c]);
        }
        if (!room)
            break;
    }
    KoRenderTree::ms_uCurrentBranchIndex = KoRenderTree::kCurrentBranchNone;
}

} // namespace

void KoRenderTree::Render(const KoMatrix44* pWorldMatrices, const unsigned char* pVisibility) const
{
    DrawWalk(*this, pWorldMatrices, pVisibility,
             [](KoRenderMesh* mesh, const KoMatrix44* worlds, const KoMatrix44& m) { mesh->Render(worlds, m); });
}

void KoRenderTree::RenderShadow(const KoMatrix44* pWorldMatrices, const unsigned char* pVisibility) const
{
    DrawWalk(*this, pWorldMatrices, pVisibility,
             [](KoRenderMesh* mesh, const KoMatrix44* worlds, const KoMatrix44& m) { mesh->RenderShadow(worlds, m); });
}

bool KoRenderTree::ForAllMeshes(IMeshCallBack& callback) const
{
    WalkMeshes(*this, [&](KoRenderMesh* mesh) { return callback.Apply(mesh); });
    return true;
}

bool KoRenderTree::ForAllPrimitives(IPrimitiveCallBack& callback) const
{
    WalkMeshes(*this, [&](KoRenderMesh* mesh) { return mesh->ForAllPrimitives(callback); });
    return true;
}

bool KoRenderTree::ForAllMaterials(IMaterialCallBack& callback) const
{
    WalkMeshes(*this, [&](KoRenderMesh* mesh) { return mesh->ForAllMaterials(callback); });
    return true;
}

bool KoRenderTree::ForAllTextures(ITextureCallBack& callback) const
{
    WalkMeshes(*this, [&](KoRenderMesh* mesh) { return mesh->ForAllTextures(callback); });
    return true;
}

void KoRenderTree::Cleanup()
{
    WalkMeshes(*this, [](KoRenderMesh* mesh) {
        mesh->Cleanup();
        return true;
    });
}
