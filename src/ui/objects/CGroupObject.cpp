/*
 * Runs a group of objects as one: it creates and adopts children, passes animation, visibility,
 * queueing and scene changes down to them, and works out the matrix, colour and depth they
 * inherit. A child slot may be null, so every walk over the children tests for it. Update advances
 * the group's animation first, then recomputes the render properties from the group downwards, and
 * last queues or unqueues the children. Nested groups combine their own values with their
 * parent's, which must therefore be computed first.
 */
#include "ui/objects/CGroupObject.h"

#include <cmath>

#include "ui/scenes/CKeyFrameEntry.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"
#include "ui/system/VrnToolRenderList.h"
#include "ui/viff/ViffLoadSet.h"

namespace {

// Indices into m_oldParams, the inputs of the last matrix built. The cosine and sine are kept with
// them so that they are recomputed only when needed; kTx and kTy hold the group's own translation,
// before the parent's matrix is applied.
enum OldParam { kRotation, kScaleX, kScaleY, kCos, kSin, kTx, kTy };

// Rounds up to a multiple of 16: 16 stays 16 and 17 becomes 32.
constexpr uint32_t RoundUp16(uint32_t n) { return (n + 15u) & ~15u; }

} // namespace

CGroupObject::CGroupObject(const Viff::Object::TableEntry* entry)
    : CObjectEntry(entry), pgroupobjectdata(reinterpret_cast<Viff::Object::GroupObject*>(entry->index.get()))
{
    // An empty group still gets one slot. The array is zeroed, so slots read as null until
    // CreateChildren fills them.
    const uint32_t count = NumChildren() > 0 ? NumChildren() : 1;
    m_prgChildObjects = new CObjectEntry*[count]();
    BindKeyFrames(pgroupobjectdata->keyframe_hash, pgroupobjectdata->keyframe_ptr,
                  sizeof(Viff::KeyFrame::KeyFrameData));
    BindPointerArea(pgroupobjectdata->pointerarea_hash, pgroupobjectdata->pointerarea_ptr);
}

CGroupObject::~CGroupObject()
{
    delete[] m_prgChildObjects;
    // Out of its queue without touching the children, which their own
    // destruction takes out of theirs.
    m_bIsInRenderQueue = false;
}

// A child that is the group or one of its ancestors (a cycle) is neither
// made nor adopted, and one that a group holds already (another, or this
// one through an earlier slot) is not adopted: its slot stays null.
void CGroupObject::CreateChildren(bool sorted)
{
    const BEU32* hashes = pgroupobjectdata->child_objecthashes;
    // Made again (a duplicate of it was named), the group adopts afresh.
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        // Only links back to this group are cleared. Clearing them also lets the loop below adopt
        // the same children again, since it turns down any child that still has a parent.
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr && child->m_pParentPtr == this) {
            child->m_pParentPtr = nullptr;
            VrnToolRenderList::NoteOrderChange(); // its depth no longer counts the group's
        }
        m_prgChildObjects[i] = nullptr;
    }
    CObjectEntry* previous = nullptr;
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (g_object_manager.IsBeingCreated(hashes[i]))
            continue;
        g_object_manager.CreateObject(hashes[i], m_pobject_header->loadset, sorted);
        // The child is fetched back by its hash, and the slot stays null if the lookup finds none.
        CObjectEntry* child = g_object_manager.GetSmObject(hashes[i]);
        if (child != nullptr && child->m_pParentPtr != nullptr)
            child = nullptr;
        m_prgChildObjects[i] = child;
        if (child == nullptr)
            continue;
        // Siblings link across empty slots: with children A, null and C, A's sibling is C.
        if (previous != nullptr)
            previous->m_pSibling = child;
        child->m_pParentPtr = this;
        VrnToolRenderList::NoteOrderChange();
        previous = child;
    }
}

void CGroupObject::CreateObject() { CreateChildren(true); }

void CGroupObject::CreateObjectUnsorted() { CreateChildren(false); }

void CGroupObject::KillObject()
{
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr) {
            // The slot is emptied first, so the group no longer points at the child while it is
            // being killed.
            m_prgChildObjects[i] = nullptr;
            g_object_manager.KillObject(child->m_key);
        }
    }
}

void CGroupObject::PlayAnim(float start, float loopStart, float end, PLAYBACKTYPE pbtype, int NumLoops,
                            bool AffectChildren)
{
    CObjectEntry::PlayAnim(start, loopStart, end, pbtype, NumLoops, AffectChildren);
    if (AffectChildren) {
        for (uint32_t i = 0; i < NumChildren(); ++i) {
            // Children receive the range the group holds after the base call, not the arguments as
            // they were passed in.
            if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
                child->PlayAnim(m_uiStartKeyFrame, m_uiLoopStartKeyFrame, m_uiEndKeyFrame, pbtype, NumLoops, true);
        }
    }
    m_bDirty = true;
}

void CGroupObject::StopAnim()
{
    // The group stays in the active list for now; its next Update sees the cleared flag and takes
    // it out.
    m_bIsPlayingAnimation = false;
    ObjectAnimationTimer& timer = m_KeyFrameState.AnimTimer;
    timer.AnimStartTime = timer.AnimEndTime = timer.AnimCurrentTime = timer.AnimInterpolant = 0.0f;
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
            child->StopAnim();
    }
}

void CGroupObject::Update()
{
    m_bDirty = true;
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
            child->m_bDirty = true;
    }
    // A paused scene stops only the animation; the rest of the update still runs. A group without
    // a scene animates freely.
    if (m_bIsPlayingAnimation && (m_pScene == nullptr || !m_pScene->m_bIsPaused))
        UpdateAnimation();
    // Tested after the animation step, so an animation that ends in this update also leaves the
    // list in it.
    if (m_bIsInActiveQueue && !m_bIsPlayingAnimation)
        RemoveFromActiveList();
    UpdateRenderProperties();
    if (ShouldBeDrawn())
        AddToRenderQueue(true);
    else
        RemoveFromRenderQueue(true);
}

void CGroupObject::ActivateObject()
{
    // Activation only clears the hidden flags and does not put the group back in the active list,
    // which DeactivateObject takes it out of.
    m_bIsHiddenAtSceneLevel = false;
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
            child->ActivateObject();
    }
}

void CGroupObject::DeactivateObject()
{
    RemoveFromActiveList();
    m_bIsHiddenAtSceneLevel = true;
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
            child->DeactivateObject();
    }
}

void CGroupObject::AddToRenderQueue(bool affectChildren)
{
    // The group's flag records that its children were asked to queue, so nothing happens when they
    // are not to be affected. A group whose key is off keeps its whole subtree out.
    if (!affectChildren || m_bIsInRenderQueue || m_KeyFrameState.KeyframeData.is_on == 0)
        return;
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
            child->AddToRenderQueue(true);
    }
    m_bIsInRenderQueue = true;
}

void CGroupObject::AddToRenderQueueUnsorted(bool affectChildren)
{
    if (!affectChildren || m_bIsInRenderQueue || m_KeyFrameState.KeyframeData.is_on == 0)
        return;
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
            child->AddToRenderQueueUnsorted(true);
    }
    m_bIsInRenderQueue = true;
}

void CGroupObject::RemoveFromRenderQueue(bool affectChildren)
{
    if (!m_bIsInRenderQueue)
        return;
    // Without affectChildren only the group's flag is cleared and the children stay queued.
    if (affectChildren) {
        for (uint32_t i = 0; i < NumChildren(); ++i) {
            if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
                child->RemoveFromRenderQueue(true);
        }
    }
    m_bIsInRenderQueue = false;
}

void CGroupObject::ShowObject(bool affectChildren)
{
    if (affectChildren) {
        for (uint32_t i = 0; i < NumChildren(); ++i) {
            if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
                child->ShowObject();
        }
    }
    m_bIsVisible = true;
}

void CGroupObject::HideObject(bool affectChildren)
{
    if (affectChildren) {
        for (uint32_t i = 0; i < NumChildren(); ++i) {
            if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
                child->HideObject();
        }
    }
    m_bIsVisible = false;
}

void CGroupObject::GetObjectPosition(VrnVector2& position)
{
    // The translation row already includes the parents' transforms, as of the last time the matrix
    // was built.
    position.x = m_myMat.GetRowW().x;
    position.y = m_myMat.GetRowW().y;
}

uint32_t CGroupObject::GetObjectSize()
{
    // Sums the whole subtree. The separately allocated child pointer array is not counted.
    uint32_t size = RoundUp16(sizeof(CGroupObject));
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
            size += child->GetObjectSize();
    }
    return size;
}

void CGroupObject::ResetObject(bool bSort)
{
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
            child->ResetObject(bSort);
    }
    // The children were reset while the group still held its old key. Once it rests on the first
    // key, the properties are recomputed for the whole subtree so that they follow the new state.
    RestOnFirstKey();
    UpdateRenderProperties();
    RemoveFromActiveList();
}

void CGroupObject::FixupPointers()
{
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
            child->FixupPointers();
    }
    BindPointerArea(pgroupobjectdata->pointerarea_hash, pgroupobjectdata->pointerarea_ptr);
}

void CGroupObject::SetScene(const CSceneEntry* scene)
{
    m_pScene = scene;
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
            child->SetScene(scene);
    }
}

void CGroupObject::UpdateRenderProperties()
{
    // The group goes first because a nested group multiplies by its parent's matrix and colour and
    // adds its parent's depth.
    UpdateGroupMatrix();
    for (uint32_t i = 0; i < NumChildren(); ++i) {
        if (CObjectEntry* child = m_prgChildObjects[i]; child != nullptr)
            child->UpdateRenderProperties();
    }
}

// The matrix is rebuilt only when one of its inputs changed, while colour and depth are recomputed
// on each call.
void CGroupObject::UpdateGroupMatrix()
{
    const Viff::KeyFrame::KeyFrameData& key = m_KeyFrameState.KeyframeData;
    // Without a scene the screen size is zero, so the translation comes out as zero too.
    const float w = m_pScene != nullptr ? m_pScene->m_ToolScreenWidth : 0.0f;
    const float h = m_pScene != nullptr ? m_pScene->m_ToolScreenHeight : 0.0f;
    const float rotation = key.rotation;
    const float sx = key.scale_x;
    const float sy = key.scale_y;
    bool rebuild = false;
    // A rebuild count of 0 means the matrix was never built, which forces the first build even if
    // the key equals the cached values.
    if (rotation != m_oldParams[kRotation] || sx != m_oldParams[kScaleX] || sy != m_oldParams[kScaleY] ||
        m_rebuildIteration == 0) {
        m_oldParams[kRotation] = rotation;
        m_oldParams[kScaleX] = sx;
        m_oldParams[kScaleY] = sy;
        m_oldParams[kCos] = std::cos(rotation);
        m_oldParams[kSin] = std::sin(rotation);
        rebuild = true;
    }
    const float c = m_oldParams[kCos];
    const float s = m_oldParams[kSin];
    // Anchors are fractions of the tool screen. With ax 0.5, w 640, scale 2, no rotation and key.x
    // 0, tx is 320 - 640 = -320; the anchor at 320 then maps to 320 * 2 - 320 = 320 and stays put.
    const float ax = pgroupobjectdata->anchor_x;
    const float ay = pgroupobjectdata->anchor_y;
    // Keeps the anchor at (x + ax, y + ay) of the tool screen while the group
    // rotates and scales about it.
    const float tx = (key.x + ax) * w - sx * (c * ax * w - s * ay * h);
    const float ty = (key.y + ay) * h - sy * (s * ax * w + c * ay * h);
    // A parent whose rebuild count differs from the one last seen has a new matrix, so this one
    // must be rebuilt even if its own key is unchanged.
    if (!rebuild)
        rebuild = tx != m_oldParams[kTx] || ty != m_oldParams[kTy] ||
                  (m_pParentPtr != nullptr && m_pParentPtr->m_rebuildIteration != m_lastParentIteration);
    if (rebuild) {
        m_oldParams[kTx] = tx;
        m_oldParams[kTy] = ty;
        // Points are row vectors: the translation is the last row, and the parent's matrix
        // multiplies from the right.
        m_myMat = VrnMatrix(VrnVector4(c * sx, s * sy, 0.0f, 0.0f), VrnVector4(-s * sx, c * sy, 0.0f, 0.0f),
                            VrnVector4(0.0f, 0.0f, 1.0f, 0.0f), VrnVector4(tx, ty, 0.0f, 1.0f));
        // The count goes 0, 3, 5, 7 and stays odd, so it cannot return to 0, the mark of a matrix
        // never built.
        m_rebuildIteration = (m_rebuildIteration + 2) | 1;
    }
    m_myColour = VrnVector4(static_cast<float>(key.r), static_cast<float>(key.g), static_cast<float>(key.b),
                            static_cast<float>(key.a));
    const float oldZ = m_myZPosition;
    m_myZPosition = key.zposition;
    if (m_pParentPtr != nullptr) {
        // Without a rebuild m_myMat already contains the parent's matrix, and multiplying again
        // would apply it twice.
        if (rebuild) {
            m_lastParentIteration = m_pParentPtr->m_rebuildIteration;
            m_myMat = m_myMat * m_pParentPtr->m_myMat;
        }
        m_myZPosition += m_pParentPtr->m_myZPosition;
        const VrnVector4& p = m_pParentPtr->m_myColour;
        // Each channel is scaled to 0..1, multiplied and scaled back: 255 under a parent's 128
        // gives 128. The parent's colour already includes its own ancestors'.
        m_myColour = VrnVector4(255.0f * (m_myColour.x / 255.0f) * (p.x / 255.0f),
                                255.0f * (m_myColour.y / 255.0f) * (p.y / 255.0f),
                                255.0f * (m_myColour.z / 255.0f) * (p.z / 255.0f),
                                255.0f * (m_myColour.w / 255.0f) * (p.w / 255.0f));
    }
    // The children's depths count the group's.
    if (m_myZPosition != oldZ)
        VrnToolRenderList::NoteOrderChange();
}
