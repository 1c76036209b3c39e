/*
 * Queues draws that must wait, then replays them in sorted order. Each queued node keeps a copy of
 * the world matrix and pointers to the mesh, instance, light group and skin palette current at
 * that moment, because those globals will have moved on by drawing time. The nodes come from one
 * fixed block that Clear hands out afresh. DepthSort has to run after the last Add and before
 * DrawAlphaPass, which relies on the list's order.
 */
#include "engine/tree/KoRenderList.h"

#include <new>

#include "engine/camera/KoHWCamera.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/particles/KoEmitterData.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/particles/KoRenderEmitterInstance.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/memory/AppFunctions.h"

namespace {

constexpr uint32_t kInsertionSortBelow = 10;

// Higher layers sort first and, within a layer, nearer nodes. Equal nodes compare false both ways,
// as a sort's strict ordering needs.
bool Before(const KoSortedRenderNode* a, const KoSortedRenderNode* b)
{
    return a->m_layer > b->m_layer || (a->m_layer == b->m_layer && a->m_fDist < b->m_fDist);
}

// The drawing state a node was queued with.
void MakeCurrent(const KoSortedRenderNode& node)
{
    KoRenderMesh::ms_pCurrentMesh = node.m_pMesh;
    KoRenderInstance::ms_pCurrentInstance = node.m_pInstance;
    KoRenderTree::ms_uCurrentBranchIndex = node.m_uBranchIndex;
    g_hwCamera.SetWorldMatrix(node.m_WorldTransform);
}

// Leaves no pointer to a queued mesh or instance behind after a pass. The camera's world matrix
// stays that of the last node drawn.
void ClearCurrent()
{
    KoRenderMesh::ms_pCurrentMesh = nullptr;
    KoRenderInstance::ms_pCurrentInstance = nullptr;
    KoRenderTree::ms_uCurrentBranchIndex = KoRenderTree::kCurrentBranchNone;
}

} // namespace

KoRenderList::KoRenderList(unsigned int uMaxSize) : m_uMaxNodeCount(uMaxSize)
{
    void* block = AppFunctions::Aligned_Allocate(16, uMaxSize * sizeof(KoSortedRenderNode));
    m_pListNodes = static_cast<KoSortedRenderNode*>(block);
    if (m_pListNodes == nullptr) {
        // With a limit of 0, Take returns null before it can touch the missing block.
        m_uMaxNodeCount = 0; // every draw is dropped
        return;
    }
    for (uint32_t i = 0; i < uMaxSize; ++i)
        new (&m_pListNodes[i]) KoSortedRenderNode{};
}

// Frees the raw block without running node destructors, so a node must not own anything.
KoRenderList::~KoRenderList() { AppFunctions::Aligned_Free(m_pListNodes); }

// Hands out the next node of the block and links it at the tail, or returns null when the block is
// used up. The kind pointers start null because nodes are reused after Clear, and the draw passes
// choose their action by which one is set.
KoSortedRenderNode* KoRenderList::Take(uint32_t layer, const KoMatrix44* world)
{
    if (m_uNumNodesUsed >= m_uMaxNodeCount)
        return nullptr;
    KoSortedRenderNode* node = &m_pListNodes[m_uNumNodesUsed++];
    node->m_WorldTransform = world != nullptr ? *world : KoMatrix44Constants::IDENTITY();
    node->m_layer = layer;
    node->m_fDist = 0.0f;
    node->m_pInstance = KoRenderInstance::ms_pCurrentInstance;
    node->m_pMesh = nullptr;
    node->m_pPrimitive = nullptr;
    node->m_pEmitter = nullptr;
    node->m_pCallback = nullptr;
    node->m_pCallbackObject = nullptr;
    node->m_pLightGroup = KoLightManager::ms_pCurrentLightGroup;
    // Only the pointer is kept, so the palette's memory has to last until the node is drawn.
    node->m_pCurrentSkinMatrices = KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices;
    node->m_uBranchIndex = KoRenderTree::kCurrentBranchNone;
    m_PrimList.AddTail(node);
    return node;
}

void KoRenderList::Add(KoRenderPrimitive* const primitive, const KoMatrix44* const world)
{
    KoSortedRenderNode* node = Take(primitive->m_layer, world);
    if (node == nullptr) {
        // One past the limit marks an overflow: with 256 nodes the peak reads 257, which a fitting
        // count cannot reach, and Clear never lowers it.
        m_uMaxNodesUsed = m_uMaxNodeCount + 1;
        return;
    }
    node->m_pMesh = KoRenderMesh::ms_pCurrentMesh;
    node->m_pPrimitive = primitive;
    node->m_uBranchIndex = static_cast<uint16_t>(KoRenderTree::ms_uCurrentBranchIndex);
}

void KoRenderList::Add(KoEmitterInstance* const emitter, const KoMatrix44* const)
{
    const KoRenderInstance* instance = emitter->m_pRenderInstance;
    // The caller's matrix is ignored; the emitter's own branch supplies the position, or the
    // identity when its instance has no matrices.
    const KoMatrix44* at = instance->m_pWorldMatrices != nullptr
                               ? &instance->m_pWorldMatrices[emitter->m_pFileEmitter->m_uBranchIndex]
                               : nullptr;
    if (KoSortedRenderNode* node = Take(static_cast<uint32_t>(emitter->m_pFileEmitter->m_layer), at); node != nullptr)
        node->m_pEmitter = emitter;
}

void KoRenderList::Add(KoRenderCallback& callback, const KoMatrix44* const world)
{
    if (KoSortedRenderNode* node = Take(callback.m_uLayer, world); node != nullptr) {
        node->m_pCallback = callback.m_pCallback;
        node->m_pCallbackObject = callback.m_pCallbackObject;
    }
}

void KoRenderList::Clear()
{
    if (m_uMaxNodesUsed < m_uNumNodesUsed)
        m_uMaxNodesUsed = m_uNumNodesUsed;
    m_uNumNodesUsed = 0;
    // Resets only the list's ends; links left in old nodes do not matter, since Take adds them
    // anew.
    m_PrimList = List{};
}

void KoRenderList::DepthSort(const KoVector4& eye)
{
    for (KoSortedRenderNode* n = m_PrimList.GetFirst(); n != nullptr; n = List::GetNext(n)) {
        KoVector4 p = n->m_WorldTransform.m_vTran;
        // A primitive is measured from its bounding box centre taken into world space, since its
        // geometry may lie far from the branch's origin.
        if (n->m_pPrimitive != nullptr)
            p = n->m_pPrimitive->m_ObbTransform.m_vTran.Get().MatrixMultiply(n->m_WorldTransform);
        const KoVector4 d = p - eye;
        // Squared distance orders the same as distance and saves a root: an offset of (3, 0, 4)
        // gives 25.
        n->m_fDist = d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
    }
    const uint32_t count = m_PrimList.GetCount();
    if (count < 2)
        return;
    // Lists of 2 to 9 nodes take the insertion sort, 10 or more the section sort.
    if (count < kInsertionSortBelow)
        m_PrimList.insertionSort(Before);
    else
        m_PrimList.sortSection(m_PrimList.GetFirst(), count, Before);
}

void KoRenderList::DrawAlphaPass()
{
    KoLightGroup* lights = KoLightManager::ms_pCurrentLightGroup;
    RVL_ReleaseAlphaTest();
    // Depth is tested but not written, so blended surfaces do not hide one another.
    RVL_SetZModeCached(true, GX_LEQUAL, false);
    RVL_SetPixelBlendModeCached(kBlendAlpha);
    // Walks from the tail, giving lowest layer first and farthest first within it. Sorted nodes
    // (layer 2, 25), (layer 1, 9), (layer 1, 100) draw as 100, 9, then layer 2.
    for (KoSortedRenderNode* n = m_PrimList.GetLast(); n != nullptr; n = n->m_VornSortListHook_DepthListHook.m_pPrev) {
        if (n->m_pLightGroup != KoLightManager::ms_pCurrentLightGroup)
            KoLightManager::SetCurrentLightGroup(n->m_pLightGroup);
        MakeCurrent(*n);
        if (n->m_pPrimitive != nullptr) {
            KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices = n->m_pCurrentSkinMatrices;
            n->m_pPrimitive->Render();
        } else if (n->m_pEmitter != nullptr) {
            KoRenderEmitterInstance::SetRenderState();
            n->m_pEmitter->Render();
            KoRenderEmitterInstance::UnsetRenderState();
        } else if (n->m_pCallback != nullptr) {
            n->m_pCallback(n->m_pCallbackObject);
        }
    }
    RVL_SetPunchThroughAlphaTest();
    RVL_SetPixelBlendModeCached(kBlendOpaque);
    RVL_SetZModeCached(true, GX_LEQUAL, true);
    ClearCurrent();
    // Queued nodes may have switched the group, so the caller's is put back.
    if (KoLightManager::ms_pCurrentLightGroup != lights)
        KoLightManager::SetCurrentLightGroup(lights);
}

void KoRenderList::DrawRefraction()
{
    RVL_ReleaseAlphaTest();
    RVL_SetPixelBlendModeCached(kBlendOpaque);
    RVL_SetZModeCached(true, GX_LEQUAL, false);
    for (KoSortedRenderNode* n = m_PrimList.GetFirst(); n != nullptr; n = List::GetNext(n)) {
        // Emitters and callbacks have no part in this pass.
        if (n->m_pPrimitive == nullptr)
            continue;
        MakeCurrent(*n);
        n->m_pPrimitive->Render();
    }
    ClearCurrent();
}

void KoRenderList::DrawBloom()
{
    for (KoSortedRenderNode* n = m_PrimList.GetFirst(); n != nullptr; n = List::GetNext(n)) {
        if (n->m_pPrimitive == nullptr)
            continue;
        MakeCurrent(*n);
        KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices = n->m_pCurrentSkinMatrices;
        n->m_pPrimitive->RenderBloom();
    }
    ClearCurrent();
}
