/*
 * Copies the frame buffer to a texture and draws it back as a full-frame quad, once per backdrop
 * and once more on restoring. A non-zero allocator session together with texel memory marks a
 * picture as present, and both drawing paths test that first. Preserve must come before Restore,
 * which puts back the viewport saved there.
 */
#include "engine/effects/KoWiiEFBPreserver.h"

#include "engine/debug/KoImmediateDraw.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/state/WiiRenderMode.h"

KoWiiEFBPreserver KoWiiEFBPreserver::ms_Instance;

namespace {

// The frame above the 32 lines kept for the lighting maps.
uint16_t PreservedWidth() { return WiiRenderMode::ms_Info.fbWidth; }
// For example, an efbHeight of 480 keeps 448 lines.
uint16_t PreservedHeight() { return static_cast<uint16_t>(WiiRenderMode::ms_Info.efbHeight - 32); }

} // namespace

KoWiiEFBPreserver::~KoWiiEFBPreserver()
{
    m_fRunning = false;
    m_uTempAllocInstance = 0;
    ReleaseTexture();
}

void KoWiiEFBPreserver::ReleaseTexture()
{
    // The texels are temporary memory; only the record and its hardware
    // object are freed here.
    KoRenderTextureResource::Destroy(m_pTexRes);
    m_pTexRes = nullptr;
}

bool KoWiiEFBPreserver::HasPicture() const
{
    return m_pTexRes != nullptr && m_uTempAllocInstance != 0 && m_pTexRes->m_pImageData;
}

void KoWiiEFBPreserver::Preserve()
{
    m_fRunning = true;
    if (m_pTexRes == nullptr) {
        m_pTexRes = new KoRenderTextureResource();
        m_pTexRes->Init(GX_TF_RGBA8, 0, 0);
        m_pTexRes->m_texinfo.min_filt = GX_NEAR;
        m_pTexRes->m_texinfo.mag_filt = GX_NEAR;
    }
    GXPixModeSync();
    // Waits until the GPU has finished the interrupted frame, since the next call gives up
    // temporary memory its drawing may still read.
    GXDrawDone();
    KoTempAllocSetCurrentBuffer(0);
    SaveViewportInfo(m_oldViewport);
    ResetViewportInfo(0.0f, 1.0f);

    const uint16_t width = PreservedWidth(), height = PreservedHeight();
    // RGBA8 takes four bytes a texel: 640 by 448 needs 1,146,880 bytes.
    auto* texels = static_cast<uint8_t*>(KoTempAllocMem2(width * height * 4, false));
    m_pTexRes->m_pImageData = texels;
    if (texels == nullptr) {
        // No block to copy into: no picture is kept.
        m_uTempAllocInstance = 0;
        return;
    }
    m_uTempAllocInstance = KoTempAllocGetSession();
    m_pTexRes->m_texinfo.width = width;
    m_pTexRes->m_texinfo.height = height;
    m_pTexRes->ReInitForHW();

    const GXRenderModeObj& mode = WiiRenderMode::ms_Info;
    // The filter is off so that texels are copied unblended; the render mode's own filter is set
    // again after the copy.
    GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
    GXSetTexCopySrc(0, 0, width, height);
    GXSetTexCopyDst(width, height, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(texels, GX_FALSE);
    GXPixModeSync();
    // The texture cache could still hold old texels from this memory.
    GXInvalidateTexAll();
    GXSetCopyFilter(mode.aa, mode.samplePattern, GX_TRUE, mode.vFilter);
}

// Callers check HasPicture first, as the texture is used here without a test.
void KoWiiEFBPreserver::DrawPicture(GXColor colour) const
{
    ResetViewportInfo(0.0f, 1.0f);
    m_pTexRes->Set(0, GX_CLAMP, GX_CLAMP);
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    RVL_SetZModeCached(false, GX_ALWAYS, false);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColor(GX_TEVREG0, colour);
    // Colour is texel times register colour, so white leaves the picture unchanged. Alpha comes
    // from the register alone, ignoring the picture's.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    KoDrawTexturedQuad(static_cast<float>(m_pTexRes->GetWidth()), static_cast<float>(m_pTexRes->GetHeight()));
}

void KoWiiEFBPreserver::BlitSavedImage(unsigned long uColour)
{
    if (!HasPicture())
        return;
    const auto c = static_cast<uint32_t>(uColour);
    // 0xFF800040 unpacks to red 255, green 128, blue 0, alpha 64.
    DrawPicture(GXColor{static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                        static_cast<uint8_t>(c)});
}

void KoWiiEFBPreserver::Restore()
{
    if (HasPicture())
        DrawPicture(GXColor{255, 255, 255, 255});
    // Follows the drawing, which resets the viewport itself.
    RestoreViewportInfo(m_oldViewport);
    GXPixModeSync();
    // The quad must be finished before its texture record and temporary memory are let go below.
    GXDrawDone();
    GXInvalidateTexAll();
    m_fRunning = false;
    m_uTempAllocInstance = 0;
    ReleaseTexture();
    KoTempAllocSetCurrentBuffer(0);
}
