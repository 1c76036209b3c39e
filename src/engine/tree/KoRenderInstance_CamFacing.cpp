// Branches turned toward the camera: the subtrees an instance finds once,
// and their world matrices recomputed with the camera's orientation before
// each draw.
#include <new>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/tree/KoNodeStack.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"

namespace {

constexpr uint16_t kFacesCamera = 1;
constexpr uint16_t kTurnsAboutX = 2;

uint16_t FacingMode(const KoBranch& branch) { return branch.m_uBranchFlags & KoBranch::kFacingMask; }

KoVector3 Row3(const KoVector4& row) { return KoVector3(row.x, row.y, row.z); }

KoVector3 Normalised(const KoVector3& v)
{
    const float s = KoRecipSqrtEstimate(v.x * v.x + v.y * v.y + v.z * v.z);
    return KoVector3(v.x * s, v.y * s, v.z * s);
}

KoVector4 Axis(const KoVector3& v, float scale) { return KoVector4(v.x * scale, v.y * scale, v.z * scale, 0.0f); }

// Calls `record` with each branch that starts a camera-facing subtree, in
// walk order. Only a mode-1 branch starts one; below it, branches of any
// mode are turned with it.
template <typename Record>
void ForEachFacingRoot(const KoRenderTree& tree, Record record)
{
    const KoBranch& root = *tree.GetBranch(0);
    if (FacingMode(root) == kFacesCamera)
        record(0);
    gNodeStackTop = 0;
    bool room = root.m_uChild == kNoBranch || PushNode(root.m_uChild);
    while (room && gNodeStackTop != 0) {
        const uint16_t i = gNodeStack[--gNodeStackTop];
        const KoBranch& b = *tree.GetBranch(i);
        if (FacingMode(b) == kFacesCamera)
            record(i);
        else if (b.m_uChild != kNoBranch)
            room = PushNode(b.m_uChild);
        if (room && b.m_uSibling != kNoBranch)
            room = PushNode(b.m_uSibling);
    }
}

} // namespace

void KoRenderInstance::CollectCameraFacingSubTrees()
{
    const KoRenderTree& tree = *m_pTree;
    if (tree.m_uNumBranches == 0)
        return;
    uint32_t count = 0;
    ForEachFacingRoot(tree, [&](uint32_t) { ++count; });
    if (count == 0)
        return;
    m_pCameraFacingSubTrees = new (std::nothrow) uint32_t[count];
    if (m_pCameraFacingSubTrees == nullptr)
        return;
    ForEachFacingRoot(tree, [&](uint32_t i) { m_pCameraFacingSubTrees[m_uNumCameraFacingSubTrees++] = i; });
}

void KoRenderInstance::DoUpdateCameraFacing()
{
    KoCamera* camera = AppFunctions::GetCurrentCamera();
    const KoRenderTree& tree = *m_pTree;
    for (uint32_t s = 0; s < m_uNumCameraFacingSubTrees; ++s) {
        const uint32_t root = m_pCameraFacingSubTrees[s];
        // The subtree's parent frame. An unplaced root takes the identity,
        // as the ordinary world-matrix pass gives it its local matrix.
        KoMatrix44 parent = KoMatrix44Constants::IDENTITY();
        if (root != 0) {
            parent = m_pWorldMatrices[tree.GetBranch(root)->m_uParent];
        } else if (m_pWorldTransform != nullptr) {
            parent = *m_pWorldTransform;
            if (m_bOverrideMatrix)
                m_pLocalMatrices[0].SetToIdentity();
        }
        gNodeStackTop = 0;
        bool room = PushNode(static_cast<uint16_t>(root), parent);
        while (room && gNodeStackTop != 0) {
            --gNodeStackTop;
            const uint16_t n = gNodeStack[gNodeStackTop];
            const KoMatrix44 m = gMatrixStack[gNodeStackTop];
            KoRenderTree::ms_uCurrentBranchIndex = n;
            const KoBranch& b = *tree.GetBranch(n);
            m_pWorldMatrices[n].SetMul(m_pLocalMatrices[n], m);
            if (FacingMode(b) != 0)
                DoCamFacing(camera, &b, &m_pLocalMatrices[n], &m_pWorldMatrices[n]);
            room = PushChildren(b, m_pWorldMatrices[n]) && (b.m_uSibling == kNoBranch || PushNode(b.m_uSibling, m));
        }
    }
    m_bCamFacingDirty = 0;
    KoRenderTree::ms_uCurrentBranchIndex = KoRenderTree::kCurrentBranchNone;
}

// Rewrites the orientation rows of a world matrix, keeping each row's length
// and the position.
void KoRenderInstance::DoCamFacing(KoCamera* const pCamera, const KoBranch* const pBranch, const KoMatrix44* const,
                                   KoMatrix44* const pWorldMatrix)
{
    KoMatrix44& w = *pWorldMatrix;
    const float s0 = 1.0f / KoRecipSqrtEstimate(Row3(w.m_vRowX).GetLengthSquared().v);
    const float s1 = 1.0f / KoRecipSqrtEstimate(Row3(w.m_vRowY).GetLengthSquared().v);
    const float s2 = 1.0f / KoRecipSqrtEstimate(Row3(w.m_vRowZ).GetLengthSquared().v);
    pCamera->BringUpToDate();
    const KoMatrix44& v = pCamera->m_ViewMat;
    const KoVector3 up(v.m_vRowX.y, v.m_vRowY.y, v.m_vRowZ.y);
    const KoVector3 back(v.m_vRowX.z, v.m_vRowY.z, v.m_vRowZ.z);

    if (m_pCamFacingOverrideMatrix != nullptr) {
        w.m_vRowX = m_pCamFacingOverrideMatrix->m_vRowX * s0;
        w.m_vRowY = m_pCamFacingOverrideMatrix->m_vRowY * s1;
        w.m_vRowZ = m_pCamFacingOverrideMatrix->m_vRowZ * s2;
        return;
    }
    const uint16_t mode = FacingMode(*pBranch);
    if (mode == kFacesCamera) {
        w.m_vRowX = Axis(up.CrossProduct(back), s0);
        w.m_vRowY = Axis(up, s1);
        w.m_vRowZ = Axis(back, s2);
    } else if (mode == kTurnsAboutX) {
        // Keeps the branch's x axis; turns about it to face the camera.
        const KoVector3 a(w.m_vRowX.x, w.m_vRowY.x, w.m_vRowZ.x);
        const KoVector3 z = Normalised(a.CrossProduct(up));
        const KoVector3 y = Normalised(z.CrossProduct(a));
        w.m_vRowX = Axis(a, s0);
        w.m_vRowY = Axis(y, s1);
        w.m_vRowZ = Axis(z, s2);
    } else {
        // Keeps the branch's y axis.
        const KoVector3 b(w.m_vRowX.y, w.m_vRowY.y, w.m_vRowZ.y);
        const KoVector3 x = Normalised(b.CrossProduct(back));
        const KoVector3 z = Normalised(x.CrossProduct(b));
        w.m_vRowX = Axis(x, s0);
        w.m_vRowY = Axis(b, s1);
        w.m_vRowZ = Axis(z, s2);
    }
}
