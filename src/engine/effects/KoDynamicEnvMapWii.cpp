/*
 * Renders the surroundings into six square face textures and folds them into one sphere map. Init
 * allocates the textures and their render targets, draws a border mask and, the first time,
 * records a display list of sphere geometry. Render redraws the faces due this frame and then
 * calls CreateSphereMapFrom6CubeFaces, which draws the sphere once per face and lets alpha keep
 * just the part that face covers. The display list, matrices and clip light are static, shared by
 * all instances and left alone by Release.
 */
#include "engine/effects/KoDynamicEnvMapWii.h"

#include <cmath>
#include <cstring>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCubeMapCam.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoHWRenderState.h"
#include "foundation/maths/KoMathsConstants.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/memory/GlobalAllocation.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSReport.h"

KoDynamicEnvMapWii* g_pDynamicEnvMap = nullptr;

void* KoDynamicEnvMapWii::ms_SphereGenDL = nullptr;
unsigned long KoDynamicEnvMapWii::ms_SphereGenDLSize = 0;
Mtx44 KoDynamicEnvMapWii::ms_OrthoProjectionMatrix = {};
Mtx KoDynamicEnvMapWii::ms_OrthoViewMtx = {};
Mtx KoDynamicEnvMapWii::ms_LightTexMtx = {};
GXLightObj KoDynamicEnvMapWii::ms_ClipLight = {};
// These tables give the same six turns as FaceRotation, in column-vector form, and the two must
// change together. Face 2's 270 degrees is FaceRotation's -90. For face 4, 90 about x followed by
// 180 about y equals 180 about y followed by -90 about x.
const float KoDynamicEnvMapWii::ms_angle1[kNumFaces] = {90.0f, 180.0f, 270.0f, 0.0f, 90.0f, -90.0f};
const float KoDynamicEnvMapWii::ms_angle2[kNumFaces] = {0.0f, 0.0f, 0.0f, 0.0f, 180.0f, 180.0f};
const char KoDynamicEnvMapWii::ms_axis1[kNumFaces] = {'y', 'y', 'y', 'y', 'x', 'x'};

namespace {

constexpr float kDegreesToRadians = 0.0174533f;
// Rings closer to the equator than this are left out: their reflections
// graze the sphere.
constexpr float kEquatorCos = 0.01f;

// Bytes of one square image without mip levels. RGB565 takes two bytes a texel, so a 32 by 32 face
// needs 2048 and a 128 by 128 sphere map 32768.
uint32_t BufferBytes(GXTexFmt format, uint32_t size)
{
    return GXGetTexBufferSize(static_cast<uint16_t>(size), static_cast<uint16_t>(size), format, GX_FALSE, 0);
}

// The rotation of face `face` of the cube (row vectors, as the engine's
// matrices): faces 0-3 turn about y, 4 and 5 look down and up.
KoMatrix44 FaceRotation(uint32_t face)
{
    const auto rotY = [](float degrees) {
        const float a = degrees * kDegreesToRadians, c = std::cos(a), s = std::sin(a);
        // Row vectors multiply from the left: with 90 degrees, (0, 0, 1) picks out the third row
        // and becomes (1, 0, 0).
        return KoMatrix44(KoVector4(c, 0, -s, 0), KoVector4(0, 1, 0, 0), KoVector4(s, 0, c, 0), KoVector4(0, 0, 0, 1));
    };
    const auto rotX = [](float degrees) {
        const float a = degrees * kDegreesToRadians, c = std::cos(a), s = std::sin(a);
        return KoMatrix44(KoVector4(1, 0, 0, 0), KoVector4(0, c, s, 0), KoVector4(0, -s, c, 0), KoVector4(0, 0, 0, 1));
    };
    static const float kTurns[4] = {90.0f, -180.0f, -90.0f, 0.0f};
    if (face < 4)
        return rotY(kTurns[face]);
    // With row vectors the left factor acts first, so the half turn about y comes before the tilt
    // about x.
    return rotY(180.0f) * rotX(face == 4 ? -90.0f : 90.0f);
}

// A rotation in the chip's column-vector form.
void AxisRotation(Mtx m, char axis, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    PSMTXIdentity(m);
    // The matrix is the transpose of the row-vector one in FaceRotation. A letter other than x or
    // y gives a turn about z.
    if (axis == 'x') {
        m[1][1] = c, m[1][2] = -s, m[2][1] = s, m[2][2] = c;
    } else if (axis == 'y') {
        m[0][0] = c, m[0][2] = s, m[2][0] = -s, m[2][2] = c;
    } else {
        m[0][0] = c, m[0][1] = -s, m[1][0] = s, m[1][1] = c;
    }
}

// A point of the unit sphere with, as its normal, the view direction (0, 0, 1)
// reflected about it.
void SphereVertex(float theta, float phi)
{
    // The normal is 2(n.v)n - v with v = (0, 0, 1). At theta 0 it is (0, 0, 1); at 45 degrees with
    // phi 0 it is (1, 0, 0); towards 90 degrees it nears (0, 0, -1). The near half of the sphere
    // therefore already reflects almost all directions.
    const float nx = std::sin(theta) * std::cos(phi), ny = std::sin(theta) * std::sin(phi), nz = std::cos(theta);
    GXPosition3f32(nx, ny, nz);
    GXNormal3f32(2.0f * nz * nx, 2.0f * nz * ny, 2.0f * nz * nz - 1.0f);
}

void SetSphereVertexFormat(GXVtxFmt fmt)
{
    // The display list holds raw vertex data without this layout, so the same layout has to be set
    // both when recording the list and before calling it. Three floats of position and three of
    // normal make 24 bytes a vertex.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(fmt, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(fmt, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
}

// The list's format, kept for drawing it.
GXVtxFmt s_sphereFormat = GX_VTXFMT0;

} // namespace

KoDynamicEnvMapWii::~KoDynamicEnvMapWii() { Release(); }

void KoDynamicEnvMapWii::Release()
{
    // The targets were built on the textures, so each target goes before its texture. Nulling the
    // pointers lets Init and the destructor both call this, in any order and more than once.
    for (uint32_t i = 0; i < kNumFaces; ++i) {
        delete m_pCubeMapRenderTarget[i];
        m_pCubeMapRenderTarget[i] = nullptr;
        KoRenderTextureResource::Destroy(m_ppCubeMapTextureResource[i]);
        m_ppCubeMapTextureResource[i] = nullptr;
    }
    delete m_pSphereMapRenderTarget;
    m_pSphereMapRenderTarget = nullptr;
    KoRenderTextureResource::Destroy(m_pSphereMapTextureResource);
    m_pSphereMapTextureResource = nullptr;
    KoRenderTextureResource::Destroy(m_pCubeMapAlphaBorderTextureResource);
    m_pCubeMapAlphaBorderTextureResource = nullptr;
    m_bInitialised = false;
}

void KoDynamicEnvMapWii::Init(GXTexFmt sphereFmt, unsigned int sphereSize, bool sphereMip, GXTexFmt cubeFmt,
                              unsigned int cubeSize, bool cubeMip)
{
    // The settings are stored before the call because the plain Init reads its formats and sizes
    // from the members; calling that one again later rebuilds with the same settings.
    m_SphereMapTexFormat = sphereFmt;
    m_SphereTextureMapPixelSize = sphereSize;
    m_SphereMip = sphereMip;
    m_CubeMapTexFormat = cubeFmt;
    m_CubeTextureMapPixelSize = cubeSize;
    m_CubeMip = cubeMip;
    Init();
}

void KoDynamicEnvMapWii::Init()
{
    // Frees what an earlier Init made and clears m_bInitialised, which makes Render return at once
    // until the rebuild is complete.
    Release();
    const uint32_t cube = m_CubeTextureMapPixelSize, sphere = m_SphereTextureMapPixelSize;
    for (uint32_t i = 0; i < kNumFaces; ++i) {
        m_ppCubeMapTextureResource[i] = new KoRenderTextureResource(m_CubeMapTexFormat, cube, cube);
        m_pCubeMapRenderTarget[i] = new KoRenderTarget(m_ppCubeMapTextureResource[i], m_CubeMip);
        m_pCubeMapRenderTarget[i]->ClearOnCopyOnly(GXColor{0, 0, 0, 0});
    }
    // With the default settings the sum is six faces of 2048 bytes plus 32768, which prints as
    // 44k, beside 8k for an I4 image of the sphere map's size.
    OSReport("KoDynamicEnvMapWii::Init() - allocating %dk bytes (I4 is %dk)\n",
             static_cast<int>((kNumFaces * BufferBytes(m_CubeMapTexFormat, cube) +
                               BufferBytes(m_SphereMapTexFormat, sphere)) / 1024),
             static_cast<int>(BufferBytes(GX_TF_I4, sphere) / 1024));

    m_pSphereMapTextureResource = new KoRenderTextureResource(m_SphereMapTexFormat, sphere, sphere);
    // Models bind it as their environment map.
    m_pSphereMapTextureResource->m_texinfo.cubemap = 1;
    m_pSphereMapRenderTarget = new KoRenderTarget(m_pSphereMapTextureResource, m_SphereMip);
    m_pSphereMapRenderTarget->ClearOnCopyOnly(GXColor{0, 0, 0, 0});

    // The mask has the sphere map's size, but the fold samples it with the face's coordinates, so
    // its black border lies along the edges of the face image. At the default sizes one mask texel
    // is a quarter of a face texel wide.
    m_pCubeMapAlphaBorderTextureResource = new KoRenderTextureResource(GX_TF_I4, sphere, sphere);
    DrawBorderMask();

    // Recorded once for the whole program; later calls and other instances reuse the list, whose
    // shape depends on kSphereSteps and not on the texture sizes.
    if (ms_SphereGenDL == nullptr)
        InitEnvMapStaticData(&ms_SphereGenDL, &ms_SphereGenDLSize, kSphereSteps, GX_VTXFMT0);
    m_bInitialised = true;
}

void KoDynamicEnvMapWii::DrawBorderMask()
{
    // Drawn once at start-up: the render state is left as it was found.
    const RVL_SavedDrawState saved;
    // No projection is loaded in this function, so the quad's corners below rely on the one in
    // force after target.Set().
    KoRenderTarget target(m_pCubeMapAlphaBorderTextureResource, false);
    target.m_ClearTarget = true;
    target.m_TargetClearColour = GXColor{0, 0, 0, 0};
    target.m_ClearTargetZ = true;
    target.m_ClearOnCopy = true;
    target.Set();
    // White inside, one black pixel all round: the fold fades out at the
    // sphere map's edge instead of smearing the last texels.
    const auto inner = static_cast<float>(m_SphereTextureMapPixelSize) - 1.0f;
    // Lighting is off and the material colour comes from a register, so the single stage passes
    // constant white and needs no texture.
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    // For a 128 texel mask the quad runs from 1 to 127 and fills texels 1 to 126, leaving 0 and
    // 127 at the black clear colour.
    GXPosition3f32(1.0f, 1.0f, 0.0f);
    GXPosition3f32(inner, 1.0f, 0.0f);
    GXPosition3f32(inner, inner, 0.0f);
    GXPosition3f32(1.0f, inner, 0.0f);
    GXEnd();
    target.UnSet();
    saved.Restore();
}

void KoDynamicEnvMapWii::ClearSphereMap()
{
    // Without image data there is nothing to blacken, as before Init or after Release.
    if (m_pSphereMapTextureResource == nullptr || !m_pSphereMapTextureResource->m_pAllocatedImageData)
        return;
    uint8_t* texels = m_pSphereMapTextureResource->m_pAllocatedImageData.get();
    const uint32_t bytes = BufferBytes(m_SphereMapTexFormat, m_SphereTextureMapPixelSize);
    std::memset(texels, 0, bytes);
    // The zeros are still in the CPU's data cache, while the graphics chip reads main memory;
    // without the store it could go on showing old texels.
    DCStoreRange(texels, bytes);
}

uint32_t KoDynamicEnvMapWii::DisplayListBytes(unsigned short tess)
{
    const uint32_t n = tess;
    // For 30 steps this counts 31 + 2 * 31 * 28 = 1767 vertices of 24 bytes, 42408 bytes, rounded
    // up to 42432. Recording stops at the equator after 13 of the 28 strips, so less than half of
    // that is filled.
    const uint32_t bytes = 4 * 6 * ((n + 1) + 2 * (n + 1) * (n - 2));
    return (bytes + 31) & ~31u;
}

void KoDynamicEnvMapWii::InitEnvMapStaticData(void** display_list, unsigned long* size, unsigned short tess,
                                              GXVtxFmt fmt)
{
    const uint32_t n = tess;
    const uint32_t allocated = DisplayListBytes(tess);
    // Display lists have to start on a 32-byte boundary and fill whole 32-byte blocks.
    void* list = mem::Mem2MemAlign(32, allocated);
    // The list is written past the data cache, so cached lines of this block are dropped first;
    // written back later, they would overwrite the recorded commands.
    DCInvalidateRange(list, allocated);
    s_sphereFormat = fmt;
    SetSphereVertexFormat(fmt);
    GXBeginDisplayList(list, allocated);

    // The fan closes the pole that faces the eye: one centre vertex and n + 1 ring points, the
    // last repeating the first. Its phi runs backwards so that it winds the same way as the
    // strips, and one cull mode serves both.
    GXBegin(GX_TRIANGLEFAN, fmt, static_cast<uint16_t>(n + 2));
    GXPosition3f32(0.0f, 0.0f, 1.0f);
    GXNormal3f32(0.0f, 0.0f, 1.0f);
    for (uint32_t j = 0; j <= n; ++j)
        SphereVertex(kPi / static_cast<float>(n), -2.0f * kPi * static_cast<float>(j) / static_cast<float>(n));
    GXEnd();
    for (uint32_t k = 2; k < n; ++k) {
        const float thetaA = kPi * static_cast<float>(k - 1) / static_cast<float>(n);
        const float thetaB = kPi * static_cast<float>(k) / static_cast<float>(n);
        // With 30 steps ring 15 lies at 90 degrees, where the cosine is practically zero, so the
        // last strip ends at ring 14, at 84 degrees. The far half of the sphere is therefore not
        // recorded.
        if (std::fabs(std::cos(thetaA)) < kEquatorCos || std::fabs(std::cos(thetaB)) < kEquatorCos)
            break;
        GXBegin(GX_TRIANGLESTRIP, fmt, static_cast<uint16_t>(2 * (n + 1)));
        for (uint32_t j = 0; j <= n; ++j) {
            const float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(n);
            SphereVertex(thetaB, phi);
            SphereVertex(thetaA, phi);
        }
        GXEnd();
    }
    const uint32_t used = GXEndDisplayList();
    // GXEndDisplayList returns 0 when the commands did not fit, so both conditions mean an
    // unusable list, and the program stops before the pointer is handed out.
    if (used == 0 || used > allocated) {
        OSReport("Error allocating display list (%d, %d)\n", static_cast<int>(allocated), static_cast<int>(used));
        OSPanic("KoDynamicEnvMapWii", 409, "Exiting");
    }
    *display_list = list;
    *size = used;

    // The view volume is the square from -1 to 1, which the unit sphere's outline just touches.
    // The eye at z = 4 puts the near pole 3 units away and the equator 4, both between the planes
    // at 1 and 100.
    C_MTXOrtho(ms_OrthoProjectionMatrix, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    const Point3d eye = {0.0f, 0.0f, 4.0f};
    const Vec up = {0.0f, 1.0f, 0.0f};
    const Point3d target = {0.0f, 0.0f, 0.0f};
    C_MTXLookAt(ms_OrthoViewMtx, &eye, &up, &target);
    // The frustum is a little wider than the 90 degrees a face is rendered with. A direction on
    // the face's edge gets the coordinate 0.5 + 0.5 / 1.02 = 0.990, just inside a 128 texel mask's
    // black border, which starts at 127 / 128 = 0.992.
    C_MTXLightFrustum(ms_LightTexMtx, -1.02f, 1.02f, -1.02f, 1.02f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    GXInitLightColor(&ms_ClipLight, GXColor{255, 255, 255, 255});
    // In specular mode both polynomials take the same cosine x, so the result is 2x / x = 2,
    // clamped to full, for positive x. That makes the light a hard switch and not a gradient.
    GXInitLightAttn(&ms_ClipLight, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    GXInitLightPos(&ms_ClipLight, 0.0f, 0.0f, -1.0f);
    GXInitLightDir(&ms_ClipLight, 0.0f, 0.0f, -1.0f);
    GXLoadLightObjImm(&ms_ClipLight, GX_LIGHT0);
}

void KoDynamicEnvMapWii::Render(KoCamera* pCamera, KoCubeMapCam* pCubeCam, KoVector3* pPos, unsigned int frameNo,
                                unsigned int numCubeMapUpdates)
{
    if (pCamera == nullptr || !m_bInitialised)
        return;
    float viewport[6];
    GXGetViewportv(viewport);
    const auto x = static_cast<unsigned long>(viewport[0]), y = static_cast<unsigned long>(viewport[1]);
    KoMatrix44 projection;
    // Six square views of 90 degrees meet without gaps and cover all directions. Anything nearer
    // than one unit is cut away.
    projection.SetPerspective(kPi / 2.0f, 1.0f, 1.0f, 10000.0f);
    pCamera->BringUpToDate();
    for (unsigned int k = 0; k < numCubeMapUpdates; ++k) {
        // With one update a frame, frame 8 renders face 2; with two, frame 4 renders faces 2 and
        // 3.
        const uint32_t face = FaceFor(frameNo, numCubeMapUpdates, k);
        const KoMatrix44 rotation = FaceRotation(face);
        KoRenderTarget& target = *m_pCubeMapRenderTarget[face];
        target.m_ClearOnCopyColour = m_EFBClearColor;
        target.ChangeEFBRect(x, y, m_CubeTextureMapPixelSize, m_CubeTextureMapPixelSize);
        target.Set();
        if (pCubeCam != nullptr && pPos != nullptr) {
            pCubeCam->BringUpToDate();
            // The turn is applied after the camera's own view, so the cube is aligned with the
            // viewer and not with the world.
            pCubeCam->m_ViewMat = pCamera->m_ViewMat * rotation;
            pCubeCam->SetPosition(*pPos);
            g_hwCamera.SetViewMatrix(pCubeCam->m_ViewMat);
        } else {
            g_hwCamera.SetViewMatrix(pCamera->m_ViewMat * rotation);
        }
        g_hwCamera.SetProjectionMatrix(projection, true);
        g_hwCamera.SetWorldMatrix(KoMatrix44Constants::IDENTITY());
        if (m_pRenderEnvironmentCallbackFunc != nullptr)
            m_pRenderEnvironmentCallbackFunc();
        target.UnSet();
    }
    // The fold runs on each call, mixing the faces just drawn with those kept from earlier frames.
    CreateSphereMapFrom6CubeFaces(ms_SphereGenDL, ms_SphereGenDLSize, viewport[0], viewport[1]);
}

void KoDynamicEnvMapWii::CreateSphereMapFrom6CubeFaces(void* dl, unsigned long dlsz, float viewportStartPosX,
                                                       float viewportStartPosY)
{
    KoRenderTarget& target = *m_pSphereMapRenderTarget;
    target.m_ClearOnCopyColour = m_EFBClearColor;
    target.ChangeEFBRect(static_cast<unsigned long>(viewportStartPosX), static_cast<unsigned long>(viewportStartPosY),
                         m_SphereTextureMapPixelSize, m_SphereTextureMapPixelSize);
    target.Set();

    // The sphere's near half winds clockwise as the eye sees it, so it is
    // the front that is drawn; culling the front would leave the map empty.
    RVL_SetCullModeIfChanged(GX_CULL_BACK);
    GXSetProjection(ms_OrthoProjectionMatrix, GX_ORTHOGRAPHIC);
    // The projection was loaded straight into the chip, so the remembered type is marked unknown
    // and not left naming an older matrix.
    s_CurrentProjection = PROJTYPE_UNKNOWN;
    GXLoadPosMtxImm(ms_OrthoViewMtx, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);

    // Alpha 1 where the reflection faces the clip light (the face's
    // frustum), 0 elsewhere.
    GXLoadLightObjImm(&ms_ClipLight, GX_LIGHT0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_NONE, GX_AF_SPEC);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});

    // Both coordinates come from the vertex normal, which holds the reflected direction, through
    // the same projective matrix: one samples the face, the other the border mask.
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX0);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX0);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP1);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    // Alpha becomes the light's alpha times the mask. Directions beside the face clamp to the
    // mask's black edge and vanish. Directions behind it divide by a negative depth and could land
    // inside the image again, and those the light removes.
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    RVL_SetZModeCached(false, GX_ALWAYS, false);
    RVL_SetPixelBlendModeCached(kBlendAlpha);
    m_pCubeMapAlphaBorderTextureResource->Set(1, GX_CLAMP, GX_CLAMP);
    SetSphereVertexFormat(s_sphereFormat);

    for (uint32_t i = 0; i < kNumFaces; ++i) {
        m_ppCubeMapTextureResource[i]->Set(0, GX_CLAMP, GX_CLAMP);
        Mtx m, turn, product;
        PSMTXIdentity(m);
        if (ms_angle2[i] != 0.0f) {
            AxisRotation(turn, 'y', ms_angle2[i] * kDegreesToRadians);
            PSMTXConcat(m, turn, product);
            std::memcpy(m, product, sizeof(Mtx));
        }
        AxisRotation(turn, ms_axis1[i], ms_angle1[i] * kDegreesToRadians);
        // The turn about ms_axis1 acts on the direction first and the one about y second, followed
        // by the frustum; the order matters for faces 4 and 5.
        PSMTXConcat(m, turn, product);
        PSMTXConcat(ms_LightTexMtx, product, m);
        GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX3x4);
        // Texture coordinates are made from the untransformed normal, but lighting uses the normal
        // matrix, so the face's matrix goes to both. The position matrix stays put: the sphere
        // covers the same pixels for all six faces.
        GXLoadNrmMtxImm(m, GX_PNMTX0);
        if (dl != nullptr)
            GXCallDisplayList(dl, static_cast<uint32_t>(dlsz));
    }
    target.UnSet();
}
