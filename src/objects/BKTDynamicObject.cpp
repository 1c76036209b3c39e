/*
 * Keeps an object's pose as two snapshots, from the latest logic step and the one before, and
 * blends them for each drawn frame. UpdatePosition stores the snapshots; preparing turns them into
 * a world matrix, lets the animator and the procedural matrices pose the branches, and then
 * updates the chain of render instances. Render and RenderShadow draw what was last prepared, so
 * preparing has to come first in a frame. The flags in m_uFlags, shared by these steps, decide
 * which of them run.
 */
#include "objects/BKTDynamicObject.h"

#include <cstring>
#include <emmintrin.h>

#include "engine/animation/KoBaseAnimator.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "foundation/memory/debug/LiveObjects.h"
#include "framework/GameTime.h"
#include "objects/BaseProceduralAnimationComponent.h"

// Both orientations start as all zeros, which is not a rotation. UpdatePosition supplies real ones
// and sets kPoseDriven in the same call.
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
    // The object owns the whole chain of instances, not just the head. The link is read before its
    // instance is deleted.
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
    // An unknown tree needs no test here, as the other overload returns null for a null tree.
    return pForest != nullptr ? CreateObject(pForest->GetTree(treeHash), name, pOverride) : nullptr;
}

BKTDynamicObject* BKTDynamicObject::CreateObject(const KoRenderTree* pTree, const char* name, KoMatrix44* pOverride)
{
    if (pTree == nullptr)
        return nullptr;
    // The instance is made before the object, so a failure here leaves nothing to free.
    KoRenderInstance* instance = pTree->CreateInstance(Hash(name), false);
    if (instance == nullptr)
        return nullptr;
    auto* object = new BKTDynamicObject(name);
    object->m_pInstance = instance;
    // The instance then reads the caller's matrix directly, so that matrix must live as long as it
    // is in use. WorldTransformAt points the instance back at the object's own matrix, so the
    // override ends once a pose is driven.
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
    // A snap makes both snapshots equal, so any blend gives the new pose and the object doesn't
    // slide in from its old place.
    if ((m_uFlags & kSnapPending) != 0 || snap) {
        m_uFlags &= ~kSnapPending;
        m_vOldPosition = m_vPosition = position;
        m_qOldOrientation = m_qOrientation = orientation;
        m_uLastUpdatedOnFrame = step;
    } else {
        // Every call of one logic step keeps the step before as the previous
        // snapshot.
        if (m_uLastUpdatedOnFrame != step) {
            // If step 10 sets pose A, and step 11 sets B and then C, the snapshots end as A and C:
            // the second call of step 11 replaces B without moving it into the old snapshot.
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
    // From now on Enable and ApplyTransforms rebuild the world matrix from the snapshots.
    m_uFlags |= kPoseDriven;
}

// Four lanes at once, each lane doing the operations of the scalar form in
// its order, 1 - 2(yy + zz), 2(xy + zw) and so on, with 2a as a + a: the
// same bits as one float at a time, for fewer instructions. The scale
// multiplies a zero w too (0 * s), and the offset adds in x, y, z order.
void BKTDynamicObject::SetWorldTransform(const KoVector3& p, const KoQuaternion& q)
{
    // A quarter turn about z, q = (0, 0, 0.707, 0.707), has squares 0, 0, 0.5, 0.5. That gives d =
    // 0, 0, 1, s = 1, 0, 0 and t = -1, 0, 0, so at scale 1 the rows are (0, 1, 0), (-1, 0, 0) and
    // (0, 0, 1).
    const __m128 v = _mm_loadu_ps(&q.GetAsVector4().x);
    const __m128 squares = _mm_mul_ps(v, v); // xx, yy, zz, ww
    // xy, xz, yz and zw, yw, xw
    const __m128 pairs = _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 0)),
                                    _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 2, 2, 1)));
    const __m128 withW = _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2)),
                                    _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)));
    // d: 1 - 2(yy + zz), 1 - 2(xx + zz), 1 - 2(xx + yy)
    const __m128 halfD = _mm_add_ps(_mm_shuffle_ps(squares, squares, _MM_SHUFFLE(3, 0, 0, 1)),
                                    _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(3, 1, 2, 2)));
    const __m128 diagonal = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_add_ps(halfD, halfD));
    const __m128 halfS = _mm_add_ps(pairs, withW);
    const __m128 halfT = _mm_sub_ps(pairs, withW);
    const __m128 sum = _mm_add_ps(halfS, halfS);  // s: 2(xy + zw), 2(xz + yw), 2(yz + xw)
    const __m128 diff = _mm_add_ps(halfT, halfT); // t: 2(xy - zw), 2(xz - yw), 2(yz - xw)
    // The fourth lane of the sums holds leftovers from w * w. This mask clears it, so the three
    // axis rows end with w = 0.
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    // A shuffle takes two lanes from each of its sources, so the values a row needs as a pair are
    // first brought into one register. Each row then takes a single shuffle.
    const __m128 dsLow = _mm_unpacklo_ps(diagonal, sum);                                        // d0 s0 d1 s1
    const __m128 tdLow = _mm_unpacklo_ps(diff, diagonal);                                       // t0 d0 t1 d1
    const __m128 st = _mm_shuffle_ps(sum, diff, _MM_SHUFFLE(2, 2, 1, 1));                       // s1 s1 t2 t2
    const __m128 rowX = _mm_mul_ps(_mm_and_ps(_mm_shuffle_ps(dsLow, diff, _MM_SHUFFLE(1, 1, 1, 0)), xyz),
                                   _mm_set1_ps(m_vScaling.x)); // d0 s0 t1
    const __m128 rowY = _mm_mul_ps(_mm_and_ps(_mm_shuffle_ps(tdLow, sum, _MM_SHUFFLE(2, 2, 3, 0)), xyz),
                                   _mm_set1_ps(m_vScaling.y)); // t0 d1 s2
    const __m128 rowZ = _mm_mul_ps(_mm_and_ps(_mm_shuffle_ps(st, diagonal, _MM_SHUFFLE(2, 2, 2, 0)), xyz),
                                   _mm_set1_ps(m_vScaling.z)); // s1 t2 d2
    // The model sits at the offset in the object's rotated and scaled frame.
    __m128 tran = _mm_add_ps(_mm_setr_ps(p.x, p.y, p.z, 1.0f), _mm_mul_ps(rowX, _mm_set1_ps(m_vOffset.x)));
    // The rows already contain the scale, so an offset of 1.5 at scale 2 moves the model 3 units
    // along that axis.
    tran = _mm_add_ps(tran, _mm_mul_ps(rowY, _mm_set1_ps(m_vOffset.y)));
    tran = _mm_add_ps(tran, _mm_mul_ps(rowZ, _mm_set1_ps(m_vOffset.z)));
    // x, y, z of the sum, w 1
    tran = _mm_shuffle_ps(tran, _mm_unpackhi_ps(tran, _mm_set1_ps(1.0f)), _MM_SHUFFLE(1, 0, 1, 0));
    // Each store writes four floats, w included. The unaligned form puts no demand on where the
    // matrix lies.
    _mm_storeu_ps(&m_mWorldTransform.m_vRowX.x, rowX);
    _mm_storeu_ps(&m_mWorldTransform.m_vRowY.x, rowY);
    _mm_storeu_ps(&m_mWorldTransform.m_vRowZ.x, rowZ);
    _mm_storeu_ps(&m_mWorldTransform.m_vTran.x, tran);
}

// Blends from the old snapshot at t = 0 to the new one at t = 1. The orientation is blended in a
// straight line and then brought back to unit length.
void BKTDynamicObject::WorldTransformAt(float t)
{
    const KoVector4& q0 = m_qOldOrientation.GetAsVector4();
    KoVector4 q = q0 + (m_qOrientation.GetAsVector4() - q0) * KoFloatInVec(t);
    // Halfway between two orientations a quarter turn apart, the squared length is about 0.854, so
    // the blend is scaled up by about 1.08. The sign flip in UpdatePosition keeps the two within a
    // half turn, so for unit quaternions the squared length stays at 0.5 or more and the root is
    // never taken of zero.
    q = q * KoFloatInVec(KoRecipSqrtEstimate(q.GetLengthSquared().v));
    SetWorldTransform(m_vOldPosition + (m_vPosition - m_vOldPosition) * KoFloatInVec(t), KoQuaternion(q));
    // Only the head of the chain is pointed at this matrix.
    if (m_pInstance != nullptr) {
        m_pInstance->m_pWorldTransform = &m_mWorldTransform;
        m_pInstance->m_bOverrideMatrix = 0;
    }
}

const KoMatrix44* BKTDynamicObject::GetWorldTransform() const
{
    // The instance's matrix comes first because it may be an override from CreateObject, which
    // m_mWorldTransform knows nothing of.
    if (m_pInstance != nullptr && m_pInstance->m_pWorldTransform != nullptr)
        return m_pInstance->m_pWorldTransform;
    return &m_mWorldTransform;
}

void BKTDynamicObject::Enable()
{
    // There is no frame fraction here, so the newest snapshot is used as it stands. It has to be
    // built before the instances below read it.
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
    // The next UpdatePosition then snaps. Otherwise an object switched off at x = 0 and next
    // placed at x = 100 could be drawn at 50 on its way.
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

// The order matters: the object's matrix first, then the animation, then the procedural matrices
// over it, and last the instances' world transforms, which have to see the finished branches.
void BKTDynamicObject::ApplyTransforms(const KoFloatInVec& t)
{
    if ((m_uFlags & kPoseDriven) != 0)
        WorldTransformAt(t.GetAsFloat());
    // The animator needs both flags: kAnimate alone lets it update but not pose the branches here.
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
    // Done after the world transforms so that they are up to date by then. It doesn't depend on
    // kAnimate, so a halted animator still gets the call.
    if (m_pAnimator != nullptr)
        m_pAnimator->UpdateAudioMatrices();
}

void BKTDynamicObject::PrepareForRendering(const KoFloatInVec& t, uint32_t controlFlags)
{
    if ((m_uFlags & kEnabled) != 0)
        Prepare(t, controlFlags);
}

// Advances the animation and prepares in one call; with `update` false it does the same as
// PrepareForRendering.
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
    // With this flag the matrices stay as they were last built, while the emitters below still
    // advance.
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

// The test shared by Render and RenderShadow. Preparing looks at kEnabled but not at kHidden, so a
// hidden object keeps its pose current and can be shown again at once.
bool BKTDynamicObject::Drawn() const
{
    if ((m_uFlags & kEnabled) == 0)
        return false;
    // An animation outside its frame bounds hides the whole object, unless kIgnoreFrameBounds is
    // set.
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
    // Passes the same test as Render but leaves out the trails.
    for (KoRenderInstance* i = m_pInstance; i != nullptr; i = i->m_pNext)
        i->RenderShadow();
}

// `object` must not be null and `data` must point at the frame fraction as a KoFloatInVec; neither
// is tested here.
void BKTDynamicObject::PrepareForRenderingCommand(void* object, void* data)
{
    static_cast<BKTDynamicObject*>(object)->PrepareForRendering(*static_cast<const KoFloatInVec*>(data), 0);
}

void BKTDynamicObject::RenderCommand(void* object, void*) { static_cast<BKTDynamicObject*>(object)->Render(); }

// Ghosts are drawn exactly as RenderCommand draws.
void BKTDynamicObject::RenderGhostCommand(void* object, void* data) { RenderCommand(object, data); }

// -- Branches and instances ----------------------------------------------------

void BKTDynamicObject::SetBranchVisibility(uint32_t branchHash, KoRenderInstance::VisibilityOverideTypes visibility,
                                           bool recursive)
{
    if (m_pInstance == nullptr || m_pInstance->m_pTree == nullptr)
        return;
    const uint32_t index = m_pInstance->GetBranchIndex(branchHash);
    // An index outside the tree's branches is taken as a hash the model doesn't have, and nothing
    // changes.
    if (index < m_pInstance->m_pTree->m_uNumBranches)
        SetBranchVisibilityByIndex(static_cast<int>(index), visibility, recursive);
}

void BKTDynamicObject::SetBranchVisibilityByIndex(int branch, KoRenderInstance::VisibilityOverideTypes visibility,
                                                  bool recursive)
{
    // Just negative numbers are turned away, so the caller has to keep `branch` below the tree's
    // branch count.
    if (m_pInstance == nullptr || branch < 0)
        return;
    if (recursive)
        m_pInstance->SetBranchVisibilityRecursive(branch, visibility);
    else
        m_pInstance->SetBranchVisibility(static_cast<unsigned>(branch), visibility);
}

// Returns the first instance in the chain with this hash, or null if there is none.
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
    // One estimate, taken at `position`, serves each emitter of the head instance. A negative
    // result leaves their lighting as it was.
    const float brightness = ms_pfnSHBrightnessEstimate(waypoint, position);
    if (brightness < 0.0f)
        return;
    for (uint32_t e = 0; e < m_pInstance->m_pTree->m_uNumEmitters; ++e)
        if (KoEmitterInstance* emitter = m_pInstance->m_ppEmitterInstances[e]; emitter != nullptr)
            emitter->OverrideSHLighting(brightness);
}

// Covers the whole chain, unlike the lighting call above. Slots without an emitter are passed
// over.
void BKTDynamicObject::InvalidateEmitters()
{
    for (KoRenderInstance* i = m_pInstance; i != nullptr; i = i->m_pNext)
        for (uint32_t e = 0; e < i->m_pTree->m_uNumEmitters; ++e)
            if (KoEmitterInstance* emitter = i->m_ppEmitterInstances[e]; emitter != nullptr)
                emitter->m_bLastPositionIsValid = false;
}
