/*
 * Builds the font texture from one-bit glyph rows and draws the queued text with it. Render sets
 * the screen projection, walks the records from the start of the buffer by their strides, hands
 * each to RenderString and then empties the queue. RenderString sets up the whole texture and
 * blending state for its line and sends one quad per character. The texture is shared by all lines
 * and is created on first use if Initialise could not allocate it.
 */
#include <cstring>

#include "engine/debug/KoDebugFont8x8.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/debug/KoImmediateDraw.h"
#include "engine/state/KoHWRenderState.h"
#include "foundation/memory/GlobalAllocation.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/os/OSCache.h"

uint8_t* g_pFontTexData = nullptr;
Mtx g_fontTexMtx = {
    {0.0078125f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0078125f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
};

namespace {

// The font texture: 16 x 16 glyphs of 8 x 8 texels, one byte of 4-bit
// intensity and 4-bit alpha each, in the chip's tiles of 8 x 4 texels.
constexpr uint32_t kFontTexSize = 128;
constexpr uint32_t kFontTexBytes = kFontTexSize * kFontTexSize;

// A tile takes 32 bytes and a row of 16 tiles takes 512. Texel (10, 5) is in the second tile of
// the second tile row, at 512 + 32 + 8 + 2 = 554.
constexpr uint32_t TiledTexelOffset(uint32_t x, uint32_t y)
{
    return (y / 4) * 512 + (x / 8) * 32 + (y % 4) * 8 + (x % 8);
}

void BuildFontTexture()
{
    for (uint32_t c = 0; c < 256; ++c) {
        for (uint32_t row = 0; row < 8; ++row) {
            const uint8_t bits = KoDebugFont8x8::Data[c * 8 + row];
            for (uint32_t column = 0; column < 8; ++column) {
                // The character code picks the cell: 65 is column 1, row 4, so its glyph starts at
                // texel (8, 32). RenderString works out the same cell and must change together
                // with this.
                const uint32_t x = (c % 16) * 8 + column;
                const uint32_t y = (c / 16) * 8 + row;
                // The top bit is the leftmost texel. Intensity and alpha get the same value
                // because the colour and alpha blends in RenderString each read one of them.
                g_pFontTexData[TiledTexelOffset(x, y)] = (bits >> (7 - column) & 1) != 0 ? 0xFF : 0x00;
            }
        }
    }
    // The graphics chip reads main memory, not the processor's cache, so the texels must be
    // written back before the first draw.
    DCStoreRange(g_pFontTexData, kFontTexBytes);
}

void CreateFontTexture()
{
    g_pFontTexData = static_cast<uint8_t*>(mem::Mem2MemAlign(32, kFontTexBytes));
    if (g_pFontTexData != nullptr)
        BuildFontTexture();
}

} // namespace

void KoDebugPrint::Initialise()
{
    Clear();
    // A repeated call reuses the allocation and only rewrites the texels.
    if (g_pFontTexData == nullptr)
        CreateFontTexture();
    else
        BuildFontTexture();
}

void KoDebugPrint::Render()
{
    KoSetDebugScreenProjection();
    if (ms_BufferEnd == 0)
        return;
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    // Only Print writes the buffer; a record is still never read past the end.
    for (uint32_t at = 0; at + sizeof(StringStruct) <= ms_BufferEnd;) {
        const auto* record = reinterpret_cast<const StringStruct*>(ms_Buffer + at);
        // A negative strLen is harmless here, since unsigned arithmetic wraps and the next test
        // rejects the length before the stride is used.
        const uint32_t stride = RecordStride(static_cast<uint32_t>(record->strLen));
        // Without a valid length the next record cannot be found, so the walk stops and Clear
        // discards the rest.
        if (record->strLen < 1 || record->strLen > kMaxLength || stride > ms_BufferEnd - at)
            break;
        RenderString(record);
        at += stride;
    }
    Clear();
}

void KoDebugPrint::RenderString(const StringStruct* pSS)
{
    if (g_pFontTexData == nullptr)
        CreateFontTexture();
    if (g_pFontTexData == nullptr)
        return;
    const float px = pSS->x * 640.0f;
    const float py = pSS->y * 480.0f;

    // Background where the glyph is empty, foreground where it is set.
    GXSetNumChans(0);
    GXSetNumTevStages(1);
    RVL_SetPixelBlendModeCached(kBlendAlpha);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColor(GX_TEVREG0, pSS->bg.gx());
    GXSetTevColor(GX_TEVREG1, pSS->fg.gx());
    // The stage computes (1 - t) * C0 + t * C1 for texel value t, so 0 gives the background
    // register and 1 the foreground.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_C0, GX_CC_C1, GX_CC_TEXC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_A0, GX_CA_A1, GX_CA_TEXA, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    // Coordinates are sent as whole texels, and g_fontTexMtx scales them: 8 texels become 0.0625.
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0);
    RVL_SetCullModeIfChanged(GX_CULL_NONE);

    GXTexObj font;
    GXInitTexObj(&font, g_pFontTexData, kFontTexSize, kFontTexSize, GX_TF_IA4, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&font, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&font, GX_TEXMAP0);
    GXLoadTexMtxImm(g_fontTexMtx, GX_TEXMTX0, GX_MTX2x4);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);

    // The width becomes a whole number once per line, so all its characters are equally wide:
    // scale 1.5 gives 12 pixels, and the fourth character starts 36 pixels along.
    const int32_t charW = FloatToS32(8.0f * pSS->scaleWidth);
    const int32_t y0 = FloatToS32(py);
    const int32_t y1 = FloatToS32(static_cast<float>(y0) + 8.0f * pSS->scaleHeight);
    const auto length = static_cast<uint32_t>(pSS->strLen);
    const char* text = pSS->Text();
    // The chip expects exactly this many vertices before GXEnd. The longest line needs 4 * 254 =
    // 1016, well within 16 bits.
    GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(4 * length));
    for (uint32_t i = 0; i < length; ++i) {
        // Where char is signed, codes from 128 up would otherwise give negative texture cells.
        const auto c = static_cast<uint8_t>(text[i]);
        const int32_t x0 = FloatToS32(px + static_cast<float>(static_cast<int32_t>(i) * charW));
        const int32_t x1 = x0 + charW;
        const auto tx = static_cast<int16_t>((c % 16) * 8);
        const auto ty = static_cast<int16_t>((c / 16) * 8);
        const auto sx0 = static_cast<int16_t>(x0);
        const auto sx1 = static_cast<int16_t>(x1);
        const auto sy0 = static_cast<int16_t>(y0);
        const auto sy1 = static_cast<int16_t>(y1);
        GXPosition3s16(sx0, sy0, 1);
        GXTexCoord2s16(tx, ty);
        GXPosition3s16(sx1, sy0, 1);
        GXTexCoord2s16(static_cast<int16_t>(tx + 8), ty);
        GXPosition3s16(sx1, sy1, 1);
        GXTexCoord2s16(static_cast<int16_t>(tx + 8), static_cast<int16_t>(ty + 8));
        GXPosition3s16(sx0, sy1, 1);
        GXTexCoord2s16(tx, static_cast<int16_t>(ty + 8));
    }
    GXEnd();
}
