/*
 * Draws the toolkit and reads its two stored assets, the font definition and the texture. Render
 * saves the graphics state, lets BeginRender set up its own, sends paint messages to the desktop
 * and puts the state back. Text and widget art both end in WidgetQuad, which converts screen
 * pixels to the -1 to 1 range of the projection using the scales Render computes. LoadFontDef must
 * have succeeded before text shows, since without records FindGlyph finds nothing and the text has
 * no width.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/KoGuiSkin.h"
#include "devtools/WiiSwizzle.h"
#include "engine/state/KoHWRenderState.h"
#include "platform/MTX.h"
#include "platform/vi/VI.h"

// Zero until ConvertSkin fills them; shared by the instances.
WidgetUVRect KoGui::windowUVs[9];
WidgetUVRect KoGui::buttonUVs[9];
WidgetUVRect KoGui::editboxUVs[9];
WidgetUVRect KoGui::checkboxUnchecked;
WidgetUVRect KoGui::checkboxChecked;
WidgetUVRect KoGui::arrowDown;
WidgetUVRect KoGui::arrowUp;
WidgetUVRect KoGui::separatorUVs[6];
WidgetUVRect KoGui::mousePointerUVs;
// Shared by Print and the formatting StringWidth, so a call overwrites the text of the one before.
// A text argument must not point into it.
char KoGui::printBuffer[kPrintBufferSize];

namespace {

constexpr uint32_t kBlockHeader = 5; // type byte, 4-byte size
// Bytes of a stored glyph: code at 0, x 4, y 6, width 8, height 10, xoffset 12, yoffset 14,
// xadvance 16. FindGlyph leaves the last two bytes unread.
constexpr uint32_t kCharRecord = 20;
constexpr uint32_t kKerningRecord = 10;
constexpr int32_t kTextHeight = 16;
constexpr int32_t kPointerWidth = 16;
constexpr int32_t kPointerHeight = 24;

// Put together byte by byte, so neither alignment nor the processor's byte order matters: 05 01 00
// 00 gives 261. The top byte is cast first because shifting 0x80 or more by 24 would overflow an
// int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void ScreenSizeF(float& width, float& height)
{
    uint32_t w = 0;
    uint32_t h = 0;
    KoGui::GetScreenSize(w, h);
    width = static_cast<float>(w);
    height = static_cast<float>(h);
}

} // namespace

void KoGui::GetScreenSize(uint32_t& width, uint32_t& height)
{
    const GXRenderModeObj* mode = host_vi::GetMode();
    width = mode != nullptr && mode->fbWidth > 0 ? mode->fbWidth : 640u;
    // A height of 480 gives 448. The test for more than 32 keeps the subtraction from reaching
    // zero or wrapping.
    height = mode != nullptr && mode->efbHeight > 32 ? mode->efbHeight - 32u : 448u;
}

bool KoGui::LoadFontDef(const uint8_t* data, size_t size)
{
    // Cleared before any check, so a failed load leaves no font rather than the previous one.
    m_pFontInfo = m_pFontCommon = m_pFontChars = m_pFontKernings = nullptr;
    m_numFontChars = m_numFontKernings = 0;
    if (data == nullptr || size < 4 || memcmp(data, "BMF\3", 4) != 0)
        return false;
    // Info, common, pages and chars in that order, then kerning pairs when
    // anything follows; every block must lie inside the data.
    const uint8_t* blocks[5] = {};
    uint32_t sizes[5] = {};
    size_t at = 4;
    int count = 0;
    // Blocks are told apart by position alone; the type byte is skipped. Anything after a fifth
    // block is ignored.
    for (; count < 5 && at < size; ++count) {
        if (size - at < kBlockHeader)
            return false;
        const uint32_t blockSize = Le32(data + at + 1);
        // Compared with the bytes left instead of adding to the offset, so a huge stored size
        // cannot wrap past the check. With 30 bytes in all and the offset at 4, the block may hold
        // at most 21.
        if (blockSize > size - at - kBlockHeader)
            return false;
        blocks[count] = data + at + kBlockHeader;
        sizes[count] = blockSize;
        at += kBlockHeader + blockSize;
    }
    constexpr uint32_t kInfoSize = 14;
    constexpr uint32_t kCommonSize = 15;
    // The pages block at index 2 has to be present, but nothing in it is used.
    if (count < 4 || sizes[0] < kInfoSize || sizes[1] < kCommonSize)
        return false;
    m_pFontInfo = blocks[0];
    m_pFontCommon = blocks[1];
    m_pFontChars = blocks[3];
    // Division drops an incomplete last record: 50 bytes count as 2 glyphs. The pointers refer to
    // the caller's data, nothing is copied.
    m_numFontChars = static_cast<int32_t>(sizes[3] / kCharRecord);
    if (count == 5) {
        m_pFontKernings = blocks[4];
        m_numFontKernings = static_cast<int32_t>(sizes[4] / kKerningRecord);
    }
    return true;
}

const KoGuiGlyph* KoGui::FindGlyph(uint8_t code, KoGuiGlyph* out) const
{
    // The records are sorted by code.
    int32_t lo = 0;
    // Without a font this is -1, so the loop does not start and the null record pointer is not
    // read.
    int32_t hi = m_numFontChars - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint8_t* record = m_pFontChars + static_cast<size_t>(mid) * kCharRecord;
        const uint32_t character = Le32(record);
        if (character == code) {
            *out = KoGuiGlyph{character,
                              Le16(record + 4),
                              Le16(record + 6),
                              Le16(record + 8),
                              Le16(record + 10),
                              static_cast<int16_t>(Le16(record + 12)),
                              static_cast<int16_t>(Le16(record + 14)),
                              static_cast<int16_t>(Le16(record + 16))};
            // The result is the caller's own storage, so it lives as long as that does.
            return out;
        }
        if (character < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

bool KoGui::PrepareTexture(const uint8_t* dds, size_t size, uint8_t* texels)
{
    constexpr uint32_t kHeaderSize = 124;
    // 262,144 bytes; with the magic and header, a file needs at least 262,272.
    constexpr size_t kTexelBytes = size_t{kSkinTextureSize} * kSkinTextureSize * 4;
    // Magic, header size, height, width; then the pixel format's bit count and masks.
    if (dds == nullptr || size < 4 + kHeaderSize || memcmp(dds, "DDS ", 4) != 0 || Le32(dds + 4) != kHeaderSize ||
        Le32(dds + 12) != kSkinTextureSize || Le32(dds + 16) != kSkinTextureSize || Le32(dds + 88) != 32 ||
        Le32(dds + 92) != 0x00FF0000 || Le32(dds + 96) != 0x0000FF00 || Le32(dds + 100) != 0x000000FF ||
        Le32(dds + 104) != 0xFF000000 || size - 4 - kHeaderSize < kTexelBytes)
        return false;
    // The file's texel bytes are B, G, R, A; the chip's RGBA8 texel A, R, G, B.
    const uint8_t* from = dds + 4 + kHeaderSize;
    // Stored bytes 10 20 30 FF come out as FF 30 20 10.
    for (size_t i = 0; i < kTexelBytes; i += 4) {
        texels[i] = from[i + 3];
        texels[i + 1] = from[i + 2];
        texels[i + 2] = from[i + 1];
        texels[i + 3] = from[i];
    }
    // Tiling works on the buffer just written, so the channel reorder must be done by now.
    return WiiSwizzle::TEX_SwizzleTexture(texels, GX_TF_RGBA8, kSkinTextureSize, kSkinTextureSize);
}

void KoGui::BeginRender()
{
    float width = 0.0f;
    float height = 0.0f;
    ScreenSizeF(width, height);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    Mtx44 projection;
    // Top 1, bottom -1, left -1, right 1: the range WidgetQuad's coordinates are computed for,
    // with y pointing up.
    C_MTXOrtho(projection, 1.0f, -1.0f, -1.0f, 1.0f, 0.0f, -1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    // The projection was loaded directly, so the tracked type is set to unknown rather than left
    // naming the previous one.
    s_CurrentProjection = PROJTYPE_UNKNOWN;
    GXSetViewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
    GXSetScissor(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX9);
    GXSetCurrentMtx(GX_PNMTX9);

    // The depth test passes everywhere and depth is not written, so what is drawn later covers
    // what was drawn earlier.
    RVL_SetZModeCached(true, GX_ALWAYS, false);
    RVL_SetPixelBlendModeCached(kBlendAlpha);
    // Fragments of alpha 0 dropped, depth compared after texturing.
    RVL_ReleaseAlphaTest();
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_FALSE);
    GXSetDispCopyGamma(GX_GM_1_0);

    GXSetNumChans(1);
    // Lighting is off and the material colour comes from the vertex, which is how a widget's
    // colour reaches the texture stage.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);

    GXInvalidateTexAll();
    GXClearVtxDesc();
    // Position, colour, texture coordinate: WidgetQuad must send them in this order and begin with
    // GX_VTXFMT7.
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);

    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    // The texel is multiplied by the vertex colour: 0xFFFFFFFF shows the art unchanged, and a
    // lower alpha fades it.
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    // The texels are in the chip's own channel order already: both tables identity.
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP1);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    // Whatever was bound before is unknown here; null makes the next WidgetQuad load its texture.
    m_pCurrentTexture = nullptr;
}

void KoGui::WidgetQuad(int32_t x, int32_t y, int32_t width, int32_t height, const WidgetUVRect& uv, uint32_t colour,
                       const GXTexObj* texture)
{
    const GXTexObj* wanted = texture != nullptr ? texture : ms_pUITexture;
    if (wanted == nullptr)
        return;
    // Compared by address, to load a texture only when it changes. Code that binds something else
    // to GX_TEXMAP0 in between has to call BeginRender again.
    if (wanted != m_pCurrentTexture) {
        m_pCurrentTexture = wanted;
        // The filter settings go on a copy, leaving the caller's const object untouched.
        GXTexObj bound = *wanted;
        GXInitTexObjLOD(&bound, GX_LINEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&bound, GX_TEXMAP0);
    }
    // On a 640 x 448 screen, a quad at (160, 112) of 320 x 224 runs from -0.5 to 0.5 across and
    // from 0.5 down to -0.5.
    const float x0 = static_cast<float>(x) * twoOverScreenWidth - 1.0f;
    const float x1 = static_cast<float>(x + width) * twoOverScreenWidth - 1.0f;
    const float y0 = 1.0f - static_cast<float>(y) * twoOverScreenHeight;
    const float y1 = 1.0f - static_cast<float>(y + height) * twoOverScreenHeight;
    // Four vertices, as announced: bottom left, top left, top right, bottom right. Culling is off,
    // so a negative size that flips the winding is still drawn.
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    GXPosition3f32(x0, y1, 0.0f);
    GXColor1u32(colour);
    GXTexCoord2f32(uv.u0, uv.v1);
    GXPosition3f32(x0, y0, 0.0f);
    GXColor1u32(colour);
    GXTexCoord2f32(uv.u0, uv.v0);
    GXPosition3f32(x1, y0, 0.0f);
    GXColor1u32(colour);
    GXTexCoord2f32(uv.u1, uv.v0);
    GXPosition3f32(x1, y1, 0.0f);
    GXColor1u32(colour);
    GXTexCoord2f32(uv.u1, uv.v1);
    GXEnd();
}

void KoGui::Render9SegmentWidget(int32_t x, int32_t y, int32_t w, int32_t h, int32_t l, int32_t t, int32_t r,
                                 int32_t b, const WidgetUVRect* uvs, uint32_t colour)
{
    // Table order; middles may come out negative when the edges overlap.
    const int32_t quads[9][4] = {
        {x, y, l, t},                   {x + l, y, w - r - l, t},         {x + w - r, y, r, t},
        {x, y + t, l, h - b - t},       {x + w - r, y + t, r, h - b - t}, {x, y + h - b, l, b},
        {x + l, y + h - b, w - r - l, b}, {x + w - r, y + h - b, r, b},   {x + l, y + t, w - r - l, h - b - t},
    };
    // The rows match the order of the skin tables, so index i picks both place and art. A width of
    // 100 with 16-pixel edges leaves a middle of 68; a width of 20 gives -12.
    for (int i = 0; i < 9; ++i)
        WidgetQuad(quads[i][0], quads[i][1], quads[i][2], quads[i][3], uvs[i], colour);
}

int32_t KoGui::TextWidth(const char* text, int32_t count) const
{
    int32_t width = 0;
    for (int32_t i = 0; i < count && text[i] != '\0'; ++i) {
        KoGuiGlyph glyph;
        // A character the font lacks adds no width, just as DrawText does not move for it.
        if (FindGlyph(static_cast<uint8_t>(text[i]), &glyph) == nullptr)
            continue;
        // The last glyph counts its drawn width, as no space follows it; reaching `count` or the
        // terminator both make a character the last.
        const bool last = i == count - 1 || text[i + 1] == '\0';
        width += last ? glyph.width : glyph.xadvance;
    }
    return width;
}

int32_t KoGui::StringWidth(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Longer text is cut to 4,095 characters and a terminator.
    vsnprintf(printBuffer, kPrintBufferSize, format, args);
    va_end(args);
    return TextWidth(printBuffer, static_cast<int32_t>(strlen(printBuffer)));
}

int32_t KoGui::StringWidth(int32_t count, const char* text) const { return TextWidth(text, count); }

void KoGui::DrawText(int32_t x, int32_t y, uint32_t colour, const char* text, int32_t start, int32_t end)
{
    if (start < 0)
        return;
    // The test is for inequality, so -1 is never met and means up to the terminator. An end equal
    // to the start draws nothing.
    for (int32_t i = start; i != end && text[i] != '\0'; ++i) {
        KoGuiGlyph glyph;
        if (FindGlyph(static_cast<uint8_t>(text[i]), &glyph) == nullptr)
            continue;
        // A glyph at x 8 that is 7 wide covers u 8/256 to 15/256.
        const WidgetUVRect uv = {glyph.x * oneOverFontTextureWidth, glyph.y * oneOverFontTextureHeight,
                                 (glyph.x + glyph.width) * oneOverFontTextureWidth,
                                 (glyph.y + glyph.height) * oneOverFontTextureHeight};
        WidgetQuad(x + glyph.xoffset, y + glyph.yoffset, glyph.width, glyph.height, uv, colour);
        // The offsets shift only the drawn quad; the advance alone moves the pen.
        x += glyph.xadvance;
    }
}

void KoGui::Print(int32_t x, int32_t y, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(printBuffer, kPrintBufferSize, format, args);
    va_end(args);
    DrawText(x, y, colour, printBuffer, 0, -1);
}

void KoGui::PrintSubString(int32_t x, int32_t y, uint32_t colour, const char* text, int32_t start, int32_t end)
{
    // A start past the text's end would read beyond it: walk to it first.
    for (int32_t i = 0; i < start; ++i) {
        if (text[i] == '\0')
            return;
    }
    DrawText(x, y, colour, text, start, end);
}

void KoGui::CentreTextInRect(const UIRect& rect, int32_t& x, int32_t& y, const char* text)
{
    // Fallback of 4 pixels inside the corner, kept on an axis where the text does not fit.
    x = rect.x + 4;
    y = rect.y + 4;
    const int32_t width = StringWidth("%s", text);
    // A 40-pixel text in a width of 100 starts 30 in; a height of 20 puts it 2 down, while exactly
    // 16 keeps the 4.
    if (rect.width > width)
        x = rect.x + (rect.width - width) / 2;
    if (rect.height > kTextHeight)
        y = rect.y + (rect.height - kTextHeight) / 2;
}

void KoGui::Render()
{
    if (!m_bActive)
        return;
    float width = 0.0f;
    float height = 0.0f;
    ScreenSizeF(width, height);
    // Recomputed each time Render runs, because the video mode, and with it the screen size, may
    // change.
    oneOverFontTextureWidth = oneOverFontTextureHeight = 1.0f / kSkinTextureSize;
    twoOverScreenWidth = 2.0f / width;
    twoOverScreenHeight = 2.0f / height;
    // Widgets painting below can reach this instance through GetActiveGui.
    s_pActiveGui = this;

    // Both saves must come before BeginRender, which overwrites that state; they are restored in
    // reverse order at the end.
    SSavedViewportInfo viewport;
    SaveViewportInfo(viewport);
    const RVL_SavedDrawState drawState;
    BeginRender();
    // Back to front: the front widget is drawn last. A paint may not change the desktop.
    for (auto widget = m_widgets.rbegin(); widget != m_widgets.rend(); ++widget) {
        if ((*widget)->m_bVisible)
            (*widget)->MessageHandler(UIMSG_PAINT, 0, 0, nullptr);
    }
    // Drawn last to lie over the widgets, shifted by 2 pixels: a pointer at (640, 360) has its
    // quad start at (638, 358).
    WidgetQuad(m_mouseX - 2, m_mouseY - 2, kPointerWidth, kPointerHeight, mousePointerUVs, 0xFFFFFFFF);
    drawState.Restore();
    RestoreViewportInfo(viewport);
}
