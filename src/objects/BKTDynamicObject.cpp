#include "objects/BKTDynamicObject.h"

#include <cstring>

#include "engine/animation/KoBaseAnimator.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "foundation/memory/debug/LiveObjects.h"
#include "framework/GameTime.h"
#include "objects/BaseProceduralAnimationComponent.h"

BKTDynamicObject::BKTDynamicObject(const char* name)
    : m_uFlags(kInitialFlags), m_uHashName(Hash(name)), m_vOffset(0.0f, 0.0f, 0.0f), m_vScaling(1.0f, 1.0f, 1.0f),
      m_vOldPosition(0.0f, 0.0f, 0.0f), m_vPosition(0.0f, 0.0f, 0.0f),
      m_qOldOrientation(KoQuaternionConstants::ALLZERO()), m_qOrientation(KoQuaternionConstants::ALLZERO()),
      // Read before the first pose (an inactive racer's model centres the
      // environment map): at the origin, never whatever the memory held.
      m_mWorldTransform(KoMatrix44Constants::g_IDENTITY)
{
    LiveObjects<BKTDynamicObject>::Add(this);
}

BKTDynamicObject::~BKTDynamicObject()
{
    LiveObjects<BKTDynamicObject>::Remove(this);
    while (m_pInstance != nullptr) {
        KoRenderInstance* next = m_pInstance->m_pNext;
        delete m_pInstance;
        m_pInstance = next;
    }
    delete m_pAnimator;
    delete[] m_amWorkingProcWorldMatrices;
    delete[] m_amOriginalLocalMatrices;
    delete[] m_pLocalProcMatricesTransform;
    delete[] m_pLocalProcMatricesFlags;
    delete[] m_auLogicBones;
    m_uNumProcMatrices = 0;
    m_uNumLogicBones = 0;
    DestroyTrails();
}

BKTDynamicObject* BKTDynamicObject::CreateObject(const KoRenderForest* pForest, uint32_t treeHash, const char* name,
                                                 KoMatrix44* pOverride)
{
    return pForest != nullptr ? CreateObject(pForest->GetTree(treeHash), name, pOverride) : nullptr;
}

BKTDynamicObject* BKTDynamicObject::CreateObject(const KoRenderTree* pTree, const char* name, KoMatrix44* pOverride)
{
    if (pTree == nullptr)
        return nullptr;
    KoRenderInstance* instance = pTree->CreateInstance(Hash(name), false);
    if (instance == nullptr)
        return nullptr;
    auto* object = new BKTDynamicObject(name);
    object->m_pInstance = instance;
    if (pOverride != nullptr) {
        instance->m_pWorldTransform = pOverride;
        instance->m_bOverrideMatrix = 0;
    }
    return object;
}

// -- Pose ---------------------------------------------------------------------

void BKTDynamicObject::UpdatePosition(const KoVector3& position, const KoQuaternion& orientation, bool snap)
{
    const uint32_t step = GameTime::GetLogicFrameCount();
    if ((m_uFlags & kSnapPending) != 0 || snap) {
        m_uFlags &= ~kSnapPending;
        m_vOldPosition = m_vPosition = position;
        m_qOldOrientation = m_qOrientation = orientation;
        m_uLastUpdatedOnFrame = step;
    } else {
        // Every call of one logic step keeps the step before as the previous
        // snapshot.
        if (m_uLastUpdatedOnFrame != step) {
            m_vOldPosition = m_vPosition;
            m_qOldOrientation = m_qOrientation;
            m_uLastUpdatedOnFrame = step;
        }
        m_vPosition = position;
        m_qOrientation = orientation;
        // q and -q are one rotation: interpolate the short way.
        if (m_qOldOrientation.GetAsVector4().DotProduct(orientation.GetAsVector4()).v < 0.0f)
            m_qOldOrientation.m_Quat = m_qOldOrientation.m_Quat * KoFloatInVec(-1.0f);
    }
    m_uFlags |= kPoseDriven;
}

void BKTDynamicObject::SetWorldTransform(const KoVector3& p, const KoQuaternion& q)
{
    const KoVector4& v = q.GetAsVector4();
    const float x = v.x, y = v.y, z = v.z, w = v.w;
    const KoVector4 rowX = KoVector4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f) *
                           KoFloatInVec(m_vScaling.x);
    const KoVector4 rowY = KoVector4(2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f) *
                           KoFloatInVec(m_vScaling.y);
    const KoVector4 rowZ = KoVector4(2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f) *
                           KoFloatInVec(m_vScaling.z);
    // The model sits at the offset in the object's rotated and scaled frame.
    KoVector4 tran = KoVector4(p, 1.0f) + rowX * KoFloatInVec(m_vOffset.x) + rowY * KoFloatInVec(m_vOffset.y) +
                     rowZ * KoFloatInVec(m_vOffset.z);
    tran.w = 1.0f;
    m_mWorldTransform = KoMatrix44(rowX, rowY, rowZ, tran);
}

void BKTDynamicObject::WorldTransformAt(float t)
{
    const KoVector4& q0 = m_qOldOrientation.GetAsVector4();
    KoVector4 q = q0 + (m_qOrientation.GetAsVector4() - q0) * KoFloatInVec(t);
    q = q * KoFloatInVec(KoRecipSqrtEstimate(q.GetLengthSquared().v));
    SetWorldTransform(m_vOldPosition + (m_vPosition - m_vOldPosition) * KoFloatInVec(t), KoQuaternion(q));
    if (m_pInstance != nullptr) {
        m_pInstance->m_pWorldTransform = &m_mWorldTransform;
        m_pInstance->m_bOverrideMatrix = 0;
    }
}

const KoMatrix44* BKTDynamicObject::GetWorldTransform() const
{
    if (m_pInstance != nullptr && m_pInstance->m_pWorldTransform != nullptr)
        return m_pInstance->m_pWorldTransform;
    return &m_mWorldTransform;
}

void BKTDynamicObject::Enable()
{
    if ((m_uFlags & kPoseDriven) != 0)
        WorldTransformAt(1.0f);
    m_uFlags |= kEnabled;
    if (m_pInstance != nullptr)
        m_pInstance->Enable();
    // Brought up to date at once, with the parents' scale.
    for (KoRenderInstance* i = m_pInstance; i != nullptr; i = i->m_pNext)
        i->UpdateWorldTransforms();
}

void BKTDynamicObject::Disable()
{
    m_uFlags = (m_uFlags | kSnapPending) & ~kEnabled;
    if (m_pInstance != nullptr)
        m_pInstance->Disable();
}

// -- Per frame ----------------------------------------------------------------

void BKTDynamicObject::Update(bool update)
{
    if ((m_uFlags & kEnabled) != 0 && update)
        UpdateAnimation();
}

void BKTDynamicObject::UpdateAnimation()
{
    if ((m_uFlags & kAnimate) != 0 && m_pAnimator != nullptr)
        m_pAnimator->Update();
}

void BKTDynamicObject::UpdateProceduralAnimator()
{
    if (m_pProceduralAnimator != nullptr)
        m_pProceduralAnimator->Update();
}

void BKTDynamicObject::ResetProceduralAnimator()
{
    if (m_pProceduralAnimator != nullptr)
        m_pProceduralAnimator->Reset();
}

void BKTDynamicObject::ApplyTransforms(const KoFloatInVec& t)
{
    if ((m_uFlags & kPoseDriven) != 0)
        WorldTransformAt(t.GetAsFloat());
    if ((m_uFlags & kAnimatorPrepare) != 0 && m_pAnimator != nullptr && (m_uFlags & kAnimate) != 0)
        m_pAnimator->PrepareForRendering(t);
    if (m_uNumProcMatrices != 0 && (m_uFlags & kProcedural) != 0) {
        // The component sets this frame's matrices, then they are applied
        // over what the animation wrote.
        if (m_pProceduralAnimator != nullptr)
            m_pProceduralAnimator->PrepareForRendering(t);
        if (m_pLocalProcMatricesTransform != nullptr)
            ApplyProceduralMatrices();
    }
    for (KoRenderInstance* i = m_pInstance; i != nullptr; i = i->m_pNext) {
        if ((m_uFlags & kNoParentScale) != 0)
            i->UpdateWorldTransformsNoParentScale();
        else
            i->UpdateWorldTransforms();
    }
    if (m_pAnimator != nullptr)
        m_pAnimator->UpdateAudioMatrices();
}

void BKTDynamicObject::PrepareForRendering(const KoFloatInVec& t, uint32_t controlFlags)
{
    if ((m_uFlags & kEnabled) != 0)
        Prepare(t, controlFlags);
}

void BKTDynamicObject::UpdateAndPrepareForRendering(const KoFloatInVec& t, uint32_t controlFlags, bool update)
{
    if ((m_uFlags & kEnabled) == 0)
        return;
    if (update)
        UpdateAnimation();
    Prepare(t, controlFlags);
}

void BKTDynamicObject::Prepare(const KoFloatInVec& t, uint32_t controlFlags)
{
    if ((controlFlags & kPrepareNoTransforms) == 0)
        ApplyTransforms(t);
    // The emitters advance even while hidden, but not while the game is
    // paused.
    if (m_pInstance != nullptr && !GameTime::IsPaused())
        m_pInstance->StaticUpdate(GameTime::ms_fActualLastFrameTime);
}

void BKTDynamicObject::CameraPrepareForRendering(const KoFloatInVec& t, void* object)
{
    if (object != nullptr)
        static_cast<BKTDynamicObject*>(object)->PrepareForRendering(t, 0);
}

bool BKTDynamicObject::Drawn() const
{
    if ((m_uFlags & kEnabled) == 0)
        return false;
    if (m_pAnimator != nullptr && (m_uFlags & kIgnoreFrameBounds) == 0 && m_pAnimator->IsAnimOutOfFrameBounds())
        return false;
    return (m_uFlags & kHidden) == 0;
}

void BKTDynamicObject::Render()
{
    if (!Drawn())
        return;
    for (KoRenderInstance* i = m_pInstance; i != nullptr; i = i->m_pNext)
        i->Render();
    RenderTrails();
}

void BKTDynamicObject::RenderShadow()
{
    if (!Drawn())
        return;
    for (KoRenderInstance* i = m_pInstance; i != nullptr; i = i->m_pNext)
        i->RenderShadow();
}

void BKTDynamicObject::PrepareForRenderingCommand(void* object, void* data)
{
    static_cast<BKTDynamicObject*>(object)->PrepareForRendering(*static_cast<const KoFloatInVec*>(data), 0);
}

void BKTDynamicObject::RenderCommand(void* object, void*) { static_cast<BKTDynamicObject*>(object)->Render(); }

void BKTDynamicObject::RenderGhostCommand(void* object, void* data) { RenderCommand(object, data); }

// -- Branches and instances ----------------------------------------------------

void BKTDynamicObject::SetBranchVisibility(uint32_t branchHash, KoRenderInstance::VisibilityOverideTypes visibility,
                                           bool recursive)
{
    if (m_pInstance == nullptr || m_pInstance->m_pTree == nullptr)
        return;
    const uint32_t index = m_pInstance->GetBranchIndex(branchHash);
    if (index < m_pInstance->m_pTree->m_uNumBranches)
        SetBranchVisibilityByIndex(static_cast<int>(index), visibility, recursive);
}

void BKTDynamicObject::SetBranchVisibilityByIndex(int branch, KoRenderInstance::VisibilityOverideTypes visibility,
                                                  bool recursive)
{
    if (m_pInstance == nullptr || branch < 0)
        return;
    if (recursive)
        m_pInstance->SetBranchVisibilityRecursive(branch, visibility);
    else
        m_pInstance->SetBranchVisibility(static_cast<unsigned>(branch), visibility);
}

KoRenderInstance* BKTDynamicObject::FindInstance(uint32_t nameHash) const
{
    for (KoRenderInstance* i = m_pInstance; i != nullptr; i = i->m_pNext)
        if (i->m_uNameHash == nameHash)
            return i;
    return nullptr;
}

void BKTDynamicObject::EnableEmitters()
{
    if (m_pInstance != nullptr)
        m_pInstance->EnableEmitters();
}

void BKTDynamicObject::DisableEmitters()
{
    if (m_pInstance != nullptr)
        m_pInstance->DisableEmitters();
}

void BKTDynamicObject::ApplySHLightingToEmitters(const Viff::NavData::NavWaypoint* waypoint, const KoVector3& position)
{
    if (m_pInstance == nullptr || m_pInstance->m_ppEmitterInstances == nullptr || waypoint == nullptr ||
        ms_pfnSHBrightnessEstimate == nullptr)
        return;
    const float brightness = ms_pfnSHBrightnessEstimate(waypoint, position);
    if (brightness < 0.0f)
        return;
    for (uint32_t e = 0; e < m_pInstance->m_pTree->m_uNumEmitters; ++e)
        if (KoEmitterInstance* emitter = m_pInstance->m_ppEmitterInstances[e]; emitter != nullptr)
            emitter->OverrideSHLighting(brightness);
}

void BKTDynamicObject::InvalidateEmitters()
{
    for (KoRenderInstance* i = m_pInstance; i != nullptr; i = i->m_pNext)
        for (uint32_t e = 0; e < i->m_pTree->m_uNumEmitters; ++e)
            if (KoEmitterInstance* emitter = i->m_ppEmitterInstances[e]; emitter != nullptr)
                emitter->m_bLastPositionIsValid = false;
}
