// Drawing the current view from the visibility lists, the sky dome and the
// developer views of the volumes.
#include <algorithm>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/material/KoRenderMesh.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoIntersection.h"
#include "engine/tree/KoPrimCollector.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/random/MTRandom.h"
#include "platform/gx/GX.h"
#include "track/vis/VisManager.h"

namespace {

constexpr uint32_t kOutOfVolumeColour = 0xFF0000FF;
constexpr uint32_t kNoDataColour = 0xFF3F3FFF;
// Volumes beyond this number reuse the colours: volume 17 takes colour 1.
constexpr uint32_t kBoxColours = 16;

void DrawOutOfVolumeWarning(uint32_t colour)
{
    Debug_DrawRect2D(0.0f, 0.0f, 1280.0f, 100.0f, colour);
}

// Whether the primitive, in the object space of the branch loaded last,
// lies at least partly in the view.
bool InView(const KoRenderPrimitive& primitive)
{
    const KoClipPlanes& planes = KoGlobalRenderState::ms_CurrentCameraClipPlanes;
    const KoVector4 sphere = primitive.m_CullSphere.Get();
    // The oriented box is tested only when the primitive's flag says it is valid; otherwise the
    // cull sphere decides alone.
    if ((primitive.m_uPrimFlags & KoRenderPrimitive::kFlagObbValid) != 0)
        return KoIntersection::IntersectOBBFrustum(primitive.m_ObbTransform.Get(), primitive.m_Extents.Get(), planes,
                                                   sphere);
    return KoIntersection::IntersectSphereFrustum(planes, sphere);
}

bool CollectorsAccept(KoRenderPrimitive* primitive)
{
    bool drawNow = true;
    // The call stands left of the &&, so each collector is offered the primitive even after an
    // earlier one has returned false. A single false keeps it from being drawn here, and with no
    // collectors it is drawn.
    for (IPrimCollector* c = KoGlobalRenderState::ms_pCurrentPrimCollector; c != nullptr; c = c->m_pNext)
        drawNow = c->AcceptPrimitive(primitive, &g_hwCamera.m_matWorld) && drawNow;
    return drawNow;
}

} // namespace

void VisManager::RenderInstanceRange(uint32_t from, uint32_t to)
{
    // The range is cut at the instance count, and null entries, whose tree or instance could not
    // be had, are passed over.
    for (uint32_t t = from; t < to && t < m_instanceQty; ++t)
        if (m_pInstances[t] != nullptr)
            m_pInstances[t]->Render();
}

const BEU16* VisManager::RenderPVSInstance(const BEU16* list, uint32_t index)
{
    KoRenderInstance* instance = m_pInstances[index];
    const KoRenderTree* tree = instance != nullptr ? instance->m_pTree : nullptr;
    KoRenderInstance::ms_pCurrentInstance = instance;
    if (instance != nullptr) {
        // Listed trees carry no skin: no palette to fill.
        KoGlobalRenderState::ms_PlatformStates.m_pCurrentSkinMatrices = nullptr;
        instance->m_bSkinMatricesCalculated = 0;
        ++KoRenderInstance::m_mainRenderNumInstances;
    }
    // Without an instance no values are consumed and `list` is returned unchanged, which matches
    // how RecordFits walked the record when the lists were checked.
    for (uint32_t b = 0; tree != nullptr && b < tree->m_uNumBranches; ++b) {
        const KoBranch* branch = tree->GetBranch(b);
        if (!branch->IsMesh())
            continue;
        KoRenderMesh* mesh = static_cast<const KoMeshBranch*>(branch)->m_pMesh.get();
        KoRenderTree::ms_uCurrentBranchIndex = b;
        KoRenderMesh::ms_pCurrentMesh = mesh;
        // The world matrix has to be set before the clip planes are updated, because InView tests
        // the primitives in this branch's own space.
        g_hwCamera.SetWorldMatrix(instance->m_pWorldMatrices[b]);
        KoIntersection::UpdateClipPlanes(KoGlobalRenderState::ms_CurrentCameraClipPlanes);
        // The index starts again at zero for each mesh branch: steps 2, 3, -1 visit primitives 2,
        // 5 and 4. Primitives out of view still move it on, as each step counts from the one
        // before. No range test is needed because ListsFitTrees has already walked these lists.
        int32_t primitive = 0;
        for (; static_cast<int16_t>(list->Get()) != VisList::kEnd; ++list) {
            primitive += static_cast<int16_t>(list->Get());
            KoRenderPrimitive* p = mesh->GetPrimitive(static_cast<uint32_t>(primitive));
            if (InView(*p) && CollectorsAccept(p))
                p->Render();
        }
        ++list; // the branch's end mark
    }
    KoRenderMesh::ms_pCurrentMesh = nullptr;
    KoRenderTree::ms_uCurrentBranchIndex = KoRenderTree::kCurrentBranchNone;
    KoRenderInstance::ms_pCurrentInstance = nullptr;
    return list;
}

void VisManager::RenderList(const BEU16* list, uint32_t firstInstance)
{
    // Deltas count from firstInstance: a sky-dome list after 100 static trees with deltas 0 and 2
    // draws instances 100 and 102.
    int32_t instance = static_cast<int32_t>(firstInstance);
    while (static_cast<int16_t>(list->Get()) != VisList::kEnd) {
        instance += static_cast<int16_t>(list->Get());
        // The record starts just after its delta. The pointer returned is at the next delta or the
        // list's end mark, so drawing a record must consume exactly its own values.
        list = RenderPVSInstance(list + 1, static_cast<uint32_t>(instance));
    }
}

void VisManager::RenderVisibleInstances(int32_t volume)
{
    // Without usable lists the whole range is drawn, sky dome included. With them the sky dome is
    // left to RenderSkydome.
    if (!DrawsFromLists()) {
        RenderInstanceRange(0, m_instanceQty);
        return;
    }
    if (!dbgHideStaticGeometry)
        RenderList(List(volume, VisList::kStatic), 0);
    const uint32_t firstAnimated = Static() + Skydome();
    if (!dbgHideAnimatedGeometry) {
        // Runs over the animated trees: hidden count, visible count.
        uint32_t t = firstAnimated;
        const uint32_t end = firstAnimated + Animated();
        // With the first animated tree at 104, 20 of them and runs 3, 2, 4, 1, this draws 107 and
        // 108, then 113, and the call after the loop draws 114 to 123.
        for (const BEU16* runs = List(volume, VisList::kAnimatedRuns); runs[0] != VisList::kRunsEnd && t < end;
             runs += 2) {
            t += runs[0];
            const uint32_t visibleEnd = t + runs[1];
            // A run may reach past the animated trees; the cut keeps it from drawing always-drawn
            // instances that are drawn again below.
            RenderInstanceRange(t, std::min(visibleEnd, end));
            t = visibleEnd;
        }
        // Past the last run everything is visible.
        RenderInstanceRange(t, end);
    }
    if (!dbgHideNonCulledGeometry)
        RenderInstanceRange(firstAnimated + Animated(), Total());
}

void VisManager::RenderInstances()
{
    const uint32_t itemVolumes = m_pData != nullptr ? uint32_t{m_pData->m_itemVolumes.m_volumeQty} : 0;
    // The index is a developer setting, so it is tested against the volume count before use. The
    // distance is to the centre of the box, not its surface.
    if (dbgDistanceItemsVolume >= 0 && static_cast<uint32_t>(dbgDistanceItemsVolume) < itemVolumes) {
        const Volume_t& volume = Volumes(m_pData->m_itemVolumes)[dbgDistanceItemsVolume];
        const KoVector3 d = volume.Centre() - AppFunctions::GetCurrentCamera()->GetPosition();
        dbgItemsVolumeDistance = d.GetLength().GetAsFloat();
    }
    // These views replace the normal drawing: DebugRender draws the visible instances itself, and
    // neither the outside message nor the warning bar follows.
    if (dbgRenderVisVolumes || dbgRenderVisRenderCubes || dbgRenderItemVolumes) {
        if (m_pData == nullptr)
            KoDebugPrint(20, 20, KoDebugPrintColour{255, 63, 63, 255}, "NO VIS DATA !!!");
        else
            DebugRender();
        return;
    }
    if (m_pData != nullptr) {
        KoCamera* camera = AppFunctions::GetCurrentCamera();
        const int32_t volume = FindCameraVolume(camera);
        RenderVisibleInstances(volume);
        // The volume counts as it stands after the developer overrides, so a camera outside is not
        // reported while a lock supplies some other volume.
        NoteCameraOutside(camera, volume == -1);
        if (dbgShowOutOfVolumeWarning && volume == -1)
            DrawOutOfVolumeWarning(kOutOfVolumeColour);
        return;
    }
    RenderInstanceRange(0, m_instanceQty);
    if (dbgShowOutOfVolumeWarning)
        DrawOutOfVolumeWarning(kNoDataColour);
}

void VisManager::NoteCameraOutside(const KoCamera* camera, bool outside)
{
    // Null marks a free slot in the table, so a null camera would match one in the search below.
    if (camera == nullptr)
        return;
    const KoCamera** end = m_apReportedOutside + kCameraCacheSize;
    const KoCamera** reported = std::find(m_apReportedOutside, end, camera);
    // Being inside again frees the slot, so the next time this camera leaves is reported anew.
    if (!outside) {
        if (reported != end)
            *reported = nullptr;
        return;
    }
    if (reported != end)
        return;
    // When no slot is free the message is still printed, but the camera is not remembered.
    if (const KoCamera** free = std::find(m_apReportedOutside, end, nullptr); free != end)
        *free = camera;
    const KoVector3& p = camera->m_Position;
    DebugTTYPrint(tty::kGraphics, "VisManager: a camera outside every camera volume at (%.1f, %.1f, %.1f)\n",
                  static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
}

void VisManager::RenderSkydome()
{
    // Without usable lists RenderVisibleInstances draws the sky-dome trees with all the others, so
    // drawing them here would do it twice.
    if (!DrawsFromLists() || dbgHideSkydomeGeometry)
        return;
    // The call is skipped when the remembered mode is already set, so the variable must change
    // together with the call. Both comparisons are GX_ALWAYS, so the alpha test drops no pixel.
    if (RVL_gAlphaCompareMode != 2) {
        DispEnvSetAlphaTest(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        RVL_gAlphaCompareMode = 2;
    }
    // Depth can be compared before texturing here because the alpha test above rejects nothing.
    if (RVL_gZCompLocMode != 1) {
        GXSetZCompLoc(GX_TRUE);
        RVL_gZCompLocMode = 1;
    }
    RVL_SetPixelBlendModeCached(7);
    RVL_SetZModeCached(true, GX_LEQUAL, false);
    RenderList(List(FindCameraVolume(AppFunctions::GetCurrentCamera()), VisList::kSkydome), Static());
    RenderSet4OpaqueBlending();
}

void VisManager::RenderOBB(const Volume_t& volume, uint32_t colour)
{
    KoVector3 corners[8];
    const KoVector3 centre = volume.Centre();
    // The bits of the corner number choose the side along each axis: corner 5, binary 101, lies at
    // plus x, minus y and plus z of the box.
    for (uint32_t c = 0; c < 8; ++c) {
        KoVector3 p = centre;
        for (uint32_t k = 0; k < 3; ++k) {
            const float along = (c >> k & 1) != 0 ? volume.m_extents[k].Get() : -volume.m_extents[k].Get();
            // The axes are stored by component, so axis k gathers element k of the three arrays.
            p += KoVector3(volume.m_axesXs[k], volume.m_axesYs[k], volume.m_axesZs[k]) * along;
        }
        corners[c] = p;
    }
    // Two triangles a face (corner bits: x 1, y 2, z 4), then the twelve edges.
    static constexpr uint8_t kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    // The four corners of a face are listed in order round it, so the two triangles share the
    // diagonal from the first to the third.
    for (const auto& f : kFaces) {
        Debug_DrawTri3D(corners[f[0]], corners[f[1]], corners[f[2]], colour);
        Debug_DrawTri3D(corners[f[0]], corners[f[2]], corners[f[3]], colour);
    }
    // The low byte is the alpha, so the edges are opaque over the translucent faces.
    const uint32_t edgeColour = colour | 0xFF;
    // An edge joins two corners that differ in one bit and is drawn from the one where that bit is
    // clear, so each appears once. Corner 1 draws to 3 and 5.
    for (uint32_t c = 0; c < 8; ++c)
        for (uint32_t k = 0; k < 3; ++k)
            if ((c >> k & 1) == 0)
                Debug_DrawLine3D(corners[c], corners[c | 1u << k], edgeColour, edgeColour);
}

void VisManager::DebugRender()
{
    static uint32_t s_colours[kBoxColours];
    static bool s_drawn = false;
    // The colours are drawn once and kept, so a box does not change colour from frame to frame.
    if (!s_drawn) {
        // Translucent, so the scene shows through the boxes.
        for (uint32_t& c : s_colours)
            c = (RandDraw.getRandMT_uint32_t() & 0xFFFFFF00u) | 0x40u;
        s_drawn = true;
    }
    // The data are used without a test from here on; RenderInstances calls this only when they are
    // present.
    const int32_t current = FindCameraVolume(AppFunctions::GetCurrentCamera());
    RenderVisibleInstances(current);
    const Volume_t* cameras = Volumes(m_pData->m_cameraVolumes);
    if (dbgRenderVisVolumes)
        for (uint32_t v = 0; v < m_pData->m_cameraVolumes.m_volumeQty; ++v)
            RenderOBB(cameras[v], s_colours[v % kBoxColours]);
    // The current volume can be -1 or a locked index the data lack, so both ends are tested before
    // it is used as an index.
    if (dbgRenderVisRenderCubes && current >= 0 &&
        current < static_cast<int32_t>(m_pData->m_cameraVolumes.m_volumeQty))
        RenderOBB(cameras[current], s_colours[static_cast<uint32_t>(current) % kBoxColours]);
    if (dbgRenderItemVolumes) {
        const Volume_t* items = Volumes(m_pData->m_itemVolumes);
        for (uint32_t v = 0; v < m_pData->m_itemVolumes.m_volumeQty; ++v)
            RenderOBB(items[v], s_colours[v % kBoxColours]);
    }
}
