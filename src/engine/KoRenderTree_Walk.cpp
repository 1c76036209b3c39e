// The visitor and clean-up walks of a tree.
#include "engine/KoCallBacks.h"
#include "engine/KoRenderMesh.h"
#include "engine/KoRenderTree.h"

namespace {

// Pending branches of one walk. The fix-up refuses trees whose walks need
// more; a full stack ends the walk rather than write past it.
class BranchTraversal {
public:
    static constexpr uint32_t kDepth = 128;

    bool Push(uint32_t branch)
    {
        if (m_NodeStackTop == kDepth)
            return false;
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

} // namespace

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
