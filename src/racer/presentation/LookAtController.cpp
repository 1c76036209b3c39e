/*
 * Turns a model's neck bone towards a world-space target on top of its animation. The model, the
 * bone hash and the base neck matrices must be set first, or PrepareForRendering returns at once.
 * It rebuilds the bone's world matrix through its parents, asks LookAtSolver for a turned bone,
 * mixes that with the animated rotation by m_BlendFactor and stores the result as a local matrix.
 * The factor moves by m_BlendDelta a call, so the turn grows gradually.
 */
#include "racer/presentation/LookAtController.h"

#include <cmath>

#include "engine/debug/KoDebugPrims.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/maths/KoQuaternion.h"
#include "objects/BKTDynamicObject.h"
#include "racer/presentation/LookAtSolver.h"
#include "racer/services/RacerToolServices.h"

namespace {

KoVector3 LookAtCtlRow(const KoVector4& v) { return KoVector3(v.x, v.y, v.z); }

// The car viewer's look-at test draws the head's line to its target.
constexpr unsigned int kTestLineColour = 0xFF7F00FF;

} // namespace

void LookAtController::SetDynamicObj(BKTDynamicObject* model)
{
    m_pDynamicObj = model;
    if (model != nullptr)
        model->SetAnimationController(1, this);
}

// Only the pointers are kept, so both matrices must live as long as the controller uses them.
void LookAtController::SetBaseNeckMatrices(uint32_t boneHash, KoMatrix44* base, KoMatrix44* inverse)
{
    m_uBoneNameHash = boneHash;
    m_pmBaseNeckMatrix = base;
    m_pmInverseBaseNeckMatrix = inverse;
}

void LookAtController::Reset()
{
    m_BlendFactor = 0.0f;
    m_fCurrentYaw = 0.0f;
}

// Climbs by recursion, then fills working world matrices on the way back down, each as local times
// parent. For a chain root, spine, neck, the call for neck first recurses for spine, which uses
// root's existing working matrix; root itself is not written. An index at or past the branch count
// means there is no such branch.
void LookAtController::SetupWorkingProcMatrices(uint32_t boneHash)
{
    BKTDynamicObject& model = *m_pDynamicObj;
    if (model.m_pInstance == nullptr)
        return;
    const KoRenderTree& tree = *model.m_pInstance->m_pTree;
    const uint32_t count = tree.m_uNumBranches;
    const uint32_t i = model.m_pInstance->GetBranchIndex(boneHash);
    if (i >= count)
        return;
    const uint32_t p = tree.GetBranch(i)->m_uParent;
    if (p >= count)
        return;
    const KoMatrix44* local = model.m_pInstance->m_pLocalMatrices;
    const uint32_t g = tree.GetBranch(p)->m_uParent;
    const uint32_t parentHash = tree.GetBranch(p)->m_uHashValue;
    if (g < count) {
        SetupWorkingProcMatrices(parentHash);
        const KoMatrix44* grand = model.GetWorkingProcWorldMatrix(g);
        if (grand != nullptr)
            model.SetWorkingProcWorldMatrix(parentHash, local[p] * *grand);
    }
    const KoMatrix44* parent = model.GetWorkingProcWorldMatrix(p);
    if (parent != nullptr)
        model.SetWorkingProcWorldMatrix(boneHash, local[i] * *parent);
}

void LookAtController::PrepareForRendering(const KoFloatInVec&)
{
    if (m_pDynamicObj == nullptr || m_pmBaseNeckMatrix == nullptr || m_pmInverseBaseNeckMatrix == nullptr)
        return;
    BKTDynamicObject& model = *m_pDynamicObj;
    // Being disabled is not enough to stop: until yaw and pitch have settled near zero, the solver
    // below still runs, with a null target.
    if (!m_bEnabled && std::fabs(m_fCurrentYaw.v) < kSettled && std::fabs(m_fCurrentPitch.v) < kSettled) {
        m_BlendFactor = m_BlendFactor < m_BlendDelta ? KoFloatInVec(0.0f) : m_BlendFactor - m_BlendDelta;
        model.SetLocalProcMatrixAdditive(m_uBoneNameHash, KoMatrix44Constants::g_IDENTITY);
        return;
    }
    SetupWorkingProcMatrices(m_uBoneNameHash);
    // Bone and parent must come from the same set, working or ordinary, or the local matrix
    // derived from them at the end would mix two poses.
    const bool working = (model.m_uFlags & BKTDynamicObject::kWorkingMatrixSet) != 0;
    const KoMatrix44* bone = working ? model.GetWorkingProcWorldMatrixPtrByName(m_uBoneNameHash)
                                     : model.GetWorldMatrixPtrByName(m_uBoneNameHash);
    const KoMatrix44* parent = working ? model.GetParentWorkingProcWorldMatrixPtrByName(m_uBoneNameHash)
                                       : model.GetParentWorldMatrixPtrByName(m_uBoneNameHash);
    const KoMatrix44* original = model.GetOriginalLocalMatrixPtrByName(m_uBoneNameHash);
    if (bone == nullptr || parent == nullptr || original == nullptr)
        return;

    LookAtSolver::LookAtDescriptor d{*bone,
                                     m_vLocalForwardAxis,
                                     m_LimitAngle,
                                     m_bEnabled ? &m_TargetWS : nullptr,
                                     *bone,
                                     m_pmBaseNeckMatrix,
                                     m_pmInverseBaseNeckMatrix};
    LookAtSolver::SolveBoneOrientationForGoal(d, m_fCurrentYaw, m_fCurrentPitch);

    // The turned rotation weighed against the animated one; the bone keeps
    // its place and scale.
    const KoVector3 scale(LookAtCtlRow(bone->GetRowX()).GetLength().v, LookAtCtlRow(bone->GetRowY()).GetLength().v,
                          LookAtCtlRow(bone->GetRowZ()).GetLength().v);
    // A quaternion holds rotation only, so the rows are divided by the animated bone's scale here
    // and multiplied by it again after the blend.
    const auto rotationOf = [&](const KoMatrix44& m) {
        KoMatrix33 r = m.AsKoMatrix33();
        r.SetRowX(r.GetRowX() * KoFloatInVec(1.0f / scale.x));
        r.SetRowY(r.GetRowY() * KoFloatInVec(1.0f / scale.y));
        r.SetRowZ(r.GetRowZ() * KoFloatInVec(1.0f / scale.z));
        KoQuaternion q;
        q.SetTo(r);
        return q;
    };
    KoQuaternion blended;
    rotationOf(*bone).SafeNormalisedLerp(rotationOf(d.ResultBoneWS), m_BlendFactor, blended);
    KoMatrix44 w = blended.GetAsMatrix();
    w.SetRowX(w.GetRowX() * KoFloatInVec(scale.x));
    w.SetRowY(w.GetRowY() * KoFloatInVec(scale.y));
    w.SetRowZ(w.GetRowZ() * KoFloatInVec(scale.z));
    w.SetRowW(bone->GetRowW());
    // Solved for the matrix that, multiplied by the original local and then by the parent's world
    // matrix, gives w again; hence the parent is undone first.
    model.SetLocalProcMatrixOverwrite(m_uBoneNameHash, (w * parent->GetInverse()) * original->GetInverse());

    // Raised after use, so a turn starting from 0 shows the plain animation first: a step of 0.3
    // gives 0, 0.3, 0.6, 0.9, then 1.
    m_BlendFactor = m_BlendFactor < 1.0f ? m_BlendFactor + m_BlendDelta : KoFloatInVec(1.0f);
    if (m_BlendFactor > 1.0f)
        m_BlendFactor = 1.0f;
    if (RacerToolServices::Get().IsCarViewerTestingLookAt())
        Debug_DrawLine3D(LookAtCtlRow(bone->GetRowW()), m_TargetWS, kTestLineColour, kTestLineColour);
}
