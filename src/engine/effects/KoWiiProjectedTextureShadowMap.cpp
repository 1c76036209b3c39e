/*
 * Draws a group of casters into a small texture and lays it over the collision mesh as a shadow.
 * RenderSetUp takes the texel memory, aims the hardware camera along the light and builds the
 * matrix from world positions to texture coordinates; the caller then draws its casters and calls
 * RenderSetDown. RenderProjector, run between the two static GX state calls, draws the mesh
 * triangles under the shadow with that matrix. Its first call gathers them through
 * FindUniqueTrianglesInVolume and later calls reuse the list until the next RenderSetUp.
 */
#include "engine/effects/KoWiiProjectedTextureShadowMap.h"

#include <cmath>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "foundation/maths/KoFloatInVec.h"
#include "platform/ConsoleArithmetic.h"

namespace {

using Viff::CollisionData::kTriangleFlag_Barrier;
using Viff::CollisionData::OctreeNode_V1_1;
using Viff::CollisionData::Triangle;

// The octree walk's explicit stack; a deeper tree loses its further nodes.
constexpr uint32_t kOctreeStack = 256;
// The field of view the distance limits were tuned for (60 degrees).
constexpr float kDefaultFov = 1.0472f;

bool Overlap(const Aabb& a, const Aabb& b)
{
    return a.m_vMins.x <= b.m_vMaxs.x && b.m_vMins.x <= a.m_vMaxs.x && a.m_vMins.y <= b.m_vMaxs.y &&
           b.m_vMins.y <= a.m_vMaxs.y && a.m_vMins.z <= b.m_vMaxs.z && b.m_vMins.z <= a.m_vMaxs.z;
}

KoVector3 AsVector3(const KoVector4Image& v) { return KoVector3(v.x, v.y, v.z); }

float Distance(const KoVector3& a, const KoVector3& b)
{
    const KoVector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Octant `slot` of `box`: bit 0 of the slot takes the upper half in x, bit 1
// in y, bit 2 in z.
Aabb Octant(const Aabb& box, uint32_t slot)
{
    const KoVector3 mid((box.m_vMins.x + box.m_vMaxs.x) * 0.5f, (box.m_vMins.y + box.m_vMaxs.y) * 0.5f,
                        (box.m_vMins.z + box.m_vMaxs.z) * 0.5f);
    // Starts as the parent box and pulls one side in to the middle on each axis. For a box from 0
    // to 8 on each axis, slot 5 gives x 4..8, y 0..4, z 4..8.
    Aabb child = box;
    (slot & 1 ? child.m_vMins.x : child.m_vMaxs.x) = mid.x;
    (slot & 2 ? child.m_vMins.y : child.m_vMaxs.y) = mid.y;
    (slot & 4 ? child.m_vMins.z : child.m_vMaxs.z) = mid.z;
    return child;
}

struct PendingNode {
    uint32_t node;
    Aabb box;
};

} // namespace

// At the default field of view the distance is unchanged. A distance of 100 at 1.2972 radians
// gives 100 + 0.25 * 4 * 100 / 5 = 120, already past kFadeDistance.
float KoShadowViewDistance(float distance, float fov)
{
    return distance + (fov - kDefaultFov) * 4.0f * distance / 5.0f;
}

// Walks down from pool entry 0, the root, to the value or a free child link. Entries are appended
// in order of arrival and the tree is not rebalanced: 7, 3, 9 become entries 0, 1 and 2, with 1
// and 2 as the children of 0.
bool ProjUniqueIndexList::Insert(int value)
{
    int* link = nullptr;
    if (m_numIndices > 0) {
        int n = 0;
        for (;;) {
            Index& node = m_indexPool[n];
            if (value == node.m_value)
                return false;
            link = value < node.m_value ? &node.m_less : &node.m_greater;
            if (*link < 0)
                break;
            n = *link;
        }
    }
    // Checked before the parent's link is written, so a full pool leaves the tree as it was.
    if (m_numIndices >= kCapacity)
        return false;
    m_indexPool[m_numIndices] = Index{value, -1, -1};
    if (link != nullptr)
        *link = m_numIndices;
    ++m_numIndices;
    return true;
}

KoWiiProjectedTextureShadowMap::KoWiiProjectedTextureShadowMap() { m_SceneExtents.Set(10.0f); }

KoWiiProjectedTextureShadowMap::~KoWiiProjectedTextureShadowMap()
{
    delete m_pRenderTarget;
    if (m_pTextureResource != nullptr) {
        // The texels were temporary memory: only the record and its hardware
        // object go.
        m_pTextureResource->m_pImageData = nullptr;
        KoRenderTextureResource::Destroy(m_pTextureResource);
    }
}

// Creates the record and the target but no texels, which RenderSetUp takes for each use. With
// bMip, a request for 128 x 128 makes a 64 x 64 texture.
void KoWiiProjectedTextureShadowMap::Initialise(GXTexFmt fmt, unsigned int uWidth, unsigned int uHeight, bool bMip)
{
    const uint32_t width = bMip ? uWidth / 2 : uWidth;
    const uint32_t height = bMip ? uHeight / 2 : uHeight;
    m_pTextureResource = new KoRenderTextureResource();
    m_pTextureResource->Init(fmt, width, height);
    m_pRenderTarget = new KoRenderTarget(m_pTextureResource, bMip);
    // The map relies on the clear after each copy, not on one before drawing.
    m_pRenderTarget->ClearOnCopyOnly(GXColor{0, 0, 0, 255});
    m_pRenderTarget->m_BorderPixelSize = 4;
}

bool KoWiiProjectedTextureShadowMap::RenderSetUp(KoVector3* pTarget, float fSceneRadius, KoVector4* pShadoLightDirn,
                                                 GXColor* pShadowLightColor)
{
    const float r = fSceneRadius;
    m_TargetPos = *pTarget;
    m_SceneExtents.Set(r);

    KoRenderTextureResource& texture = *m_pTextureResource;
    const uint32_t bytes = GXGetTexBufferSize(texture.GetWidth(), texture.GetHeight(), texture.m_texinfo.format,
                                              GX_FALSE, 0);
    auto* texels = static_cast<uint8_t*>(KoTempAllocMem2(static_cast<int>(bytes), true));
    texture.m_pImageData = texels;
    m_DoneTriangleList = false;
    m_triangleIndices.Reset();
    if (texels == nullptr) {
        m_uTempAllocInstance = 0;
        return false;
    }
    // Remembers which session the texels belong to; RenderProjector skips the map once the session
    // has changed, as the memory is then no longer its own.
    m_uTempAllocInstance = KoTempAllocGetSession();
    texture.ReInitForHW();

    m_pRenderTarget->Set();
    RVL_SetZModeCached(true, GX_LEQUAL, true);
    GXSetChanMatColor(GX_COLOR0A0, *pShadowLightColor);

    const KoVector3 dir(pShadoLightDirn->x, pShadoLightDirn->y, pShadoLightDirn->z);
    // The eye stands two radii up the light, which needs a direction of unit length. With r = 10
    // it is 20 from the target, and the projection below covers depths 9 to 31 and 11 to each
    // side, a margin of a tenth around the radius.
    const KoVector3 eye = m_TargetPos - dir * KoFloatInVec(2.0f * r);
    KoMatrix44 view;
    view.SetLookAt(eye, m_TargetPos, KoVector3(0.0f, 1.0f, 0.0f));
    g_hwCamera.SetViewMatrix(view);
    // Distance-based choices while the casters are drawn refer to the shadow
    // camera.
    KoCamera* camera = AppFunctions::GetCurrentCamera();
    m_oldKoCameraPos = camera->m_Position;
    camera->m_Position = eye;

    const float h = 1.1f * r;
    KoMatrix44 projection;
    projection.SetOrthographic(h, -h, -h, h, 0.9f * r, 3.1f * r);
    g_hwCamera.SetProjectionOrthoMatrix(projection);

    Mtx lightOrtho;
    // The scales and offsets of 0.5 map light space -h..h to 0..1: x = 0 gives 0.5 and x = h gives
    // 1. Top and bottom are swapped so that y = h lands on t = 0. The view matrix is read back
    // from g_hwCamera, so it must be set before this.
    C_MTXLightOrtho(lightOrtho, -h, h, -h, h, 0.5f, 0.5f, 0.5f, 0.5f);
    PSMTXConcat(lightOrtho, g_hwCamera.m_HWViewMat, m_ShadowProjectionMatrix);
    return true;
}

void KoWiiProjectedTextureShadowMap::RenderSetDown()
{
    m_pRenderTarget->UnSet();
    // Writes to the camera that is current now, so the current camera must not change between
    // RenderSetUp and this call.
    AppFunctions::GetCurrentCamera()->m_Position = m_oldKoCameraPos;
}

void KoWiiProjectedTextureShadowMap::SetupGXForRenderProjector()
{
    g_hwCamera.DoFogEnable(false, GX_FOG_NONE);
    GXSetCurrentMtx(GX_PNMTX0);
    RVL_SetCullModeIfChanged(GX_CULL_BACK);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    RVL_gAlphaCompareMode = 2;
    GXSetZCompLoc(GX_TRUE);
    RVL_gZCompLocMode = 1;
    RVL_SetPixelBlendModeCached(3); // subtract
    RVL_SetZModeCached(true, GX_LEQUAL, false);
    // Pulled towards the viewer so that the shadow wins against the surface
    // it lies on.
    GXSetZScaleOffset(1.0f, -0.015f);

    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    // Outputs texture times material colour: white texels subtract the full shadow colour, black
    // ones nothing.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
    // The coordinates come from the raw vertex position through GX_PTTEXMTX0, so the mesh's
    // vertices have to be in the world space that m_ShadowProjectionMatrix expects.
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_IDENTITY, GX_FALSE, GX_PTTEXMTX0);
    GXSetNumTexGens(1);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
}

void KoWiiProjectedTextureShadowMap::ResetGXAfterRenderProjector()
{
    RenderSet4OpaqueBlending();
    GXSetZScaleOffset(1.0f, 0.0f);
    if (!g_hwCamera.m_bFogEnabled)
        g_hwCamera.DoFogEnable(true, g_hwCamera.m_bCameraHasFog ? g_hwCamera.m_FogType : GX_FOG_NONE);
}

// The fade follows the current camera, while the triangle list is shared by all calls after one
// RenderSetUp. The list holds indices into pMesh, so those calls need the same mesh.
void KoWiiProjectedTextureShadowMap::RenderProjector(const MeshHeader* pMesh, KoVector4* pShadowLightDirn,
                                                     GXColor* pColour)
{
    KoCamera* camera = AppFunctions::GetCurrentCamera();
    camera->BringUpToDate();
    const float d = KoShadowViewDistance(Distance(m_TargetPos, camera->m_Position), camera->m_fFov);
    if (d >= kFadeDistance || m_uTempAllocInstance != KoTempAllocGetSession())
        return;

    const KoVector3 dir(pShadowLightDirn->x, pShadowLightDirn->y, pShadowLightDirn->z);
    if (!m_DoneTriangleList) {
        const float r = m_SceneExtents.m_fRadius;
        // One radius around the target, then stretched along the light on the far side only. With
        // r = 10, the target at y = 0 and light straight down, y runs from -15 to 10.
        Aabb volume(m_TargetPos - KoVector3(r, r, r), m_TargetPos + KoVector3(r, r, r));
        const KoVector3 reach = dir * KoFloatInVec(5.0f);
        (reach.x < 0.0f ? volume.m_vMins.x : volume.m_vMaxs.x) += reach.x;
        (reach.y < 0.0f ? volume.m_vMins.y : volume.m_vMaxs.y) += reach.y;
        (reach.z < 0.0f ? volume.m_vMins.z : volume.m_vMaxs.z) += reach.z;
        KoVector3 direction(pShadowLightDirn->x, pShadowLightDirn->y, pShadowLightDirn->z);
        // The pad carries w into the four-component dot product of the facing test.
        direction.pad = pShadowLightDirn->w;
        FindUniqueTrianglesInVolume(pMesh, volume, &direction);
    }
    const int count = m_triangleIndices.Size();
    if (count == 0)
        return;

    GXLoadTexMtxImm(m_ShadowProjectionMatrix, GX_PTTEXMTX0, GX_MTX3x4);
    m_pTextureResource->Set(0, GX_CLAMP, GX_CLAMP);
    // d is below kFadeDistance here, so the factor stays above 0. At d = 55 it is 0.5, and a
    // channel of 40 becomes 20.
    const float fade = (kFadeDistance - d) / kFadeDistance;
    const GXColor c = {static_cast<uint8_t>(FloatToU32(pColour->r * fade)),
                       static_cast<uint8_t>(FloatToU32(pColour->g * fade)),
                       static_cast<uint8_t>(FloatToU32(pColour->b * fade)), pColour->a};
    GXSetChanMatColor(GX_COLOR0A0, c);

    const KoVector4Image* vertices = pMesh->m_pVertices.get();
    const Triangle* triangles = pMesh->m_pTriangles.get();
    // Exactly this many vertices must follow. A full list gives 3 * 512 = 1536, well within 16
    // bits.
    GXBegin(GX_TRIANGLES, GX_VTXFMT1, static_cast<uint16_t>(3 * count));
    for (int n = 0; n < count; ++n) {
        const Triangle& t = triangles[m_triangleIndices.Get(n)];
        for (uint16_t v : t.v)
            GXPosition3f32(vertices[v].x, vertices[v].y, vertices[v].z);
    }
    GXEnd();
}

// Selection is by octree node, so a kept triangle can lie outside the volume if its node reaches
// into it.
void KoWiiProjectedTextureShadowMap::FindUniqueTrianglesInVolume(const MeshHeader* pMesh, const Aabb& volume,
                                                                 KoVector3* pShadowLightDirn)
{
    // Set before the early return, so that an empty result is remembered too.
    m_DoneTriangleList = true;
    const Aabb bounds(KoVector3(pMesh->minx, pMesh->miny, pMesh->minz),
                      KoVector3(pMesh->maxx, pMesh->maxy, pMesh->maxz));
    if (!Overlap(volume, bounds) || pMesh->m_numOctreeNodes == 0)
        return;

    const OctreeNode_V1_1* nodes = pMesh->m_pOctreeNodes.get();
    const uint16_t* indices = pMesh->m_pOctreeTriangleIndices.get();
    const Triangle* triangles = pMesh->m_pTriangles.get();
    const KoVector4Image* normals = pMesh->m_pTriangleNormals.get();
    const KoVector4Image* vertices = pMesh->m_pVertices.get();
    const KoVector3& dir = *pShadowLightDirn;
    const float epsilon = KoFloatInVecConstants::g_EPSILON.v;

    PendingNode stack[kOctreeStack];
    uint32_t depth = 0;
    stack[depth++] = PendingNode{0, bounds};
    while (depth > 0) {
        // Copied, because pushing the children reuses this slot of the stack.
        const PendingNode pending = stack[--depth];
        const OctreeNode_V1_1& node = nodes[pending.node];
        const Aabb& box = pending.box;
        // The image was checked at load; a run or index outside the mesh's
        // tables is still skipped rather than read.
        const uint64_t runEnd = uint64_t{node.m_triangleBaseIndex} + node.m_numTriangles;
        if (node.m_numTriangles != 0 && runEnd <= pMesh->m_numOctreeTriangleIndices) {
            for (uint32_t i = node.m_triangleBaseIndex; i < runEnd; ++i) {
                const uint32_t index = indices[i];
                if (index >= pMesh->m_numTriangles)
                    continue;
                const Triangle& t = triangles[index];
                if ((t.flags & kTriangleFlag_Barrier) != 0)
                    continue;
                if (t.v[0] >= pMesh->m_numVertices || t.v[1] >= pMesh->m_numVertices ||
                    t.v[2] >= pMesh->m_numVertices)
                    continue;
                const KoVector4Image& n = normals[index];
                // Keeps triangles whose stored normal points the way the light travels. With w at
                // 0 and light (0, -1, 0), a normal (0, -1, 0) gives 1 and stays, while (0, 1, 0)
                // gives -1 and goes. Edge-on triangles and NaN go too.
                if (!(n.x * dir.x + n.y * dir.y + n.z * dir.z + n.w * dir.pad > 0.0f))
                    continue;
                const KoVector3 a = AsVector3(vertices[t.v[0]]), b = AsVector3(vertices[t.v[1]]),
                                c = AsVector3(vertices[t.v[2]]);
                const Aabb triBox(KoVector3(std::fmin(a.x, std::fmin(b.x, c.x)), std::fmin(a.y, std::fmin(b.y, c.y)),
                                            std::fmin(a.z, std::fmin(b.z, c.z))),
                                  KoVector3(std::fmax(a.x, std::fmax(b.x, c.x)), std::fmax(a.y, std::fmax(b.y, c.y)),
                                            std::fmax(a.z, std::fmax(b.z, c.z))));
                if (!Overlap(triBox, box))
                    continue;
                // The box corner furthest behind the plane: when even that
                // lies in front, the box misses the triangle's plane.
                const KoVector3 corner(n.x < 0.0f ? box.m_vMaxs.x : box.m_vMins.x,
                                       n.y < 0.0f ? box.m_vMaxs.y : box.m_vMins.y,
                                       n.z < 0.0f ? box.m_vMaxs.z : box.m_vMins.z);
                // Measured from vertex a along the normal. With normal (0, 1, 0) and a at y = 0, a
                // box from y = 2 to 4 gives 2 and is skipped, while one from -1 to 1 gives -1 and
                // is kept. A box wholly behind the plane is kept as well.
                const float front = n.x * (corner.x - a.x) + n.y * (corner.y - a.y) + n.z * (corner.z - a.z);
                if (front > epsilon)
                    continue;
                // The result is ignored: repeats from other nodes are expected, and once the pool
                // is full further triangles go undrawn.
                m_triangleIndices.Insert(static_cast<int>(index));
            }
        }
        for (uint32_t slot = 0; slot < 8; ++slot) {
            const uint32_t child = node.m_childIndices[slot];
            // Index 0 means no child, since node 0 is the root.
            if (child == 0 || child >= pMesh->m_numOctreeNodes || depth >= kOctreeStack)
                continue;
            const Aabb childBox = Octant(box, slot);
            if (Overlap(childBox, volume))
                stack[depth++] = PendingNode{child, childBox};
        }
    }
}
