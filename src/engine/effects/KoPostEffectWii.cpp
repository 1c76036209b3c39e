/*
 * Reworks the finished picture of a viewport: it copies the frame into textures, builds a bloom
 * image in successively halved levels, and draws the frame back with bloom, refraction and
 * contrast applied. Render runs the sequence, with TakeFrameMemory finding texels, CopyInto moving
 * pixels from the frame buffer to a texture, and BlendTextures drawing a weighted sum of two
 * textures. The texture objects live from Initialise to Release, but their texels are temporary
 * blocks placed anew when Render needs them. The persistent bloom texture alone owns its memory
 * and carries the glow into the next frame. Both collectors are empty whenever Render returns.
 */
#include "engine/effects/KoPostEffectWii.h"

#include <algorithm>

#include "engine/camera/KoHWCamera.h"
#include "engine/debug/KoImmediateDraw.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/state/WiiRenderMode.h"
#include "engine/tree/KoPrimCollector.h"
#include "foundation/maths/KoVector4.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/MTX.h"

bool KoPostEffectWii::ms_bEnabled = true;
const GXColor KoPostEffectWii::cFullBright = {255, 255, 255, 255};
KoPostEffectWii KoPostEffectsWii::ms_PostEffect[KoPostEffectsWii::kNumViewports];

namespace {

// The back end's own brightness weights (they add up to 0.9999).
float Brightness(const KoVector4& v) { return v.x * 0.2989f + v.y * 0.587f + v.z * 0.114f; }

// The cast keeps the low eight bits, so callers have to stay at or below 255: 300 would come out
// as 44.
uint8_t ByteOf(float f) { return static_cast<uint8_t>(FloatToU32(f)); }

GXColor Weight(const KoVector4& v)
{
    return GXColor{ByteOf(255.0f * v.x), ByteOf(255.0f * v.y), ByteOf(255.0f * v.z), 255};
}

// Compares the squared length with an exact value. Render passes 4 for the contrast, which the
// neutral (1, 1, 1, 1) meets, and 0 for the bias, which takes a zero vector.
bool IsZero4(const KoVector4& v, float length2) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w == length2; }

uint32_t Bytes(GXTexFmt format, uint32_t width, uint32_t height)
{
    // Texture memory is made of whole tiles, so GX rounds odd sizes up; width times height times
    // texel size could fall short.
    return GXGetTexBufferSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height), format, GX_FALSE, 1);
}

uint8_t* TempTexels(uint32_t bytes) { return static_cast<uint8_t*>(KoTempAllocMem2(static_cast<int>(bytes), true)); }

KoRenderTextureResource* EmptyTexture(GXTexFmt format, GXTexFilter filter)
{
    // Has a format and filters but no texels and no size yet; Place supplies those once a frame's
    // memory is known.
    auto* texture = new KoRenderTextureResource();
    texture->Init(format, 0, 0);
    texture->m_texinfo.min_filt = filter;
    texture->m_texinfo.mag_filt = filter;
    texture->m_texinfo.max_aniso = GX_ANISO_1;
    return texture;
}

// A texture over this frame's temporary block; false (and no texels) when
// the block could not be had.
bool Place(KoRenderTextureResource* texture, uint8_t* texels, uint32_t width, uint32_t height, bool forChip = true)
{
    // The pointer is stored even when it is null, so a texture does not keep pointing at a block
    // from an earlier frame.
    texture->m_pImageData = texels;
    texture->m_texinfo.width = static_cast<uint16_t>(width);
    texture->m_texinfo.height = static_cast<uint16_t>(height);
    if (texels != nullptr && forChip)
        texture->ReInitForHW();
    return texels != nullptr;
}

void DestroyTemporary(KoRenderTextureResource*& texture)
{
    if (texture == nullptr)
        return;
    texture->m_pImageData = nullptr; // temporary memory: not ours to free
    KoRenderTextureResource::Destroy(texture);
    texture = nullptr;
}

void SetFullScreenQuadState()
{
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    RVL_SetZModeCached(false, GX_ALWAYS, false);
}

} // namespace

KoBloomGainSplit SplitBloomGain(float gain)
{
    // A stage can multiply by 1, 2 or 4 and by a constant of at most 1, so the gain is spread over
    // two stages as s0 * s1 * k, or s0 * s1 * (1 + k) with addPrevious. Gain 3 gives s0 = 2, s1 =
    // 2 and k = 0.75. Gain 20 gives s0 = 4, s1 = 4 and k = 0.25, since 16 * 1.25 = 20.
    KoBloomGainSplit split{GX_CS_SCALE_1, GX_CS_SCALE_1, false, 0.0f, 0};
    float g = gain;
    if (gain > 4.0f) {
        split.s0 = GX_CS_SCALE_4;
        g = gain / 4.0f;
    } else if (gain > 2.0f) {
        split.s0 = GX_CS_SCALE_2;
        g = gain / 2.0f;
    }
    if (g > 4.0f) {
        // Gains above 16 (up to 32): the stage adds its input once more.
        split.s1 = GX_CS_SCALE_4;
        split.addPrevious = true;
        split.k = (g - 4.0f) / 4.0f;
    } else if (g > 2.0f) {
        split.s1 = GX_CS_SCALE_4;
        split.k = g / 4.0f;
    } else if (g > 1.0f) {
        split.s1 = GX_CS_SCALE_2;
        split.k = g / 2.0f;
    } else {
        split.k = g;
    }
    // At 0.75 the byte is 191. A gain above 32 would push k past 1 and out of a byte's range.
    split.kByte = ByteOf(255.0f * split.k);
    return split;
}

void KoPostEffectsWii::Initialise(unsigned int FBWidth, unsigned int FBHeight)
{
    MemoryLibDebug::ScopedAnnotation annotation("KoPostEffectsWii");
    for (KoPostEffectWii& effect : ms_PostEffect)
        effect.Initialise(FBWidth, FBHeight);
}

KoPostEffectWii::~KoPostEffectWii() { Release(); }

void KoPostEffectWii::Release()
{
    // Targets refer to the textures, so they go first. The textures over temporary blocks are
    // detached from their texels before being destroyed, while the persistent one is destroyed
    // together with the memory it owns.
    delete m_pBloomRenderTarget;
    m_pBloomRenderTarget = nullptr;
    delete m_pRefractorRenderTarget;
    m_pRefractorRenderTarget = nullptr;
    DestroyTemporary(m_pFBTextureResource);
    DestroyTemporary(m_pBloomFBBrightnessTextureResource);
    for (KoRenderTextureResource*& level : m_ppBloomTextureResource)
        DestroyTemporary(level);
    DestroyTemporary(m_pRefractorTextureResourceIA8);
    DestroyTemporary(m_pRefractorTextureResourceRG8);
    KoRenderTextureResource::Destroy(m_pPersitentBloomTextureResource);
    m_pPersitentBloomTextureResource = nullptr;
}

void KoPostEffectWii::Initialise(unsigned int FBWidth, unsigned int FBHeight)
{
    Release();
    m_pFBTextureResource = EmptyTexture(GX_TF_RGBA8, GX_NEAR);
    m_pBloomFBBrightnessTextureResource = EmptyTexture(GX_TF_I8, GX_LINEAR);
    for (uint32_t i = 0; i < kBloomLevels; ++i) {
        m_ppBloomTextureResource[i] = EmptyTexture(GX_TF_RGBA8, GX_LINEAR);
        // Each level halves the one before: a 640 by 480 frame buffer gives 320 by 240, 160 by 120
        // and 80 by 60. TakeFrameMemory later replaces these sizes with those of the viewport.
        m_ppBloomTextureResource[i]->m_texinfo.width = static_cast<uint16_t>(FBWidth >> (i + 1));
        m_ppBloomTextureResource[i]->m_texinfo.height = static_cast<uint16_t>(FBHeight >> (i + 1));
    }
    const KoRenderTextureResource& level2 = *m_ppBloomTextureResource[2];
    // Allocated for the full frame buffer at the size of level 2. A smaller viewport uses part of
    // it, so viewports must not exceed the size given to Initialise.
    m_pPersitentBloomTextureResource =
        new KoRenderTextureResource(level2.GetFormat(), level2.GetWidth(), level2.GetHeight());

    m_pBloomRenderTarget = new KoRenderTarget(m_ppBloomTextureResource[0], true);
    // Render sets this anew whenever it draws bloom. Depth is left uncleared so that glows can be
    // tested against the scene.
    m_pBloomRenderTarget->m_ClearTarget = false;
    m_pBloomRenderTarget->m_TargetClearColour = GXColor{0, 0, 0, 255};
    m_pBloomRenderTarget->m_ClearTargetZ = false;
    m_pBloomRenderTarget->m_TargetClearZ = 0xFFFF;
    m_pBloomRenderTarget->m_ClearOnCopy = false;

    m_pRefractorTextureResourceIA8 = EmptyTexture(GX_TF_IA8, GX_LINEAR);
    m_pRefractorTextureResourceRG8 = EmptyTexture(static_cast<GXTexFmt>(GX_CTF_RG8), GX_LINEAR);
    m_pRefractorRenderTarget = new KoRenderTarget(m_pRefractorTextureResourceRG8, true);
    m_pRefractorRenderTarget->m_ClearTarget = true;
    m_pRefractorRenderTarget->m_TargetClearColour = GXColor{128, 128, 128, 255}; // no offset
    m_pRefractorRenderTarget->m_ClearTargetZ = false;
    m_pRefractorRenderTarget->m_TargetClearZ = 0xFFFF;
    m_pRefractorRenderTarget->m_ClearOnCopy = false;
}

bool KoPostEffectWii::TakeFrameMemory(FrameMemory& memory)
{
    const uint32_t w = static_cast<uint32_t>(m_FBWidth), h = static_cast<uint32_t>(m_FBHeight);
    // The frame copy is the one block the effect cannot do without. When another block is missing,
    // just the matching flag in memory turns false and Render leaves that effect out.
    if (!Place(m_pFBTextureResource, TempTexels(Bytes(GX_TF_RGBA8, w, h)), w, h))
        return false;
    m_uTempAllocInstance = KoTempAllocGetSession();
    // Both refraction textures share this block, which works because IA8 and RG8 both take two
    // bytes a texel and have the same size here.
    uint8_t* offsets = TempTexels(Bytes(GX_TF_IA8, w / 2, h / 2));
    memory.refraction = Place(m_pRefractorTextureResourceIA8, offsets, w / 2, h / 2);
    // The target writes the offsets as RG8 into the block the blend reads as IA8.
    Place(m_pRefractorTextureResourceRG8, offsets, w / 2, h / 2, false);
    memory.brightness = Place(m_pBloomFBBrightnessTextureResource, TempTexels(Bytes(GX_TF_I8, w / 2, h / 2)), w / 2,
                              h / 2);
    memory.bloom = true;
    for (uint32_t i = 0; i < kBloomLevels; ++i) {
        const uint32_t lw = w >> (i + 1), lh = h >> (i + 1);
        KoRenderTextureResource* level = m_ppBloomTextureResource[i];
        // Level 0 keeps the block it got earlier in this session (another
        // viewport's, or this one's).
        uint8_t* texels = nullptr;
        if (i == 0 && m_uTempAllocInstance2 == KoTempAllocGetSession() && level->m_pImageData)
            texels = level->m_pImageData.get();
        else
            texels = TempTexels(Bytes(GX_TF_RGBA8, lw, lh + (lh & 1)));
        if (i == 0 && texels != nullptr)
            m_uTempAllocInstance2 = KoTempAllocGetSession();
        // Place stands on the left of && so that it runs for the remaining levels even after one
        // has failed; otherwise those would keep pointers from an earlier frame.
        memory.bloom = Place(level, texels, lw, lh) && memory.bloom;
    }
    KoRenderTextureResource& persistent = *m_pPersitentBloomTextureResource;
    // The persistent texture follows the viewport's level 2 size, because Render fills it with a
    // copy of exactly those dimensions.
    persistent.m_texinfo.width = m_ppBloomTextureResource[2]->GetWidth();
    persistent.m_texinfo.height = m_ppBloomTextureResource[2]->GetHeight();
    persistent.ReInitForHW();
    return true;
}

void KoPostEffectWii::CopyInto(KoRenderTextureResource* texture, uint32_t width, uint32_t height, bool boxFilter)
{
    // Owned texels come first, which is the case of the persistent texture; the others have just a
    // temporary block. With neither, the copy is skipped.
    uint8_t* texels = texture->m_pAllocatedImageData ? texture->m_pAllocatedImageData.get()
                                                     : texture->m_pImageData.get();
    if (texels == nullptr)
        return;
    GXSetTexCopySrc(static_cast<uint16_t>(m_FBXStart), static_cast<uint16_t>(m_FBYStart),
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    // The width and height passed in describe the source. With the filter, 2 by 2 pixels are
    // averaged into one, so a 160 by 120 area lands as 80 by 60.
    const uint32_t shift = boxFilter ? 1 : 0;
    GXSetTexCopyDst(static_cast<uint16_t>(width >> shift), static_cast<uint16_t>(height >> shift),
                    texture->GetFormat(), boxFilter ? GX_TRUE : GX_FALSE);
    // GX_FALSE leaves the frame buffer uncleared, so several copies can be taken of the same
    // picture. The sync afterwards keeps later pixels from overtaking the copy.
    GXCopyTex(texels, GX_FALSE);
    GXPixModeSync();
}

void KoPostEffectWii::LoadOrthoProjection() const
{
    Mtx44 projection;
    // Top is 0 and bottom is the height, so quads are given in pixels from the viewport's upper
    // left corner. That lets a blend draw a small level into the corner and CopyInto pick up the
    // same rectangle.
    C_MTXOrtho(projection, 0.0f, static_cast<float>(m_FBHeight), 0.0f, static_cast<float>(m_FBWidth), 0.0f,
               -16777216.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    s_CurrentProjection = PROJTYPE_ORTHO;
    GXLoadPosMtxImm(g_MTXIdentity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

bool KoPostEffectWii::Render(bool bDoFakeGlow, KoVector4* pFakeBloomBrightnessThreshold,
                             KoVector4* pFakeBloomBrightnessScale, KoVector4* pBloomPersistence,
                             KoVector4* pBloomBlendAmounts, KoVector4* pContrastMultiplier, KoVector4* pBrightnessBias,
                             float, const KoVector4& cameraPos, KoBloomPrimCollector* pBloomCollector,
                             KoRefractionPrimCollector* pRefractionCollector)
{
    const auto emptyCollectors = [&] {
        pBloomCollector->Clear();
        pRefractionCollector->Clear();
    };
    // This is the one path that returns false. The collectors are emptied here too, as otherwise
    // their entries would pile up from frame to frame.
    if (!ms_bEnabled) {
        emptyCollectors();
        return false;
    }
    const bool brightnessControl = !IsZero4(*pContrastMultiplier, 4.0f) || !IsZero4(*pBrightnessBias, 0.0f);
    // Counts the frames in which old glow can still be visible. Set to 2, it gives 1 and 0 on the
    // next two calls, which still blend the old bloom, and -1 on the third, which ends it.
    m_fGuessBloomPersistance -= 1.0f;
    const bool persistence = m_fGuessBloomPersistance >= 0.0f;
    if (!persistence)
        m_fGuessBloomPersistance = 0.0f;
    const bool glows = pBloomCollector->m_RenderList.Size() != 0;
    bool refractors = pRefractionCollector->m_RenderList.Size() != 0;
    // With nothing to apply, the picture is left alone and the cost of the copies and blends is
    // saved.
    if (!brightnessControl && !persistence && !glows && !refractors && !bDoFakeGlow && !m_bForced) {
        emptyCollectors();
        return true;
    }

    float viewport[6];
    GXGetViewportv(viewport);
    m_FBXStart = static_cast<int>(viewport[0]);
    m_FBYStart = static_cast<int>(viewport[1]);
    m_FBWidth = static_cast<int>(viewport[2]);
    m_FBHeight = static_cast<int>(viewport[3]);
    FrameMemory memory{};
    if (m_FBWidth <= 0 || m_FBHeight <= 0 || !TakeFrameMemory(memory)) {
        // No frame copy to draw from: the picture stays as it is.
        emptyCollectors();
        return true;
    }
    // Each effect needs both a reason to run and its memory. The simulated glow also depends on
    // the brightness copy.
    const bool fakeBloom = bDoFakeGlow && memory.brightness;
    const bool bloom = (glows || fakeBloom || persistence) && memory.bloom;
    refractors = refractors && memory.refraction;
    const uint32_t w = static_cast<uint32_t>(m_FBWidth), h = static_cast<uint32_t>(m_FBHeight);

    // Both copies have to be taken now, because the bloom and refraction passes below draw over
    // the same area of the frame buffer.
    if (fakeBloom)
        CopyInto(m_pBloomFBBrightnessTextureResource, w, h, true);
    // The frame itself, unfiltered.
    const GXRenderModeObj& mode = WiiRenderMode::ms_Info;
    // The copy filter would blend neighbouring lines and soften the picture when it is drawn back,
    // so it is off for this copy and then returns to the video mode's setting.
    GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
    CopyInto(m_pFBTextureResource, w, h, false);
    GXSetCopyFilter(mode.aa, mode.samplePattern, GX_TRUE, mode.vFilter);

    if (bloom) {
        // The simulated glow covers the whole viewport with an opaque quad, so clearing first
        // would be wasted; without it the area must start black.
        m_pBloomRenderTarget->m_ClearTarget = !fakeBloom;
        m_pBloomRenderTarget->Set(static_cast<unsigned int>(m_FBXStart), static_cast<unsigned int>(m_FBYStart),
                                  m_ppBloomTextureResource[0]);
        if (fakeBloom)
            DrawBloomEFBBrighnessTexture(Brightness(*pFakeBloomBrightnessThreshold),
                                         Brightness(*pFakeBloomBrightnessScale));
        // The quad pass leaves a pixel projection behind. Glowing models need the scene's
        // projection again so that they land where the scene drew them.
        g_hwCamera.SetProjectionMatrix(g_hwCamera.m_matProj, true);
        s_CurrentProjection = PROJTYPE_UNKNOWN;
        if (glows) {
            // Fog fades glows to black, not to the fog colour.
            const GXFogType fogType = g_hwCamera.m_bCameraHasFog ? g_hwCamera.m_FogType : GX_FOG_NONE;
            // The fog colour lives in globals shared with other drawing, so it is saved here and
            // put back after the glows. Fog is switched off before each change of colour and on
            // again after it.
            const float red = KoGlobalRenderState::ms_fFogRed, green = KoGlobalRenderState::ms_fFogGreen,
                        blue = KoGlobalRenderState::ms_fFogBlue;
            if (g_hwCamera.m_bFogEnabled)
                g_hwCamera.DoFogEnable(false, GX_FOG_NONE);
            KoGlobalRenderState::ms_fFogRed = KoGlobalRenderState::ms_fFogGreen = KoGlobalRenderState::ms_fFogBlue = 0.0f;
            g_hwCamera.DoFogEnable(true, fogType);
            RVL_SetPixelBlendModeCached(kBlendAlpha);
            // The depth buffer still holds the scene, so glows hidden behind solid objects are
            // rejected.
            RVL_SetZModeCached(true, GX_LEQUAL, true);
            DispEnvSetAlphaTest(5, 1, 0, 7, 0);
            // Depth is compared after the alpha test, so transparent texels that are thrown away
            // leave no depth that would hide glows behind them. The global keeps the remembered
            // state in step with the chip.
            GXSetZCompLoc(GX_FALSE);
            RVL_gZCompLocMode = 0;
            pBloomCollector->m_RenderList.DepthSort(cameraPos);
            pBloomCollector->m_RenderList.DrawBloom();
            RVL_ReleaseAlphaTest();
            g_hwCamera.DoFogEnable(false, GX_FOG_NONE);
            KoGlobalRenderState::ms_fFogRed = red;
            KoGlobalRenderState::ms_fFogGreen = green;
            KoGlobalRenderState::ms_fFogBlue = blue;
            g_hwCamera.DoFogEnable(true, fogType);
        }
        m_pBloomRenderTarget->UnSet();
    }
    // Runs after the bloom pass has finished, since both use the same part of the frame buffer.
    // The drawn colours are offsets, with the grey clear colour meaning no shift.
    if (refractors) {
        m_pRefractorRenderTarget->Set(static_cast<unsigned int>(m_FBXStart), static_cast<unsigned int>(m_FBYStart),
                                      m_pRefractorTextureResourceRG8);
        g_hwCamera.SetProjectionMatrix(g_hwCamera.m_matProj, true);
        s_CurrentProjection = PROJTYPE_UNKNOWN;
        pRefractionCollector->m_RenderList.DepthSort(cameraPos);
        pRefractionCollector->m_RenderList.DrawRefraction();
        m_pRefractorRenderTarget->UnSet();
    }
    // From here on there are just textured quads in pixel units, so both earlier passes have to be
    // finished with the scene's projection.
    LoadOrthoProjection();

    // The countdown restarts just when new glow was added. Frames that merely show old glow let it
    // run out.
    if (fakeBloom || glows)
        m_fGuessBloomPersistance = kPersistenceFrames * Brightness(*pBloomPersistence);

    KoRenderTextureResource** levels = m_ppBloomTextureResource;
    if (bloom) {
        const KoVector4& p = *pBloomPersistence;
        const GXColor keep = {ByteOf(255.0f * p.x), ByteOf(255.0f * p.y), ByteOf(255.0f * p.z), 255};
        // Adds the previous frames' bloom, weighted by keep, to this frame's level 0 while
        // shrinking it to level 1's size. A persistence of 0.5 leaves half of a glow after one
        // frame and a quarter after two.
        BlendTextures(levels[1]->GetWidth(), levels[1]->GetHeight(), levels[0], m_pPersitentBloomTextureResource,
                      &cFullBright, &keep, GX_CS_SCALE_1, GX_CS_SCALE_1, false, false, false, pContrastMultiplier,
                      pBrightnessBias);
        // All three copies read the rectangle just drawn: level 1 at full size, level 2 and the
        // persistent texture at half. They come before the next blend, which draws over it.
        CopyInto(levels[1], levels[1]->GetWidth(), levels[1]->GetHeight(), false);
        CopyInto(levels[2], levels[1]->GetWidth(), levels[1]->GetHeight(), true);
        CopyInto(m_pPersitentBloomTextureResource, levels[1]->GetWidth(), levels[1]->GetHeight(), true);
    }
    GXColor weights[kBloomLevels];
    for (uint32_t i = 0; i < kBloomLevels; ++i)
        weights[i] = Weight(pBloomBlendAmounts[i]);
    if (bloom) {
        // Works from small to large. Level 1 becomes 2 * w1 * level 1 + w2 * level 2, and level 0
        // then becomes 2 * w0 * level 0 + level 1. With the doubling, a weight of 0.5 gives about
        // full strength. Results are clamped at white.
        BlendTextures(levels[1]->GetWidth(), levels[1]->GetHeight(), levels[1], levels[2], &weights[1], &weights[2],
                      GX_CS_SCALE_2, GX_CS_SCALE_1, true, false, false, pContrastMultiplier, pBrightnessBias);
        BlendTextures(levels[0]->GetWidth(), levels[0]->GetHeight(), levels[0], levels[1], &weights[0], &cFullBright,
                      GX_CS_SCALE_2, GX_CS_SCALE_1, true, false, false, pContrastMultiplier, pBrightnessBias);
    }
    // The bloom steps have overwritten parts of the viewport, so this blend covers all of it from
    // the frame copy. Without bloom the second texture is null and the frame is drawn alone.
    BlendTextures(w, h, m_pFBTextureResource, bloom ? levels[0] : nullptr, &cFullBright, &cFullBright, GX_CS_SCALE_1,
                  GX_CS_SCALE_1, false, refractors, brightnessControl, pContrastMultiplier, pBrightnessBias);
    emptyCollectors();
    return true;
}

void KoPostEffectWii::BlendTextures(unsigned int Wid0, unsigned int Hgt0, KoRenderTextureResource* pTex0,
                                    KoRenderTextureResource* pTex1, const GXColor* pBlend0, const GXColor* pBlend1,
                                    GXTevScale tScale0, GXTevScale tScale1, bool copyResult, bool bHasRefractors,
                                    bool bHasBrightnessControl, KoVector4* pContrastMultiplier,
                                    KoVector4* pBrightnessBias)
{
    SetFullScreenQuadState();
    GXSetNumChans(0);
    uint8_t stages = 0, maps = 0;
    // Each call claims the next stage, coordinate and texture map. The colour is (texture * blend
    // + previous) * scale, where the previous stage is added just on request. The two callers use
    // different registers, because both constants have to be in place when the quad is drawn.
    const auto textureStage = [&](KoRenderTextureResource* texture, const GXColor* blend, GXTevScale scale,
                                  GXTevRegID reg, GXTevColorArg colourArg, bool addPrevious) {
        const auto stage = static_cast<GXTevStageID>(stages);
        const auto coord = static_cast<GXTexCoordID>(stages);
        const auto map = static_cast<GXTexMapID>(maps);
        texture->Set(maps, GX_CLAMP, GX_CLAMP);
        GXSetTexCoordGen(coord, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetTevOrder(stage, coord, map, GX_COLOR_NULL);
        GXSetTevColor(reg, *blend);
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, colourArg, addPrevious ? GX_CC_CPREV : GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, scale, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        ++stages;
        ++maps;
    };
    textureStage(pTex0, pBlend0, tScale0, GX_TEVREG0, GX_CC_C0, false);
    if (pTex1 != nullptr)
        textureStage(pTex1, pBlend1, tScale1, GX_TEVREG1, GX_CC_C1, true);
    // Counted before the contrast stage is added, since that stage samples no texture and has no
    // coordinate.
    GXSetNumTexGens(stages);

    if (bHasRefractors) {
        m_pRefractorTextureResourceIA8->Set(maps, GX_CLAMP, GX_CLAMP);
        GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, static_cast<GXTexMapID>(maps));
        // The offset texture is half the frame's size in both directions, so coordinate 0, scaled
        // for the frame, is halved before the lookup.
        GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_2, GX_ITS_2);
        // The same shift goes to all texture stages, so bloom bends together with the picture
        // beneath it. The STU bias subtracts 128, which turns the grey clear colour into a shift
        // of zero.
        for (uint8_t s = 0; s < stages; ++s)
            GXSetTevIndirect(static_cast<GXTevStageID>(s), GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_1,
                             GX_ITW_OFF, GX_ITW_OFF, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
        GXSetNumIndStages(1);
        ++maps;
    }
    if (bHasBrightnessControl) {
        const KoVector4& c = *pContrastMultiplier;
        const KoVector4& b = *pBrightnessBias;
        const auto stage = static_cast<GXTevStageID>(stages);
        // The stage computes (colour * K + C2) * 2, so constants are stored at half strength:
        // contrast 1 is 128, and a bias of 0.25 is 32, which doubles to 64 of 255. Components have
        // to stay below 2 to fit a byte.
        GXSetTevKColor(GX_KCOLOR0, GXColor{ByteOf(128.0f * c.x), ByteOf(128.0f * c.y),
                                           ByteOf(128.0f * c.z), 255});
        GXSetTevKColorSel(stage, GX_TEV_KCSEL_K0);
        GXSetTevColor(GX_TEVREG2, GXColor{ByteOf(128.0f * b.x), ByteOf(128.0f * b.y),
                                          ByteOf(128.0f * b.z), 255});
        GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_CPREV, GX_CC_KONST, GX_CC_C2);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        ++stages;
    }
    GXSetNumTevStages(stages);
    KoDrawTexturedQuad(static_cast<float>(Wid0), static_cast<float>(Hgt0));
    // The result goes back into pTex0, so the first texture is the one that accumulates; its size
    // has to match the quad.
    if (copyResult)
        CopyInto(pTex0, Wid0, Hgt0, false);
    // Indirect lookup is persistent chip state. Left on, it would shift the textures of whatever
    // is drawn next with these stages.
    for (uint8_t s = 0; s < stages; ++s)
        GXSetTevDirect(static_cast<GXTevStageID>(s));
    GXSetNumIndStages(0);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
}

void KoPostEffectWii::DrawBloomEFBBrighnessTexture(float fThreshold, float fScale)
{
    if (m_pBloomFBBrightnessTextureResource == nullptr || !m_pBloomFBBrightnessTextureResource->m_pImageData)
        return;
    // Pixel units are needed for the quad; Render reloads the scene's projection after this call.
    LoadOrthoProjection();
    m_pBloomFBBrightnessTextureResource->Set(0, GX_CLAMP, GX_CLAMP);
    RVL_ReleaseAlphaTest();
    // Opaque, so the quad fully replaces the frame's pixels, which Render has already copied away.
    RVL_SetPixelBlendModeCached(kBlendOpaque);
    SetFullScreenQuadState();
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);

    const uint8_t t = ByteOf(255.0f * fThreshold);
    GXSetTevColor(GX_TEVREG0, GXColor{t, t, t, t});
    // The split's first factor scales stage 0; the constant and second factor belong to stage 1,
    // where addPrevious adds the incoming colour once more for gains above 16.
    const KoBloomGainSplit split = SplitBloomGain(fScale);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ZERO, split.s0, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    const uint8_t k = split.kByte;
    GXSetTevColor(GX_TEVREG1, GXColor{k, k, k, k});
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_C1, split.addPrevious ? GX_CC_CPREV : GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, split.s1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetNumTevStages(2);
    // The brightness texture is half the viewport's size and is stretched over all of it, so that
    // collected glows can be drawn on top in the scene's own resolution.
    KoDrawTexturedQuad(static_cast<float>(m_FBWidth), static_cast<float>(m_FBHeight));
}
