/*
 * Keeps an object's places in two lists in step with its state: its render list's queue, and the
 * scene manager's active list, which Update takes it off once nothing plays. A flag for each list
 * guards joining and leaving, so a repeated call does nothing. The binding helpers turn a
 * definition's hashes into pointers and leave the object resting on key 0. Update steps the
 * animation first and then decides from the fresh is_on and alpha whether the object stays queued.
 * Groups above an object can hide it, and its direct group adds translation and depth to its own.
 */
#include "ui/objects/CObjectEntry.h"

#include "foundation/DebugTTY.h"
#include "ui/objects/CGroupObject.h"
#include "ui/objects/CScissorObject.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"
#include "ui/system/VrnToolRenderList.h"
#include "ui/viff/ViffLoadSet.h"

using Viff::KeyFrame::KeyFrameData;

CObjectEntry::CObjectEntry(const Viff::Object::TableEntry* entry) : m_pobject_header(entry)
{
    m_RenderListNode.m_pObject = this;
    m_ActiveListNode.m_pObject = this;
    ResolveRenderList(g_scene_manager.m_uCurrentRenderList);
}

CObjectEntry::~CObjectEntry()
{
    // The active list links a node inside this object, so it must leave before its memory goes.
    // The render list is let go last, because leaving its queue still needs the pointer.
    RemoveFromActiveList();
    if (m_bIsInRenderQueue && m_pRenderList != nullptr)
        m_pRenderList->RemoveObject(this);
    m_bIsInRenderQueue = false;
    SetRenderList(nullptr);
}

void CObjectEntry::SetRenderList(VrnToolRenderList* list)
{
    // Each object counts towards one list at a time; binding the same list again takes one off and
    // puts it back.
    if (m_pRenderList != nullptr)
        --m_pRenderList->m_uObjectCount;
    m_pRenderList = list;
    if (list != nullptr)
        ++list->m_uObjectCount;
}

void CObjectEntry::ResolveRenderList(uint32_t hash)
{
    m_uRenderListHash = hash;
    SetRenderList(g_scene_manager.FindRenderList(hash));
}

ViffLoadSet* CObjectEntry::DefinitionSet() const { return m_pobject_header->loadset; }

void CObjectEntry::BindKeyFrames(uint32_t keyframeHash, BEU32& keyframePtr, uint32_t keySize)
{
    ViffLoadSet* set = DefinitionSet();
    CKeyFrameEntry* keys = set != nullptr ? set->m_KeyframeManager.GetKeyFrameEntry(keyframeHash) : nullptr;
    // A set too short for keys of this size is treated as missing, since stepping through it would
    // read past its end.
    if (keys != nullptr && !set->m_KeyframeManager.KeysFit(keys, keySize)) {
        DebugTTYPrint(tty::kVornTool, "CObjectEntry %08x: key-frame set %08x too short for its keys\n",
                      static_cast<uint32_t>(m_pobject_header->hash), keyframeHash);
        keys = nullptr;
    }
    m_pKeyFrameEntry = keys;
    keyframePtr = ToArenaAddress(keys);
    RestOnFirstKey();
}

void CObjectEntry::RestOnFirstKey()
{
    m_bIsPlayingAnimation = false;
    m_bIsStacked = false;
    m_iNumStackedAnims = 0;
    if (m_pKeyFrameEntry != nullptr && m_pKeyFrameEntry->Frames() > 0) {
        const float z = m_KeyFrameState.KeyframeData.zposition;
        m_KeyFrameState.KeyframeData = *m_pKeyFrameEntry->GetKeyFrameData(0);
        // Depth is part of the drawing order, so a changed z asks for a new sort and an equal one
        // does not.
        if (m_KeyFrameState.KeyframeData.zposition.Get() != z)
            VrnToolRenderList::NoteOrderChange();
        m_bIsOn = m_KeyFrameState.KeyframeData.is_on;
    }
    m_uiCurrentKeyFrame = 0.0f;
    m_uOverride = 0;
    m_bDirty = true;
}

void CObjectEntry::BindPointerArea(uint32_t hash, BEU32& pointerAreaPtr)
{
    m_pPointerAreaObject = g_object_manager.GetPointerAreaObject(hash);
    pointerAreaPtr = ToArenaAddress(m_pPointerAreaObject);
}

CScissorObject* CObjectEntry::BindScissor(uint32_t hash, BEArenaPtr<CScissorObject>& scissorPtr)
{
    CScissorObject* scissor = g_object_manager.GetScissorObject(hash);
    scissorPtr = scissor;
    return scissor;
}

void CObjectEntry::CreateObject()
{
    ResolveRenderList(m_uRenderListHash);
    ResetObject(true);
    AddToRenderQueue(false);
}

void CObjectEntry::CreateObjectUnsorted()
{
    ResolveRenderList(m_uRenderListHash);
    ResetObject(false);
    AddToRenderQueueUnsorted(false);
}

void CObjectEntry::KillObject()
{
    RemoveFromRenderQueue(false);
    RemoveFromActiveList();
}

void CObjectEntry::ActivateObject()
{
    // Cleared first, because both calls below refuse an object hidden at scene level.
    m_bIsHiddenAtSceneLevel = false;
    AddToRenderQueue(false);
    AddToActiveList();
}

void CObjectEntry::DeactivateObject()
{
    RemoveFromRenderQueue(false);
    RemoveFromActiveList();
    // While this is set, neither Update nor PlayAnim can queue the object again.
    m_bIsHiddenAtSceneLevel = true;
}

void CObjectEntry::AddToRenderQueue(bool)
{
    // m_bIsVisible is not tested here; IsDrawable looks at that.
    if (m_KeyFrameState.KeyframeData.is_on == 0 || m_bIsInRenderQueue || m_bIsHiddenAtSceneLevel ||
        m_pRenderList == nullptr)
        return;
    m_pRenderList->AddObject(this);
    m_bIsInRenderQueue = true;
}

void CObjectEntry::AddToRenderQueueUnsorted(bool)
{
    if (m_KeyFrameState.KeyframeData.is_on == 0 || m_bIsInRenderQueue || m_bIsHiddenAtSceneLevel ||
        m_pRenderList == nullptr)
        return;
    m_pRenderList->AddObjectUnsorted(this);
    m_bIsInRenderQueue = true;
}

void CObjectEntry::RemoveFromRenderQueue(bool)
{
    if (!m_bIsInRenderQueue)
        return;
    m_pRenderList->RemoveObject(this);
    m_bIsInRenderQueue = false;
}

void CObjectEntry::AddToActiveList()
{
    if (m_bIsInActiveQueue || m_bIsHiddenAtSceneLevel)
        return;
    g_scene_manager.m_ActiveObjectList.AddTail(&m_ActiveListNode);
    m_bIsInActiveQueue = true;
}

void CObjectEntry::RemoveFromActiveList()
{
    if (!m_bIsInActiveQueue)
        return;
    g_scene_manager.m_ActiveObjectList.Remove(&m_ActiveListNode);
    m_bIsInActiveQueue = false;
}

void CObjectEntry::ShowObject(bool affectChildren)
{
    // With affectChildren, an object under a hidden group keeps its flag as it was; one that was
    // visible already still queues.
    if (!(affectChildren && m_pParentPtr != nullptr && !m_pParentPtr->m_bIsVisible))
        m_bIsVisible = true;
    if (m_bIsVisible)
        AddToRenderQueue(false);
}

void CObjectEntry::HideObject(bool)
{
    m_bIsVisible = false;
    RemoveFromRenderQueue(false);
}

void CObjectEntry::ShowObject() { ShowObject(false); }

void CObjectEntry::HideObject() { HideObject(false); }

bool CObjectEntry::ShouldBeDrawn() const
{
    for (const CObjectEntry* o = this; o != nullptr; o = o->m_pParentPtr) {
        if (o->m_KeyFrameState.KeyframeData.is_on == 0)
            return false;
    }
    return true;
}

void CObjectEntry::Update()
{
    if (m_bIsPlayingAnimation && (m_pScene == nullptr || !m_pScene->m_bIsPaused))
        UpdateAnimation();
    // At rest with alpha 0 it leaves the queue. While playing it stays queued even at alpha 0, as
    // long as it is on, so a fade-in keeps its place.
    if (!m_bIsPlayingAnimation && m_KeyFrameState.KeyframeData.a == 0)
        RemoveFromRenderQueue(false);
    else if (ShouldBeDrawn())
        AddToRenderQueue(true);
    else
        RemoveFromRenderQueue(true);
    if (m_bIsInActiveQueue && !m_bIsPlayingAnimation)
        RemoveFromActiveList();
    // A moving clip rectangle forces a rebuild of what it clips.
    if (!m_bDirty && m_pScissorObject != nullptr)
        m_bDirty = m_pScissorObject->m_bDirty;
}

bool CObjectEntry::IsDrawable() const
{
    const CGroupObject* parent = m_pParentPtr;
    if (parent != nullptr && !parent->m_bIsVisible)
        return false;
    if (!m_bIsVisible || m_bIsOn == 0)
        return false;
    // Only a product of 0 stops drawing: alphas 1 and 1 still draw, 255 under a group at 0 does
    // not.
    const uint32_t parentAlpha = parent != nullptr ? uint32_t{parent->m_KeyFrameState.KeyframeData.a} : 255;
    if (uint32_t{m_KeyFrameState.KeyframeData.a} * parentAlpha == 0)
        return false;
    return parent == nullptr || parent->m_KeyFrameState.KeyframeData.is_on != 0;
}

CurrentKeyFrameState* CObjectEntry::GetKeyFrameState()
{
    m_bDirty = true;
    AddToRenderQueue(false);
    return &m_KeyFrameState;
}

void CObjectEntry::GetObjectPosition(VrnVector2& position)
{
    const float w = m_pScene != nullptr ? m_pScene->m_ToolScreenWidth : 0.0f;
    const float h = m_pScene != nullptr ? m_pScene->m_ToolScreenHeight : 0.0f;
    // Key positions are fractions of the scene's size: x 0.5 on a width of 640 gives 320. With no
    // scene only the group's translation remains.
    position.x = m_KeyFrameState.KeyframeData.x * w;
    position.y = m_KeyFrameState.KeyframeData.y * h;
    if (m_pParentPtr != nullptr) {
        position.x += m_pParentPtr->m_myMat.GetRowW().x;
        position.y += m_pParentPtr->m_myMat.GetRowW().y;
    }
}

void CObjectEntry::SetLayer(int layer)
{
    StoreLayer(layer);
    VrnToolRenderList::NoteOrderChange();
}

float CObjectEntry::GetZPosition()
{
    const float z = m_KeyFrameState.KeyframeData.zposition;
    return m_pParentPtr != nullptr ? z + m_pParentPtr->m_myZPosition : z;
}
