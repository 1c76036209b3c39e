#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector4.h"
#include "foundation/memory/VornSortList.h"

class KoEmitterInstance;
class KoLightGroup;
class KoRenderInstance;
struct KoRenderMesh;
struct KoRenderPrimitive;

// A draw the game queues: a function and its object, sorted by layer.
struct KoRenderCallback {
    void (*m_pCallback)(void*) = nullptr;
    void* m_pCallbackObject = nullptr;
    uint32_t m_uLayer = 0;
};

// One queued draw with the state current when it was queued: a primitive
// node when m_pPrimitive is set, an emitter node when m_pEmitter is, else a
// callback node.
struct KoSortedRenderNode {
    KoMatrix44 m_WorldTransform;
    uint32_t m_layer; // larger draws earlier
    float m_fDist;    // squared distance to the eye, by DepthSort
    KoRenderInstance* m_pInstance;
    KoRenderMesh* m_pMesh;
    KoRenderPrimitive* m_pPrimitive;
    KoEmitterInstance* m_pEmitter;
    void (*m_pCallback)(void*);
    void* m_pCallbackObject;
    KoLightGroup* m_pLightGroup;
    float* m_pCurrentSkinMatrices;
    uint16_t m_uBranchIndex;
    VornSortListHook<KoSortedRenderNode> m_VornSortListHook_DepthListHook;
};

// Draws queued while the scene is drawn, sorted and drawn later: nodes from
// one array allocated once, linked in queue order.
class KoRenderList {
public:
    explicit KoRenderList(unsigned int uMaxSize);
    ~KoRenderList();
    KoRenderList(const KoRenderList&) = delete;
    KoRenderList& operator=(const KoRenderList&) = delete;

    // A full list drops the draw; for a primitive the high-water mark then
    // reads capacity + 1, so the owner can report the overflow.
    void Add(KoRenderPrimitive* const primitive, const KoMatrix44* const world);
    // At the emitter's branch (the matrix argument is not read).
    void Add(KoEmitterInstance* const emitter, const KoMatrix44* const world);
    void Add(KoRenderCallback& callback, const KoMatrix44* const world);
    void Clear();
    unsigned int Size() const { return m_uNumNodesUsed; }

    // Highest layer first, near to far within a layer; equal keys keep their
    // order. `eye` is the camera position with w = 1.
    void DepthSort(const KoVector4& eye);
    // From the tail: lowest layer first, far to near, alpha blended with Z
    // tested but not written; the opaque defaults afterwards.
    void DrawAlphaPass();
    // Primitive nodes, head to tail, opaque; the state is not restored.
    void DrawRefraction();
    // Primitive nodes' bloom passes, head to tail.
    void DrawBloom();

    using List = VornSortList<KoSortedRenderNode, &KoSortedRenderNode::m_VornSortListHook_DepthListHook>;
    List m_PrimList;
    uint32_t m_uNumNodesUsed = 0;
    uint32_t m_uMaxNodeCount;
    KoSortedRenderNode* m_pListNodes;
    uint32_t m_uMaxNodesUsed = 0;

private:
    // The next free node, filled with the state current now, or null.
    KoSortedRenderNode* Take(uint32_t layer, const KoMatrix44* world);
};
