/*
 * Draws a cloud of particles as textured quads that face the camera. Init turns the system's size
 * and colour into quad corners, texture coordinates and a byte colour, so it must run before
 * Render. Render has InitHW set the GX state, turns the four corners to the camera's orientation
 * once, and then adds them to each particle's position.
 */
#include "engine/particles/CameraParticleSystemRenderer.h"

#include "engine/camera/KoHWCamera.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoHWRenderState.h"
#include "platform/ConsoleArithmetic.h"

namespace {

// A quad's four vertices must fit the chip's 16-bit count.
constexpr uint32_t kParticlesPerDraw = 0xFFFF / 4;

// Channels should lie in 0 to 1: 1.0 gives 255, but the cast keeps only the low byte, so 2.0 would
// give 254.
uint8_t ChannelByte(float channel) { return static_cast<uint8_t>(FloatToS32(channel * 255.0f)); }

} // namespace

void CameraParticleSystemRenderer::Init(CameraParticleSystemBase* system)
{
    m_pCamPrtSys = system;
    m_colour = GXColor{ChannelByte(system->m_fR), ChannelByte(system->m_fG), ChannelByte(system->m_fB),
                       ChannelByte(system->m_fA)};
    // Corners lie half an edge from the centre: a size of 2 puts them at -1 and 1.
    const float h = 0.5f * system->m_fPartilceSize;
    const Vec corners[4] = {{-h, h, 0.0f}, {h, h, 0.0f}, {h, -h, 0.0f}, {-h, -h, 0.0f}};
    const float texCoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (int k = 0; k < 4; ++k) {
        m_Vtx[k] = corners[k];
        m_TexCoord[k][0] = texCoords[k][0];
        m_TexCoord[k][1] = texCoords[k][1];
    }
}

bool CameraParticleSystemRenderer::InitHW(float fAlpha)
{
    const KoRenderTexture* texture = m_pCamPrtSys->m_pTexture;
    if (texture == nullptr)
        return false;
    GXSetCurrentMtx(GX_PNMTX1);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    // Each vertex sends one byte, its corner number, which picks a pair from m_TexCoord.
    GXSetVtxDesc(GX_VA_TEX0, GX_INDEX8);
    GXSetArrayHostOrder(GX_VA_TEX0, m_TexCoord, sizeof m_TexCoord[0]);
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    RVL_ReleaseAlphaTest();
    // Depth is tested but not written, so scenery hides particles while they do not cut holes in
    // each other.
    RVL_SetZModeCached(true, GX_LEQUAL, false);

    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    texture->Set(0);

    GXColor material = m_colour;
    // The fade is applied to a copy, so it does not build up over frames: 200 at 0.5 gives 100,
    // and m_colour keeps 200.
    material.a = static_cast<uint8_t>(FloatToS32(static_cast<float>(m_colour.a) * fAlpha));
    GXSetChanMatColor(GX_COLOR0A0, material);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);

    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    const KoRenderTextureResource* resource = texture->m_pTextureResource.get();
    const bool alphaMap = resource != nullptr && resource->m_texinfo.alpha_map_offset != 0;
    if (alphaMap) {
        GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_1);
        // The alpha map is sampled in a second stage, with its texture channels routed through
        // swap table 1.
        GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP1);
    }
    RVL_SetVertexColourStages(true, alphaMap, true);
    return true;
}

void CameraParticleSystemRenderer::Render(float fAlpha)
{
    if (!InitHW(fAlpha))
        return;
    Vec corners[4];
    // The SR variant applies rotation and scale without translation, so the corners stay offsets
    // that can be added to a position.
    PSMTXMultVecArraySR(g_hwCamera.m_HWViewMatInv, m_Vtx, corners, 4);
    const CameraParticleSystemBase::Particle* particles = m_pCamPrtSys->m_pBuffer;
    uint32_t left = particles != nullptr ? m_pCamPrtSys->m_uNumParticles : 0;
    while (left != 0) {
        // 20000 particles go out as 16383 and then 3617; the first batch has 65532 vertices.
        const uint32_t count = left < kParticlesPerDraw ? left : kParticlesPerDraw;
        GXBegin(GX_QUADS, GX_VTXFMT1, static_cast<uint16_t>(4 * count));
        // Thousands of quads a frame: when nothing draws them, they are only
        // counted.
        const uint32_t sent = GXVertexDataRead() ? count : 0;
        for (uint32_t i = 0; i < sent; ++i) {
            const float* pos = particles[i].pos;
            for (uint8_t k = 0; k < 4; ++k) {
                GXPosition3f32(pos[0] + corners[k].x, pos[1] + corners[k].y, pos[2] + corners[k].z);
                GXTexCoord1x8(k);
            }
        }
        GXEnd();
        particles += count;
        left -= count;
    }
}
