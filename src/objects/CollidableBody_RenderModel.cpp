// Collision from a body's render model: shapes from the model's collision
// volumes or its bounds, objects that follow animated branches, and placing
// a body on a branch.
#include <cmath>

#include "collision/body/CollidableBody.h"
#include "collision/CollisionGameServices.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeGroup.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "engine/forest/KoBlindData.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/BigEndian.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "objects/BKTDynamicObject.h"
#include "objects/MeshCollector.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/setup/SetupManager.h"

namespace {

// A record shape of this type asks for the model's shapes; it shares its
// value with the group type.
constexpr eEmCollShapeType eNO_TYPE = eGROUP_TYPE;
constexpr uint32_t kMainObjectName = 0x556F6D98; // Hash("MAIN")
// The type of a record the viewers add: what the model viewer collides.
constexpr uint32_t kViewerPhysObjectType = 0x20;
// A model box sits this far above the middle of the model's bounds, metres.
constexpr float kModelBoxRaise = 0.1f;

// The branch world matrix of the model named `branchHash`, or null.
KoMatrix44* BranchMatrix(const BKTDynamicObject* dynObj, uint32_t branchHash)
{
    if (dynObj == nullptr || dynObj->m_pInstance == nullptr || dynObj->m_pInstance->m_pTree == nullptr)
        return nullptr;
    const KoRenderInstance& instance = *dynObj->m_pInstance;
    const uint32_t index = instance.m_pTree->GetBranchIndex(branchHash);
    return index < instance.m_pTree->m_uNumBranches ? &instance.m_pWorldMatrices[index] : nullptr;
}

// The attached group of the model's collision volumes named like the record,
// each following its branch unless `detach`; null when none matches.
EmCollShape* VolumeGroup(BKTDynamicObject& dynObj, const EmCollisionObjSetup& os, bool detach)
{
    const KoRenderInstance& instance = *dynObj.m_pInstance;
    const KoRenderTree& tree = *instance.m_pTree;
    auto* group = new EmCollAttachedShapeGroup(static_cast<int32_t>(tree.m_uNumCollisionMeshes));
    for (uint32_t i = 0; i < tree.m_uNumCollisionMeshes; ++i) {
        const KoCollisionMesh& cm = *tree.m_ppCollisionMeshes.get()[i];
        if (cm.m_uHash != os.m_uNameHash)
            continue;
        if (cm.m_uBranchIndex >= tree.m_uNumBranches) {
            DebugTTYPrint(tty::kGame, "Collision volume %u of tree 0x%08X names branch %u of %u: skipped\n", i,
                          tree.GetRootHash(), cm.m_uBranchIndex, tree.m_uNumBranches);
            continue;
        }
        EmCollShape* shape = nullptr;
        if (cm.m_uType == KoCollisionMesh::kSphere)
            shape = new EmCollShapeSphere(cm.m_Sphere.Get().w);
        else if (cm.m_uType == KoCollisionMesh::kBox)
            shape = new EmCollShapeBox(cm.m_Extents.Get().AsKoVector3());
        if (shape == nullptr)
            continue;
        KoMatrix44* branch = &instance.m_pWorldMatrices[cm.m_uBranchIndex];
        if (!detach) {
            shape->m_pWorldTransformOverrideMatrix = branch;
            dynObj.AddLogicBone(tree.GetBranch(cm.m_uBranchIndex)->m_uHashValue);
        }
        shape->SetTransformOverride(shape->m_pWorldTransformOverrideMatrix != nullptr);
        group->AddShape(cm.m_OBBTransform.Get() * *branch, shape);
    }
    if (group->GetNumShapes() == 0) {
        delete group;
        return nullptr;
    }
    if (tree.m_pBlindData.get() != nullptr) {
        if (const uint8_t* data = tree.m_pBlindData->GetDataByType(kBlindTypeMaximalCollisionBox)) {
            const auto* box = reinterpret_cast<const KoBlindData_MaximalTreeCollisionOOBB*>(data);
            group->SetOOBB(box->Transform(), box->Extents());
        }
    }
    return group;
}

// One box round every mesh of the model, with the local transform that puts
// it there from the model's root; null for a model without meshes.
EmCollShape* ModelBox(const KoRenderInstance& instance, KoMatrix44& local)
{
    MeshCollector bounds(&instance);
    instance.m_pTree->ForAllMeshes(bounds);
    if (!bounds.HasBounds()) {
        DebugTTYPrint(tty::kGame, "Tree 0x%08X has no meshes to make a collision box of: no box\n",
                      instance.m_pTree->GetRootHash());
        return nullptr;
    }
    const KoVector3 half = (bounds.mMax - bounds.mMin) * 0.5f;
    const KoVector3 centre = bounds.mMin + half;
    const KoVector3 root = instance.m_pWorldMatrices[0].GetRowW().AsKoVector3();
    local = KoMatrix44Constants::g_IDENTITY;
    local.SetTranslation(centre - root + KoVector3(0.0f, kModelBoxRaise, 0.0f));
    return new EmCollShapeBox(half);
}

// Column `c` of the matrix's 3x3.
KoVector3 Column(const KoMatrix44& m, int c)
{
    const KoVector4 column = c == 0 ? m.GetColumnX() : c == 1 ? m.GetColumnY() : m.GetColumnZ();
    return column.AsKoVector3();
}

// The rotation of `m` with its columns made orthonormal (Gram-Schmidt in
// order x, y, z); false when the columns do not span space.
bool OrthonormalRotation(const KoMatrix44& m, KoMatrix33& rotation)
{
    KoVector3 axis[3];
    for (int c = 0; c < 3; ++c) {
        KoVector3 v = Column(m, c);
        for (int k = 0; k < c; ++k)
            v -= axis[k] * (v.DotProduct(axis[k]).v / axis[k].GetLengthSquared().v);
        const float length = std::sqrt(v.GetLengthSquared().v);
        if (!(length > 0.0f) || !std::isfinite(length))
            return false;
        axis[c] = v * (1.0f / length);
    }
    rotation = KoMatrix33(KoVector3(axis[0].x, axis[1].x, axis[2].x), KoVector3(axis[0].y, axis[1].y, axis[2].y),
                          KoVector3(axis[0].z, axis[1].z, axis[2].z));
    return true;
}

} // namespace

void CollidableBody::SetupAllNoTypeCollisionObjects(BKTDynamicObject* dynObj)
{
    if (dynObj == nullptr)
        return;
    dynObj->ClearLogicBones();
    CollidableBodySetup* setup = SetupManager::SafelyCastToCollidableBodySetup(m_pSetupObject);
    if (dynObj->m_pInstance == nullptr || dynObj->m_pInstance->m_pTree == nullptr || setup == nullptr)
        return;
    if (setup->m_uEmCollisionObjSetupNum == 0 &&
        CollisionGameServices::Get().GetGameType() == CollisionGameServices::kGameTypeViewer) {
        if (EmCollisionObjSetup* os = setup->AddEmCollisionObjSetup(kMainObjectName)) {
            os->AddEmCollisionShapeSetup(eNO_TYPE);
            os->m_uPhysObjectType = kViewerPhysObjectType;
        }
    }
    const KoRenderInstance& instance = *dynObj->m_pInstance;
    const KoRenderTree& tree = *instance.m_pTree;
    const bool detach = GetFlag(kCollisionShapesDetachAnimations);
    for (EmCollisionObjSetup* os = setup->GetNextEmCollisionObjSetup(nullptr); os != nullptr;
         os = setup->GetNextEmCollisionObjSetup(os)) {
        const EmCollisionShapeSetup* first = os->GetNextEmCollisionShapeSetup(nullptr);
        if (os->m_uEmCollisionShapeSetupNum == 0 || first == nullptr || first->m_eShapeType != eNO_TYPE)
            continue;
        KoMatrix44 local = KoMatrix44Constants::g_IDENTITY;
        EmCollShape* shape =
            tree.m_uNumCollisionMeshes > 0 ? VolumeGroup(*dynObj, *os, detach) : ModelBox(instance, local);
        if (shape == nullptr)
            continue;
        auto* o = new EmCollisionObject(os);
        o->SetShape(shape);

        bool attached = false;
        for (const char* name : {"Collide_Node", "Root"}) {
            const uint32_t hash = Hash(name);
            if (KoMatrix44* branch = BranchMatrix(dynObj, hash)) {
                if (!detach) {
                    o->m_pBranchAttachmentTransform = branch;
                    dynObj->AddLogicBone(hash);
                }
                attached = true;
                break;
            }
        }
        const KoFloatInVec scale =
            attached || os->m_uAttachedTo_BranchNameHash != 0 ? KoFloatInVec(1.0f) : setup->m_fScaleFactor;
        FinaliseEmCollisionObjectSetup(o, local, setup->m_fMass, scale);
    }
}

void CollidableBody::FixupBranchCollisionAttachments(BKTDynamicObject* dynObj)
{
    if (dynObj == nullptr || dynObj->m_pInstance == nullptr || dynObj->m_pInstance->m_pTree == nullptr)
        return;
    const KoRenderTree& tree = *dynObj->m_pInstance->m_pTree;
    for (EmCollisionObject* o = m_EmCollisionObjectList.GetFirst(); o != nullptr; o = m_EmCollisionObjectList.GetNext(o)) {
        const EmCollShape* shape = o->GetEffectiveShape();
        const EmCollisionObjSetup* os = o->m_pSetupObj;
        // Attached groups follow their branches shape by shape.
        if (shape == nullptr || shape->GetType() == eATTACHED_GROUP_TYPE || os == nullptr ||
            os->m_uAttachedTo_BranchNameHash == 0)
            continue;
        if (os->m_uAttachedTo_TreeNameHash != 0 && os->m_uAttachedTo_TreeNameHash != tree.GetRootHash())
            continue;
        if (KoMatrix44* branch = BranchMatrix(dynObj, os->m_uAttachedTo_BranchNameHash)) {
            o->m_pBranchAttachmentTransform = branch;
            dynObj->AddLogicBone(os->m_uAttachedTo_BranchNameHash);
        }
    }
}

KoMatrix44* CollidableBody::GetBranchTransformMatrix(BKTDynamicObject* dynObj, uint32_t branchHash)
{
    return BranchMatrix(dynObj, branchHash);
}

void CollidableBody::TakeOrthonormalPose(const KoMatrix44& frame)
{
    // A frame squashed flat (or all zero) has no rotation to take: the body
    // stands upright there.
    KoMatrix33 rotation = KoMatrix33Constants::g_IDENTITY;
    if (!OrthonormalRotation(frame, rotation))
        rotation = KoMatrix33Constants::g_IDENTITY;
    const KoVector3 position = frame.GetRowW().AsKoVector3();
    m_mWorldTransform = KoMatrix44(KoVector4(rotation.m_vRowX, 0.0f), KoVector4(rotation.m_vRowY, 0.0f),
                                   KoVector4(rotation.m_vRowZ, 0.0f), KoVector4(position, 1.0f));
    m_vPosition = position;
    KoQuaternion q;
    q.SetTo(rotation);
    m_qRotation = KoQuaternion(q.GetAsVector4().GetNormalised());
    m_bWorldTransformDirty = false;
    m_bVisVolumeDirty = true;
    m_bWorldInvInertiaKept = false;
}

bool CollidableBody::MoveToBranchTransform(BKTDynamicObject* dynObj, uint32_t branchHash)
{
    const KoMatrix44* branch = BranchMatrix(dynObj, branchHash);
    if (branch == nullptr)
        return false;
    TakeOrthonormalPose(*branch);
    m_vScale = KoVector3(1.0f, 1.0f, 1.0f);
    SetFlag(kWasRepositionedThisFrame, true);
    m_vOldPosition = m_vPosition;
    m_qOldRotation = m_qRotation;
    return true;
}
