// The model viewer's debug drawing: the ground grid, bones, collision
// shapes, primitive boxes with branch tripods, and the outliner's selection
// drawn on its own.
#include "devtools/viewers/ModelViewerDrawing.h"

#include "devtools/debugmenu/KoDebugMenu.h"
#include "devtools/viewers/ModelViewerPreviews.h"
#include "devtools/viewers/ModelViewerState.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/forest/KoBlindData.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "objects/BKTDynamicObject.h"

namespace ModelViewer {

namespace {

// Draws debug shapes for the previews, working from the shared viewer data in spVD. Instances are
// reached through the preview entries' object factories; a walk over an instance's branch tree
// finds the meshes now in use, and callbacks then handle the primitives of each mesh. Highlighting
// works by address: the pointer kept in the selected outliner line is compared with branches,
// meshes and primitives, so its type need not be known. The engine's current branch, and the
// current instance and mesh while the selection is rendered, are statics that are set for the walk
// and reset after it.
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0x00FF00FFu;
constexpr uint32_t kBlue = 0x0000FFFFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kLightGreen = 0x80FF80FFu;
constexpr uint32_t kDarkGreen = 0x007F00FFu;
constexpr uint32_t kLightRed = 0xFF8080FFu;
constexpr uint32_t kDarkRed = 0x7F0000FFu;
// The low byte is alpha: 0x3F is 63 of 255, about a quarter of what the other colours here carry.
constexpr uint32_t kMaximalBoxGreen = 0x00FF003Fu;
// Limits the branches waiting on the stack in WalkBranches, not the depth or size of a tree.
constexpr uint32_t kMaxPending = 256;

// Only the centre goes through the matrix; w is the radius and is passed on as stored.
void DrawSphere(const KoVector4Image& sphere, const KoMatrix44& world, uint32_t colour)
{
    const KoVector3 c = TransformPoint(KoVector3(sphere.x, sphere.y, sphere.z), world);
    Debug_DrawSphere3d(c.x, c.y, c.z, sphere.w, colour);
}

// The selection: the outliner line's object while the outliner shows.
const void* Selection()
{
    const KoDebugMenu* outliner = spVD->pOutliner;
    if (outliner == nullptr || !outliner->IsVisible() || outliner->m_pCurrentItem == nullptr)
        return nullptr;
    // The user data is an address kept as an integer. It is null for lines without an object, such
    // as lights, and then counts as no selection.
    return reinterpret_cast<const void*>(outliner->m_pCurrentItem->m_userData);
}

// Bit 2 decides which other bit counts: while it is clear, bit 1 shows the branch; while it is
// set, bit 4 does. So 1 and 6 are visible, 3 and 4 are hidden.
bool Visible(const KoRenderInstance& instance, uint32_t branch)
{
    const uint8_t v = instance.m_pVisibilityFlags[branch];
    return ((v & 1) != 0 && (v & 2) == 0) || ((v & 2) != 0 && (v & 4) != 0);
}

// Visits the visible branches (the current LOD levels only) with the mesh
// each draws: visit(branch index, branch, mesh or null).
template <typename Visit>
void WalkBranches(const KoRenderInstance& instance, Visit visit)
{
    const KoRenderTree& tree = *instance.m_pTree;
    // An explicit stack replaces recursion. The last branch pushed is visited first, so siblings
    // come out in reverse order, and visitors must not rely on tree order.
    uint16_t stack[kMaxPending];
    uint32_t top = 0;
    stack[top++] = 0;
    while (top != 0) {
        const uint16_t index = stack[--top];
        // Also covers a tree without branches, since index 0 is pushed unchecked. An index past
        // the end would read beyond the branches and world matrices.
        if (index >= tree.m_uNumBranches)
            continue;
        // Set before the LOD choice and the visit, so that engine code called from either finds
        // the branch being handled.
        KoRenderTree::ms_uCurrentBranchIndex = index;
        const KoBranch* branch = tree.GetBranch(index);
        KoRenderMesh* mesh = nullptr;
        const auto push = [&stack, &top](uint16_t at) {
            // A push onto a full stack is dropped, which keeps the write inside the array; that
            // branch and what hangs below it are then not visited.
            if (top < kMaxPending)
                stack[top++] = at;
        };
        if (branch->IsLod()) {
            const KoLodThreshold* level =
                static_cast<const KoLodBranch*>(branch)->GetCurrentLod(instance.m_pWorldMatrices[index]);
            // Without a current level there is neither a mesh nor a child to follow, so the LOD
            // branch is skipped without a visit.
            if (level == nullptr)
                continue;
            if (level->m_uChildBranch != kNoBranch)
                push(level->m_uChildBranch);
            mesh = level->m_pMesh.get();
        } else {
            // Pushes the whole sibling chain of the first child. The range test ends the loop
            // before GetBranch could be asked for a bad index.
            for (uint16_t child = branch->m_uChild; child != kNoBranch && child < tree.m_uNumBranches;
                 child = tree.GetBranch(child)->m_uSibling)
                push(child);
            if (branch->IsMesh())
                mesh = static_cast<const KoMeshBranch*>(branch)->m_pMesh.get();
        }
        // Tested after the children were pushed, so a hidden branch hides its own mesh but not its
        // descendants.
        if (Visible(instance, index))
            visit(index, *branch, mesh);
    }
    KoRenderTree::ms_uCurrentBranchIndex = KoRenderTree::kCurrentBranchNone;
}

class RenderOutlinerPrimCallback final : public IPrimitiveCallBack {
public:
    // The matrix is kept by reference, so it must outlive the callback; the caller passes an
    // element of the instance's own array.
    RenderOutlinerPrimCallback(const void* current, const KoMatrix44* worldMatrices, const KoMatrix44& branchMat)
        : m_pCurrent(current), m_pWorldMatrices(worldMatrices), m_branchMat(branchMat)
    {
    }
    bool Apply(KoRenderPrimitive* primitive) override
    {
        if (primitive != m_pCurrent)
            return true;
        // The primitive is rendered outside its mesh's normal Render, so the branch's world matrix
        // has to be handed to the camera first.
        g_hwCamera.SetWorldMatrix(m_branchMat);
        primitive->Render();
        m_bRendered = true;
        return false;
    }
    const void* m_pCurrent;
    const KoMatrix44* m_pWorldMatrices;
    const KoMatrix44& m_branchMat;
    bool m_bRendered = false;
};

// Draws every primitive's box. forceCurrent lights them all, for when the owning mesh or branch is
// the selection; otherwise only the selected primitive's box is light red.
class PrimOOBBDebugRender final : public IPrimitiveCallBack {
public:
    PrimOOBBDebugRender(const KoMatrix44& localToWorld, const void* current, bool forceCurrent)
        : m_localToWorld(localToWorld), m_pCurrent(current), m_bForceCurrent(forceCurrent)
    {
    }
    bool Apply(KoRenderPrimitive* primitive) override
    {
        const bool lit = m_bForceCurrent || primitive == m_pCurrent;
        Debug_DrawOOBB(m_localToWorld, primitive->m_ObbTransform.Get(), primitive->m_Extents.Get(), lit ? kLightRed : kDarkRed);
        return true;
    }
    const KoMatrix44& m_localToWorld;
    const void* m_pCurrent;
    bool m_bForceCurrent;
};

// Visits the static instances, then each dynamic object's chain of instances. The next pointer is
// read after the visit, so a visitor must not free or unlink the instance it is given.
template <typename Visit>
void ForEachFactoryInstance(BKTObjectFactory& factory, Visit visit)
{
    for (KoRenderInstance* instance = factory.m_pStaticInstanceList; instance != nullptr; instance = instance->m_pNext)
        visit(instance);
    for (BKTDynamicObject* object = factory.m_pObjectList; object != nullptr; object = object->m_pNext)
        for (KoRenderInstance* instance = object->m_pInstance; instance != nullptr; instance = instance->m_pNext)
            visit(instance);
}

} // namespace

void DrawGrid(const KoVector3& a, const KoVector3& b, const KoFloatInVec& size, const KoFloatInVec& step,
              unsigned long colourA, unsigned long colourB)
{
    const float s = size.v;
    // For each t, one line runs along b at offset t on a, and one along a at offset t on b. Size
    // 100 and step 10 give t from -100 to 100, 21 lines each way. The step must be above zero or
    // the loop would not end.
    for (float t = -s; t <= s; t += step.v) {
        Debug_DrawLine3D(a * t - b * s, a * t + b * s, static_cast<unsigned int>(colourA), static_cast<unsigned int>(colourA));
        Debug_DrawLine3D(b * t - a * s, b * t + a * s, static_cast<unsigned int>(colourB), static_cast<unsigned int>(colourB));
    }
}

void DrawGrid()
{
    // A bit per plane, freely combined: 1 is the ground plane x-z, 2 is x-y, 4 is y-z. A setting
    // of 5 draws x-z and y-z, and 0 draws nothing.
    const int g = MenuInt(spVD->pDrawGrid) & 7;
    const KoFloatInVec size(100.0f), step(10.0f);
    const KoVector3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
    if ((g & 1) != 0)
        DrawGrid(x, z, size, step, kRed, kBlue);
    if ((g & 2) != 0)
        DrawGrid(x, y, size, step, kRed, kGreen);
    if ((g & 4) != 0)
        DrawGrid(y, z, size, step, kGreen, kBlue);
}

void DrawBones(const char*)
{
    // Selected-only needs a focused instance; without one, the skeletons of all dynamic objects
    // are drawn as usual. Static instances are not part of that second pass.
    if (MenuInt(spVD->pSelectedOnly) != 0 && spVD->pFocusInstance != nullptr) {
        BKTDynamicObject::DebugDrawInstanceHeirarchy(spVD->pFocusInstance, true);
        return;
    }
    for (int32_t i = 0; i < spVD->maxPreviewForests; ++i)
        for (BKTDynamicObject* object = spVD->pPreviewForests[i].ObjectFactory.m_pObjectList; object != nullptr;
             object = object->m_pNext)
            object->DebugDrawHierarchy();
}

int RenderOutlinerCurrent(KoRenderInstance* instance, void* selection)
{
    if (instance == nullptr || instance->m_pTree == nullptr)
        return 0;
    bool rendered = false;
    KoRenderInstance::ms_pCurrentInstance = instance;
    WalkBranches(*instance, [&](uint32_t index, const KoBranch&, KoRenderMesh* mesh) {
        // The walk cannot be stopped from a visitor, so once the primitive is drawn the remaining
        // branches return here.
        if (mesh == nullptr || rendered)
            return;
        const KoMatrix44& branchMat = instance->m_pWorldMatrices[index];
        // A selected mesh is drawn but does not set rendered, so the search goes on and the mesh
        // appears at every visible branch and instance that uses it. A selected primitive ends the
        // search at its first match.
        if (mesh == selection)
            mesh->Render(instance->m_pWorldMatrices, branchMat);
        KoRenderMesh::ms_pCurrentMesh = mesh;
        RenderOutlinerPrimCallback prims(selection, instance->m_pWorldMatrices, branchMat);
        mesh->ForAllPrimitives(prims);
        KoRenderMesh::ms_pCurrentMesh = nullptr;
        rendered = prims.m_bRendered;
    });
    KoRenderInstance::ms_pCurrentInstance = nullptr;
    return rendered ? 1 : 0;
}

int RenderOutlinerCurrent()
{
    void* selection = const_cast<void*>(Selection());
    if (selection == nullptr)
        return 0;
    for (int32_t i = 0; i < spVD->maxPreviewForests; ++i) {
        bool found = false;
        ForEachFactoryInstance(spVD->pPreviewForests[i].ObjectFactory, [&found, selection](KoRenderInstance* instance) {
            // The short circuit keeps later instances from drawing the primitive again once it was
            // found.
            found = found || RenderOutlinerCurrent(instance, selection) != 0;
        });
        if (found)
            return 1;
    }
    return 0;
}

void RenderPrimOOBBs(KoRenderInstance* instance)
{
    if (instance == nullptr || instance->m_pTree == nullptr)
        return;
    const void* selection = Selection();
    const KoRenderTree& tree = *instance->m_pTree;
    for (uint32_t i = 0; i < tree.m_uNumBranches; ++i) {
        const KoMatrix44& w = instance->m_pWorldMatrices[i];
        // The selected branch gets a tripod three times as long. This loop takes all branches,
        // hidden ones and unused LOD levels included, unlike the walk below.
        const float s = tree.GetBranch(i) == selection ? 3.0f : 1.0f;
        const KoVector3 origin = w.m_vTran.AsKoVector3();
        Debug_DrawLine3D(origin, origin + w.m_vRowX.AsKoVector3() * s, kRed, kRed);
        Debug_DrawLine3D(origin, origin + w.m_vRowY.AsKoVector3() * s, kGreen, kGreen);
        Debug_DrawLine3D(origin, origin + w.m_vRowZ.AsKoVector3() * s, kBlue, kBlue);
    }
    WalkBranches(*instance, [&](uint32_t index, const KoBranch& branch, KoRenderMesh* mesh) {
        if (mesh == nullptr)
            return;
        const KoMatrix44& w = instance->m_pWorldMatrices[index];
        // A LOD branch can hold a mesh per level, so there the mesh itself must be selected; on
        // other branches it is the branch line that lights the sphere and all boxes.
        const bool lit = branch.IsLod() ? mesh == selection : &branch == selection;
        DrawSphere(mesh->m_boundingSphere, w, lit ? kLightGreen : kDarkGreen);
        PrimOOBBDebugRender boxes(w, selection, lit);
        mesh->ForAllPrimitives(boxes);
    });
}

void RenderPrimOOBBs(BKTObjectFactory& factory)
{
    ForEachFactoryInstance(factory, [](KoRenderInstance* instance) { RenderPrimOOBBs(instance); });
}

void RenderCollisionPrims(KoRenderInstance* instance)
{
    if (instance == nullptr || instance->m_pTree == nullptr)
        return;
    const KoRenderTree& tree = *instance->m_pTree;
    for (uint32_t c = 0; c < tree.m_uNumCollisionMeshes; ++c) {
        // The shape's branch index picks the world matrix below, so one outside the tree has to be
        // skipped.
        const KoCollisionMesh* shape = tree.m_ppCollisionMeshes.get()[c].get();
        if (shape == nullptr || shape->m_uBranchIndex >= tree.m_uNumBranches)
            continue;
        const KoMatrix44& w = instance->m_pWorldMatrices[shape->m_uBranchIndex];
        // Type 1 is a sphere and 2 a box; 3 is a collision mesh, of which just the bounding box is
        // drawn, in blue to tell it from a real box.
        switch (shape->m_uType) {
        case 1: DrawSphere(shape->m_Sphere, w, kWhite); break;
        case 2: Debug_DrawOOBB(w, shape->m_OBBTransform.Get(), shape->m_Extents.Get(), kRed); break;
        case 3: Debug_DrawOOBB(w, shape->m_OBBTransform.Get(), shape->m_Extents.Get(), kBlue); break;
        default: break;
        }
    }
    const KoBlindData* blind = tree.m_pBlindData.get();
    const uint8_t* data = blind != nullptr ? blind->GetDataByType(kBlindTypeMaximalCollisionBox) : nullptr;
    if (data == nullptr)
        return;
    const auto* box = reinterpret_cast<const KoBlindData_MaximalTreeCollisionOOBB*>(data);
    // The maximal box is placed by the branch Collide_Node, else by Root. If the tree has neither,
    // the index stays 0xFFFFFFFF, fails the range test below, and the box is drawn with the
    // identity matrix.
    uint32_t placedBy = tree.GetBranchIndex(Hash("Collide_Node"));
    if (placedBy == 0xFFFFFFFFu)
        placedBy = tree.GetBranchIndex(Hash("Root"));
    const KoMatrix44& placement =
        placedBy < tree.m_uNumBranches ? instance->m_pWorldMatrices[placedBy] : KoMatrix44Constants::g_IDENTITY;
    Debug_DrawOOBB(placement, box->Transform(), box->Extents(), kMaximalBoxGreen);
}

void RenderCollisionPrims(BKTObjectFactory& factory)
{
    ForEachFactoryInstance(factory, [](KoRenderInstance* instance) { RenderCollisionPrims(instance); });
}

} // namespace ModelViewer
