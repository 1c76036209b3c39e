/*
 * Draws an image through a limited area of the embedded frame buffer and copies it out to a
 * texture, piece by piece when the image is larger than the area. Sizes are clamped first, then
 * the grid of fragments is counted, and Set works out the current fragment's rectangles and loads
 * them into the hardware. UnSet later copies by those same rectangles. They sit in one static
 * shared by the targets, so each Set needs its UnSet before another target is set.
 */
#include "engine/material/KoRenderTarget.h"

#include <algorithm>

#include "engine/camera/KoHWCamera.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/WiiRenderMode.h"
#include "foundation/DebugTTY.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/MTX.h"

KoRenderTarget* KoRenderTarget::ms_pCurrentRenderTarget = nullptr;
sRTFragment KoRenderTarget::ms_Fragment = {};
// Written by Set and read by UnSet; two Sets in a row would save an already switched format as the
// one to put back.
GXPixelFmt RVL_normal_gEFBPixfmt = GX_PF_RGB8_Z24;

namespace {

// Fragment counts are 8-bit each.
constexpr uint32_t kMaxFragmentsPerAxis = 255;

uint32_t FrameWidth() { return WiiRenderMode::ms_Info.fbWidth; }
// The frame above the 32 lines kept for the lighting maps.
uint32_t FrameHeight() { return static_cast<uint16_t>(WiiRenderMode::ms_Info.efbHeight - 32); }

uint32_t Pack(GXColor c)
{
    // Red lands in the top byte, so {0x11, 0x22, 0x33, 0x44} gives 0x11223344, the order
    // DrawClearPoly unpacks. Widening first keeps the shift by 24 out of a signed int's sign bit.
    return uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a;
}

// The copy's tiles: log2 of their width and height in texels and their
// bytes. 4-bit formats use 8 x 8 tiles, 8-bit 8 x 4, 16- and 32-bit 4 x 4
// (32-bit tiles take two 32-byte blocks); unknown formats count as 8-bit.
struct Tiling {
    uint32_t widthShift, heightShift, bytes;
};

Tiling TilingOf(GXTexFmt format)
{
    switch (format) {
    case GX_TF_I4:
    case GX_CTF_R4:
    case GX_CTF_Z4:
        return {3, 3, 32};
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_Z16:
    case GX_CTF_RA8:
    case GX_CTF_RG8:
    case GX_CTF_GB8:
    case GX_CTF_Z16L:
        return {2, 2, 32};
    case GX_TF_RGBA8:
    case GX_TF_Z24X8:
        // 16 texels of 4 bytes each make 64 bytes, stored as two blocks.
        return {2, 2, 64};
    default:
        return {3, 2, 32};
    }
}

// A side shrunk by the border on both ends, never below nothing.
uint32_t Inset(uint32_t length, uint32_t border) { return length > 2 * border ? length - 2 * border : 0; }

} // namespace

KoRenderTarget::KoRenderTarget(KoRenderTextureResource* texture, bool bMip)
    : m_pTextureResource(texture), m_bBoxFilter(bMip)
{
    if (texture != nullptr) {
        m_uEFBWidth = TextureSpan(texture->GetWidth());
        m_uEFBHeight = TextureSpan(texture->GetHeight());
        m_ClearOnCopy = true;
    } else {
        m_uEFBWidth = FrameWidth();
        m_uEFBHeight = FrameHeight();
    }
    // The image size is taken before clamping. A 512 x 512 texture with the box filter gives a
    // 1024 x 1024 image, while its area shrinks to 640 x 528 and so needs four fragments.
    m_uTexWidth = m_uEFBWidth;
    m_uTexHeight = m_uEFBHeight;
    ClampArea();
    CountFragments();
}

KoRenderTarget::KoRenderTarget(unsigned int x, unsigned int y, unsigned int width, unsigned int height,
                               KoRenderTargetCreationParams* params)
    : m_uEFB_XStart(x), m_uEFB_YStart(y), m_uEFBWidth(width), m_uEFBHeight(height), m_uTexWidth(width),
      m_uTexHeight(height)
{
    if (params != nullptr) {
        m_ClearTarget = params->m_bClear;
        m_bNeedsAlpha = params->m_bNeedsAlpha;
        m_TargetClearZ = params->m_ClearZ;
        m_TargetClearColour = params->m_ClearColour;
        m_BorderPixelSize = params->m_BorderPixelSize;
    }
    ClampArea();
    CountFragments();
}

KoRenderTarget::~KoRenderTarget()
{
    if (ms_pCurrentRenderTarget == this)
        ms_pCurrentRenderTarget = nullptr;
    // The global state must not go on to finish a target that is gone.
    if (KoGlobalRenderState::ms_pCurrentRenderTarget == this)
        KoGlobalRenderState::ms_pCurrentRenderTarget = nullptr;
}

void KoRenderTarget::ClampArea()
{
    // An origin of 600 leaves 40 columns. An origin at or past the edge gives zero, where a bare
    // unsigned subtraction would wrap to a huge width.
    m_uEFBWidth = std::min(m_uEFBWidth, m_uEFB_XStart < kEFBWidth ? kEFBWidth - m_uEFB_XStart : 0);
    m_uEFBHeight = std::min(m_uEFBHeight, m_uEFB_YStart < kEFBHeight ? kEFBHeight - m_uEFB_YStart : 0);
}

void KoRenderTarget::CountFragments()
{
    // Zeroed first, so every early return below leaves a target without fragments, which
    // ComputeFragment turns into an empty rectangle.
    m_yFragsX = m_yFragsY = 0;
    m_wNumFragments = 0;
    if (m_uTexWidth == 0 && m_uTexHeight == 0)
        return;
    // An empty area holds no fragment, and counts past eight bits cannot be
    // stored: such a target draws and copies nothing.
    if (m_uEFBWidth == 0 || m_uEFBHeight == 0) {
        DebugTTYPrint(tty::kGraphics, "Render target of %u x %u has an empty area\n", m_uTexWidth, m_uTexHeight);
        return;
    }
    // Rounds up so that a partly filled last column still counts: 1024 over 640 is (1024 + 639) /
    // 640 = 2.
    const uint32_t across = (m_uTexWidth + m_uEFBWidth - 1) / m_uEFBWidth;
    const uint32_t down = (m_uTexHeight + m_uEFBHeight - 1) / m_uEFBHeight;
    if (across > kMaxFragmentsPerAxis || down > kMaxFragmentsPerAxis) {
        DebugTTYPrint(tty::kGraphics, "Render target of %u x %u needs too many fragments\n", m_uTexWidth,
                      m_uTexHeight);
        return;
    }
    // A texture resized to zero on one side gives a count of 0 there; at least 1 keeps the grid
    // usable, and the fragment then comes out with no size.
    m_yFragsX = static_cast<uint8_t>(std::max(across, 1u));
    m_yFragsY = static_cast<uint8_t>(std::max(down, 1u));
    // At most 255 * 255 = 65025, which fits 16 bits.
    m_wNumFragments = static_cast<uint16_t>(m_yFragsX * m_yFragsY);
}

void KoRenderTarget::ComputeFragment()
{
    ms_Fragment = {};
    // Also guards the division below, as m_yFragsX is zero only when there are no fragments.
    if (m_wCurrentFragment >= m_wNumFragments)
        return; // nothing to draw: an empty fragment
    // Fragments run left to right, then down. For a 1024 x 1024 image over a 640 x 528 area,
    // fragment 3 is column 1, row 1 and starts at image pixel (640, 528).
    const uint32_t column = m_wCurrentFragment % m_yFragsX;
    const uint32_t row = m_wCurrentFragment / m_yFragsX;
    const uint32_t imageX = column * m_uEFBWidth;
    const uint32_t imageY = row * m_uEFBHeight;
    // The last column and row take only what remains: in that example 1024 - 640 = 384 wide and
    // 1024 - 528 = 496 high.
    const uint32_t width = column + 1 < m_yFragsX ? m_uEFBWidth : m_uTexWidth - imageX;
    const uint32_t height = row + 1 < m_yFragsY ? m_uEFBHeight : m_uTexHeight - imageY;
    ms_Fragment.m_wEFBRect[0] = static_cast<uint16_t>(m_uEFB_XStart);
    ms_Fragment.m_wEFBRect[1] = static_cast<uint16_t>(m_uEFB_YStart);
    ms_Fragment.m_wEFBRect[2] = static_cast<uint16_t>(width);
    ms_Fragment.m_wEFBRect[3] = static_cast<uint16_t>(height);
    ms_Fragment.m_wTexRect[0] = static_cast<uint16_t>(imageX);
    ms_Fragment.m_wTexRect[1] = static_cast<uint16_t>(imageY);
    ms_Fragment.m_wTexRect[2] = static_cast<uint16_t>(width);
    ms_Fragment.m_wTexRect[3] = static_cast<uint16_t>(height);
    ms_Fragment.m_swEFBTL[0] = static_cast<int16_t>(static_cast<int32_t>(imageX) - static_cast<int32_t>(m_uEFB_XStart));
    ms_Fragment.m_swEFBTL[1] = static_cast<int16_t>(static_cast<int32_t>(imageY) - static_cast<int32_t>(m_uEFB_YStart));
}

void KoRenderTarget::Set()
{
    if (m_pTextureResource != nullptr) {
        const uint32_t width = TextureSpan(m_pTextureResource->GetWidth());
        const uint32_t height = TextureSpan(m_pTextureResource->GetHeight());
        // The texture may have changed size since the last Set. The old fragment index belongs to
        // another grid, so drawing restarts at 0; the area keeps its size and only the number of
        // fragments changes.
        if (width != m_uTexWidth || height != m_uTexHeight) {
            m_uTexWidth = width;
            m_uTexHeight = height;
            m_wCurrentFragment = 0;
            CountFragments();
        }
    }
    ms_pCurrentRenderTarget = this;
    ComputeFragment();

    RVL_normal_gEFBPixfmt = RVL_gEFBPixfmt;
    // GX_PF_RGB8_Z24 stores no alpha, so a target that needs it must switch before anything is
    // drawn.
    if (m_bNeedsAlpha && RVL_gEFBPixfmt != GX_PF_RGBA6_Z24) {
        GXSetPixelFmt(GX_PF_RGBA6_Z24, RVL_gEFBZfmt);
        RVL_gEFBPixfmt = GX_PF_RGBA6_Z24;
    }

    const sRTFragment& f = ms_Fragment;
    // Shifts the image so that this fragment's corner falls on the area's origin: with the area at
    // 0 and the fragment at image column 640, the offset is -640.
    const auto offsetX = static_cast<int32_t>(m_uEFB_XStart) - f.m_wTexRect[0];
    const auto offsetY = static_cast<int32_t>(m_uEFB_YStart) - f.m_wTexRect[1];
    if (f.m_wEFBRect[2] == 0 || f.m_wEFBRect[3] == 0) {
        // Nothing of the image falls here: every scissor comes out empty.
        RVL_SetMasterScissor(0, 0, 0, 0, 0, 0, static_cast<int32_t>(m_uTexHeight));
        // The target stays current, so UnSet still has to follow; it skips the copy but restores
        // the pixel format.
        RVL_GXSetScissor(0, 0, 0, 0, true);
        return;
    }
    // The viewport spans the whole image, mostly outside the area, so the same projection and draw
    // calls serve every fragment and the master scissor cuts out the visible part.
    if (m_wNumFragments > 1)
        GXSetViewport(static_cast<float>(offsetX), static_cast<float>(offsetY), static_cast<float>(m_uTexWidth),
                      static_cast<float>(m_uTexHeight), 0.0f, 1.0f);
    else
        GXSetViewport(f.m_wEFBRect[0], f.m_wEFBRect[1], f.m_wEFBRect[2], f.m_wEFBRect[3], 0.0f, 1.0f);
    RVL_SetMasterScissor(f.m_wEFBRect[0], f.m_wEFBRect[1], f.m_wEFBRect[2], f.m_wEFBRect[3], offsetX, offsetY,
                         static_cast<int32_t>(m_uTexHeight));

    const auto imageWidth = static_cast<float>(m_uTexWidth);
    const auto imageHeight = static_cast<float>(m_uTexHeight);
    // The pre-clear rectangle is given in fractions of the whole image, not of the fragment: a
    // width of 0.5 on a 1024-pixel image is 512.
    const uint32_t x = FloatToU32(m_PreClear_XStart * imageWidth);
    const uint32_t y = FloatToU32(m_PreClear_YStart * imageHeight);
    const uint32_t w = FloatToU32(m_PreClear_Width * imageWidth);
    const uint32_t h = FloatToU32(m_PreClear_Height * imageHeight);
    const uint32_t b = m_BorderPixelSize;
    // The clear covers the border too, and only afterwards is the scissor narrowed, so the border
    // keeps the clear colour. A width of 100 with a border of 2 leaves 96 for drawing.
    if (m_ClearTarget) {
        RVL_GXSetScissor(x, y, w, h, false);
        // Drawn after the viewport is loaded, since the quad goes through it.
        DrawClearPoly(true, m_ClearTargetZ, Pack(m_TargetClearColour), m_TargetClearZ, 0.0f, 0.0f, imageWidth,
                      imageHeight, imageWidth, imageHeight);
        if (b > 0)
            RVL_GXSetScissor(x + b, y + b, Inset(w, b), Inset(h, b), false);
    } else {
        RVL_GXSetScissor(x + b, y + b, Inset(w, b), Inset(h, b), false);
    }
}

void KoRenderTarget::Set(unsigned int x, unsigned int y, KoRenderTextureResource* texture)
{
    m_pTextureResource = texture;
    m_uEFB_XStart = x;
    m_uEFB_YStart = y;
    if (texture != nullptr) {
        m_uEFBWidth = TextureSpan(texture->GetWidth());
        m_uEFBHeight = TextureSpan(texture->GetHeight());
    }
    // With a null texture the area keeps its present size, and that becomes the image size too.
    m_uTexWidth = m_uEFBWidth;
    m_uTexHeight = m_uEFBHeight;
    ClampArea();
    m_wCurrentFragment = 0;
    CountFragments();
    Set();
}

void KoRenderTarget::UnSet()
{
    ms_pCurrentRenderTarget = nullptr;
    RVL_gMasterScissorActive = false;

    // Still the rectangles of the last Set, whatever has happened to the target's own area or
    // fragment index since.
    const sRTFragment& f = ms_Fragment;
    KoRenderTextureResource* texture = m_pTextureResource;
    if (texture != nullptr && f.m_wEFBRect[2] != 0 && f.m_wEFBRect[3] != 0) {
        // As a copy format, I4 would convert colour to intensity, while R4 takes the red channel
        // unchanged. Both have the same 4-bit tile layout, so the texture still reads as I4.
        const GXTexFmt format = texture->GetFormat() == GX_TF_I4 ? GX_CTF_R4 : texture->GetFormat();
        const uint16_t width = texture->GetWidth(), height = texture->GetHeight();
        const uint32_t shift = m_bBoxFilter ? 1 : 0;
        const Tiling t = TilingOf(format);
        uint32_t offset = 0;
        if (m_wNumFragments > 1) {
            // Finds the fragment's first tile in the texture. In a 512-wide RGBA8 texture with the
            // box filter, image pixel (640, 528) is texel (320, 264), tile (80, 66), and (80 + 66
            // * 128) * 64 = 545792 bytes.
            const uint32_t x = f.m_wTexRect[0] >> shift, y = f.m_wTexRect[1] >> shift;
            offset = ((x >> t.widthShift) + (y >> t.heightShift) * (width >> t.widthShift)) * t.bytes;
        }
        // The copy's last tile must still lie inside the texture.
        const uint32_t tileWidth = 1u << t.widthShift, tileHeight = 1u << t.heightShift;
        // Halving and tiling both round up: 384 pixels give 192 texels, or 48 tiles of 4.
        const uint32_t tilesX = (((f.m_wEFBRect[2] + shift) >> shift) + tileWidth - 1) >> t.widthShift;
        const uint32_t tilesY = (((f.m_wEFBRect[3] + shift) >> shift) + tileHeight - 1) >> t.heightShift;
        const uint32_t stride = (uint32_t{width} + tileWidth - 1) >> t.widthShift;
        // Full rows up to the last, then only the tiles used in it. The example's 48 x 62 tiles
        // end at 545792 + (61 * 128 + 48) * 64 = 1048576, exactly the size of a 512 x 512 RGBA8
        // texture.
        const uint32_t end = offset + ((tilesY - 1) * stride + tilesX) * t.bytes;
        uint8_t* base = texture->m_pAllocatedImageData ? texture->m_pAllocatedImageData.get()
                                                       : texture->m_pImageData.get();
        if (base == nullptr || end > GXGetTexBufferSize(width, height, format, GX_FALSE, 1)) {
            DebugTTYPrint(tty::kGraphics, "Render target copy of %u x %u left out: outside its texture\n",
                          f.m_wEFBRect[2], f.m_wEFBRect[3]);
        } else {
            // The clear happens as part of the copy, after the pixels are read, so its values must
            // be loaded beforehand.
            if (m_ClearOnCopy)
                GXSetCopyClear(m_ClearOnCopyColour, static_cast<uint32_t>(m_ClearOnCopyZ));
            GXSetTexCopySrc(f.m_wEFBRect[0], f.m_wEFBRect[1], f.m_wEFBRect[2], f.m_wEFBRect[3]);
            GXSetTexCopyDst(width, height, format, m_bBoxFilter ? GX_TRUE : GX_FALSE);
            GXCopyTex(base + offset, m_ClearOnCopy ? GX_TRUE : GX_FALSE);
            // Lets the pipe flush before later commands, such as a draw that samples the copied
            // texture.
            GXPixModeSync();
        }
    }

    // Only after the copy, which must read the pixels in the format they were drawn in.
    if (RVL_gEFBPixfmt != RVL_normal_gEFBPixfmt) {
        GXSetPixelFmt(RVL_normal_gEFBPixfmt, RVL_gEFBZfmt);
        RVL_gEFBPixfmt = RVL_normal_gEFBPixfmt;
        GXSetAlphaUpdate(RVL_gEFBPixfmt == GX_PF_RGBA6_Z24 ? GX_TRUE : GX_FALSE);
    }
}

void KoRenderTarget::SetFragment(int nFragment)
{
    // An index outside the grid is accepted and yields an empty fragment; -1 becomes 65535, above
    // the largest possible count.
    const auto fragment = static_cast<uint16_t>(nFragment);
    if (fragment == m_wCurrentFragment)
        return;
    if (ms_pCurrentRenderTarget == this) {
        // The old fragment must be copied out before the index changes and Set overwrites the
        // shared rectangles.
        UnSet();
        m_wCurrentFragment = fragment;
        Set();
    } else {
        m_wCurrentFragment = fragment;
    }
}

void KoRenderTarget::ChangeEFBRect(unsigned long x, unsigned long y, unsigned long width, unsigned long height)
{
    // Limited before narrowing, so a large value cannot lose its upper bits. The new area takes
    // effect at the next Set; a 640 x 480 image with a 320 x 240 area then needs four passes.
    m_uEFB_XStart = static_cast<uint32_t>(std::min<unsigned long>(x, kEFBWidth));
    m_uEFB_YStart = static_cast<uint32_t>(std::min<unsigned long>(y, kEFBHeight));
    m_uEFBWidth = static_cast<uint32_t>(std::min<unsigned long>(width, m_uTexWidth));
    m_uEFBHeight = static_cast<uint32_t>(std::min<unsigned long>(height, m_uTexHeight));
    ClampArea();
    m_wCurrentFragment = 0;
    CountFragments();
}

void KoRenderTarget::CreateTextureResource()
{
    m_pTextureResource = new KoRenderTextureResource(GX_TF_RGBA8, m_uTexWidth, m_uTexHeight);
    m_pTextureResource->m_texinfo.isRenderTarget = m_bNeedsAlpha ? 2 : 1;
    m_bTextureTesourceCreatedInternally = true;
}

void KoRenderTarget::ClearOnCopyOnly(GXColor colour)
{
    // Set skips its clear quad from now on, so the first pass draws over whatever the area holds.
    m_ClearTarget = false;
    m_TargetClearColour = colour;
    m_ClearTargetZ = false;
    m_TargetClearZ = 0xFFFFFF;
    m_ClearOnCopy = true;
    m_ClearOnCopyColour = colour;
    m_ClearOnCopyZ = 0xFFFFFF;
}

void KoRenderTarget::SetNeedsAlpha(bool needsAlpha)
{
    // The frame buffer's format follows only at the next Set.
    m_bNeedsAlpha = needsAlpha;
    if (m_pTextureResource != nullptr)
        m_pTextureResource->m_texinfo.isRenderTarget = needsAlpha ? 2 : 1;
}

void KoRenderTarget::DestroyTextureResource()
{
    // Without this flag the texture belongs to someone else and is left alone.
    if (!m_bTextureTesourceCreatedInternally)
        return;
    KoRenderTextureResource::Destroy(m_pTextureResource);
    // Not kept: a later Set must not copy into a freed texture.
    m_pTextureResource = nullptr;
    m_bTextureTesourceCreatedInternally = false;
}

void KoRenderTarget::ClearDepth(float x, float y, float width, float height, int z)
{
    // The colour of 0 is never written, as colour updates are off.
    DrawClearPoly(false, true, 0, z, x, y, width, height, static_cast<float>(FrameWidth()),
                  static_cast<float>(FrameHeight()));
}

void KoRenderTarget::DrawClearPoly(bool bClearColour, bool bClearZ, unsigned long colour, int z, float x, float y,
                                   float w, float h, float fbw, float fbh)
{
    Mtx44 projection;
    // Top is 0 and bottom fbh, so y runs downwards. The far plane at -16777216 maps a vertex z of
    // 0 to 16777215 straight onto the 24-bit depth range, so z is the stored depth.
    C_MTXOrtho(projection, 0.0f, fbh, 0.0f, fbw, 0.0f, -16777216.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    // The projection was loaded directly, so the record of the current one no longer holds.
    s_CurrentProjection = PROJTYPE_UNKNOWN;
    GXLoadPosMtxImm(g_MTXIdentity, GX_PNMTX9);
    GXSetCurrentMtx(GX_PNMTX9);
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    DispEnvSetAlphaTest(7, 0, 0, 7, 0);
    RVL_SetPixelBlendModeCached(kBlendOpaque);
    // Fog would tint the clear colour by depth. It is not switched back on here.
    if (g_hwCamera.m_bFogEnabled)
        g_hwCamera.DoFogEnable(false, g_hwCamera.m_FogType);
    // Depth is written only while the test is enabled, so it stays on and passes whatever depth
    // was there.
    RVL_SetZModeCached(true, GX_ALWAYS, bClearZ);

    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetNumTexGens(0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    const auto c = static_cast<uint32_t>(colour);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16),
                                           static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    const bool alphaFormat = RVL_gEFBPixfmt == GX_PF_RGBA6_Z24;
    GXSetColorUpdate(bClearColour ? GX_TRUE : GX_FALSE);
    GXSetAlphaUpdate(bClearColour && alphaFormat ? GX_TRUE : GX_FALSE);

    // Leftover attributes would make the hardware expect more data per vertex than the positions
    // sent below.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    const auto depth = static_cast<float>(z);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x, y, depth);
    GXPosition3f32(x + w, y, depth);
    GXPosition3f32(x + w, y + h, depth);
    GXPosition3f32(x, y + h, depth);
    GXEnd();

    // Otherwise a depth-only clear would leave later drawing without colour. The projection,
    // matrix, blend, depth and vertex settings stay as set here, so callers must load their own.
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(alphaFormat ? GX_TRUE : GX_FALSE);
}

void KoRenderTarget::GetOrthoDim(unsigned short* dims)
{
    const KoRenderTarget* target = ms_pCurrentRenderTarget;
    // The whole image's size, not the fragment's, so a 2D layout stays the same in every pass.
    dims[0] = static_cast<unsigned short>(target != nullptr ? target->m_uTexWidth : FrameWidth());
    dims[1] = static_cast<unsigned short>(target != nullptr ? target->m_uTexHeight : FrameHeight());
}
