/*
 * Draws an error box, a title over a wrapped message, with the font held in the console's ROM.
 * DrawROMFontError has the font expanded if needed, breaks both texts into lines with
 * LayoutROMText, centres a dark box around them, and lets DrawROMText place the glyphs once the
 * fade is far enough along. The texts come from a built-in table that RomTextsForLanguage looks up
 * by language. The expanded font is kept in globals between frames until ReleaseROMFont drops it
 * or its temporary memory session ends.
 */
#include "app/errors/RomFontError.h"

#include <algorithm>

#include "app/KoPlatform.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/MTX.h"
#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"

// Expected to lie between 0 and 1: the box's alpha and the text's grey are scaled from it and then
// narrowed to a byte, where 1.2 would give 264 for the alpha and no longer fit.
float g_ftROMFontFade = 0.0f;
// The address as allocated, which is the one to delete; g_pExplodedFont is the same block rounded
// up to 32 bytes.
void* g_pExplodedFontAlloc = nullptr;
OSFontHeader* g_pExplodedFont = nullptr;
// The temporary memory session that owns the font. 0 means no session does: either there is no
// font or it is on the heap, and ReleaseROMFont decides by this whether to delete.
uint32_t g_dwFontSession = 0;

// Letters outside ASCII are ISO 8859-1 bytes; a literal is split after each
// escape so that the letter after it is not read as a hex digit.
const char* const g_pEmbeddedText[kRomTextLanguages][eRomText_Columns] = {
    {
        "Please insert the Kivo & VEXA Valtors Racing disc.",
        "The disc could not be read. Refer to the Wii Operations Manual for details.",
        "An error has occurred.\n\nPress the Eject Button, remove the disc, and turn off the power to the console. "
        "Please read the Wii Operations Manual for further instructions.",
        "DISC ERROR",
    },
    {
        "Voer de disk van Kivo & VEXA Valtors Racing in.",
        "De disk kan niet worden gelezen. Lees de Wii-handleiding voor meer informatie.",
        "Er is een fout opgetreden.\n\nDruk op de EJECT-knop, verwijder de disk en zet het Wii-systeem uit. "
        "Lees de Wii-handleiding voor meer informatie.",
        "DISC ERROR",
    },
    {
        "Veuillez ins\xE9" "rer le disque Kivo & VEXA Valtors Racing.",
        "Impossible de lire le disque. Veuillez vous r\xE9" "f\xE9" "rer au mode d'emploi Wii pour plus de "
        "d\xE9" "tails.",
        "Une erreur est survenue.\n\nAppuyez sur le bouton EJECT, retirez le disque et \xE9" "teignez la console. "
        "Veuillez vous r\xE9" "f\xE9" "rer au mode d'emploi Wii pour plus de d\xE9" "tails.",
        "ERREUR DISQUE",
    },
    {
        "Bitte schiebe die Kivo & VEXA Valtors Racing-Disc ein.",
        "Diese Disc kann nicht gelesen werden. Bitte lies die Wii-Bedienungsanleitung, um weitere Informationen zu "
        "erhalten.",
        "Ein Fehler ist aufgetreten.\n\nDr\xFC" "cke den Ausgabeknopf, entnimm die Disc und schalte die Wii-Konsole "
        "aus. Bitte lies die Wii-Bedienungsanleitung, um weitere Informationen zu erhalten.",
        "Disc-Fehler",
    },
    {
        "Inserisci il disco di Kivo & VEXA Valtors Racing.",
        "Impossibile leggere il disco. Per maggiori informazioni, consulta il manuale di istruzioni della console "
        "Wii.",
        "Si \xE8" " verificato un errore.\n\nPremi il pulsante EJECT, estrai il disco e spegni la console. Per "
        "maggiori informazioni, consulta il manuale di istruzioni della console Wii.",
        "ERRORE DISCO",
    },
    {
        "Inserta el disco de Kivo & VEXA Valtors Racing.",
        "No se puede leer el disco. Consulta el manual de instrucciones de la consola Wii para obtener m\xE1" "s "
        "informaci\xF3" "n.",
        "Se ha producido un error.\n\nPulsa el Bot\xF3" "n EJECT, extrae el disco y apaga la consola. Consulta el "
        "manual de instrucciones de la consola Wii para obtener m\xE1" "s informaci\xF3" "n.",
        "ERROR EN EL DISCO",
    },
};

namespace {

// The row of each language with texts; every other language has none.
struct LanguageRow {
    eLanguage language;
    int row;
};
// English and American share a row. Row numbers index g_pEmbeddedText, so the two tables must be
// kept in the same order.
constexpr LanguageRow kLanguageRows[] = {
    {English, 0}, {American, 0}, {Dutch, 1}, {French, 2}, {German, 3}, {Italian, 4}, {Spanish, 5},
};

constexpr int32_t kMargin = 80;
constexpr int32_t kWideMargin = 120;
constexpr int32_t kTitleGap = 24;
constexpr int32_t kBoxBorder = 32;
constexpr float kBoxAlpha = 220.0f;
// The text shows in the last third of the fade.
constexpr float kTextFadeStart = 0.66f;
// The rest of the way from 0.66 to 1, so the text reaches full brightness just as the fade ends.
constexpr float kTextFadeLength = 0.34f;

// The expanded font in this frame's temporary memory, or on the heap when
// that is full; a font left in an older session's memory is forgotten, the
// memory having gone with the session.
void PrepareFont()
{
    if (g_dwFontSession != 0 && g_dwFontSession != KoTempAllocGetSession()) {
        g_dwFontSession = 0;
        g_pExplodedFontAlloc = nullptr;
        g_pExplodedFont = nullptr;
    }
    if (g_pExplodedFont != nullptr)
        return;
    const uint32_t fontSize = OSGetFontEncode() == OS_FONT_ENCODE_SJIS ? OS_FONT_SIZE_SJIS : OS_FONT_SIZE_ANSI;
    // The 32 spare bytes cover the rounding below, which moves the start by at most 31.
    const uint32_t size = fontSize + 32;
    g_pExplodedFontAlloc = KoTempAllocMem2(static_cast<int>(size), true);
    if (g_pExplodedFontAlloc != nullptr) {
        g_dwFontSession = KoTempAllocGetSession();
    } else {
        OSReport("\n## InitRomFont() allocated %dK from heap!\n\n", static_cast<int>((size + 1023) / 1024));
        g_pExplodedFontAlloc = new uint8_t[size];
        // Marks the block as heap memory, so the session test above leaves it alone and
        // ReleaseROMFont deletes it.
        g_dwFontSession = 0;
    }
    // Rounds up to a multiple of 32: 0x1004 becomes 0x1020, while 0x1020 stays as it is.
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(g_pExplodedFontAlloc) + 31) & ~uintptr_t{31};
    g_pExplodedFont = reinterpret_cast<OSFontHeader*>(aligned);
    OSInitFont(g_pExplodedFont);
}

// Flat drawing in constant colour 0: the first three combiner inputs are zero, so the constant in
// the fourth passes through unchanged. Vertices carry only a 16-bit x and y.
void SetUntexturedState()
{
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    DispEnvSetPixelBlendMode(kBlendAlpha);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_S16, 0);
}

// Texture colour times the constant grey; the constant alpha.
void SetTexturedState()
{
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    RVL_SetPixelBlendModeCached(2);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0);
}

// The glyph sheet `image` as texture map 0, addressed in texels.
void LoadSheet(void* image)
{
    const OSFontHeader& font = *g_pExplodedFont;
    GXTexObj texture;
    GXInitTexObj(&texture, image, font.sheetWidth, font.sheetHeight, static_cast<GXTexFmt>(font.sheetFormat), GX_CLAMP,
                 GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&texture, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&texture, GX_TEXMAP0);
    // Glyph positions arrive in texels and the chip samples from 0 to 1, so the matrix divides by
    // the sheet's size: texel 256 of a 512-wide sheet becomes 0.5.
    Mtx scale = {};
    scale[0][0] = 1.0f / font.sheetWidth;
    scale[1][1] = 1.0f / font.sheetHeight;
    scale[2][2] = 1.0f;
    GXLoadTexMtxImm(scale, GX_TEXMTX0, GX_MTX2x4);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
}

int16_t S16(int32_t v) { return static_cast<int16_t>(v); }

} // namespace

// Before the resource manager exists the language counts as American, which has texts.
eLanguage RomTextLanguage()
{
    const ResourceManager* resources = ResourceManager::s_pResourceManager;
    return resources != nullptr ? resources->GetLanguage() : American;
}

// Returns the language's row, to be indexed by the eRomText columns, or null for a language
// without texts, which the caller has to test for.
const char* const* RomTextsForLanguage(eLanguage language)
{
    for (const LanguageRow& entry : kLanguageRows) {
        if (entry.language == language)
            return g_pEmbeddedText[entry.row];
    }
    return nullptr;
}

// Breaks the text greedily at spaces and newlines. `running` is the width so far, `kept` the width
// up to the last glyph that is not a space, and `lineWidth` the width up to the last word followed
// by a space. With glyphs 10 wide and a limit of 50, "ab cde fg" gives "ab", "cde" and "fg": the e
// would reach 60, so the line falls back to the space after "ab".
void LayoutROMText(SRomFontFormat& block, const char* text, uint16_t maxWidth)
{
    block = SRomFontFormat{};
    uint16_t lines = 0;
    uint16_t widest = 0;
    const char* p = text;
    // Null text gives no lines, and text beyond kRomFontMaxLines lines is left out.
    while (p != nullptr && *p != '\0' && lines < kRomFontMaxLines) {
        block.pLineStart[lines] = p;
        int32_t lineWidth = 0;
        int32_t running = 0;
        int32_t kept = 0;
        const char* breakPoint = p;
        for (;;) {
            if (*p == '\0' || *p == '\n') {
                lineWidth = kept;
                // The newline is consumed here, so a second one straight after it makes an empty
                // line of width 0 that still takes up height.
                if (*p == '\n')
                    ++p;
                break;
            }
            int32_t advance = 0;
            const char* next = OSGetFontWidth(p, &advance);
            running += advance;
            if (*p == ' ') {
                lineWidth = kept;
                breakPoint = next;
            } else if (running > maxWidth && lineWidth != 0) {
                p = breakPoint;
                break;
            } else {
                kept = running;
            }
            p = next;
        }
        // The end is where the next line starts, so the range includes the space or newline it
        // broke at, though the width does not.
        block.pLineEnd[lines] = p;
        block.uLineLens[lines] = static_cast<uint16_t>(lineWidth);
        widest = std::max(widest, static_cast<uint16_t>(lineWidth));
        ++lines;
    }
    block.uNumLines = lines;
    block.uBlockDim[0] = widest;
    // An empty block still counts as one line high; a caller that wants no height must clear it,
    // as DrawROMFontError does for its title.
    block.uBlockDim[1] = static_cast<uint16_t>(kRomFontLineStep * std::max<uint16_t>(lines, 1));
    block.nYStep = kRomFontLineStep;
}

// A null message draws nothing, while a null or empty title only leaves the title out. Sets all
// the state it needs each time and leaves it changed.
void DrawROMFontError(const char* title, const char* message)
{
    if (message == nullptr)
        return;
    PrepareFont();

    const WiiProjectionInfo& proj = WiiRenderMode::ms_Proj;
    const int32_t width = FloatToS32(2.0f * proj.m_square[0]);
    const int32_t height = FloatToS32(2.0f * proj.m_square[1]);
    const KoPlatform* platform = KoPlatform::GetPlatform();
    // The margin applies on both sides: a 640-wide view leaves 480 for text, or 400 on a wide
    // screen.
    const int32_t margin = platform != nullptr && platform->IsWideScreen() ? kWideMargin : kMargin;
    const auto maxWidth = static_cast<uint16_t>(width - 2 * margin);

    SRomFontFormat header;
    SRomFontFormat body;
    LayoutROMText(header, title, maxWidth);
    LayoutROMText(body, message, maxWidth);
    int32_t bodyOffset = 0;
    // Without a title neither its line nor the gap may count, or the message would sit below the
    // centre.
    if (header.uBlockDim[0] == 0)
        header.uBlockDim[1] = 0;
    else
        bodyOffset = header.uBlockDim[1] + kTitleGap;
    const int32_t boxWidth = std::max(header.uBlockDim[0], body.uBlockDim[0]);
    const int32_t totalHeight = body.uBlockDim[1] + bodyOffset;
    // Centres the text: a box width of 400 in a view of 640 starts at 120. The border is added
    // outside this when the corners are set.
    const int32_t left = ShiftRightArith32(width - boxWidth, 1);
    const int32_t top = ShiftRightArith32(height - totalHeight, 1);

    RVL_ReleaseAlphaTest();
    // No depth test or depth write, so the box covers whatever was drawn before it.
    RVL_SetZModeCached(false, GX_LEQUAL, false);
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    Mtx44 projection;
    // One unit is one pixel with y growing downwards, and the identity matrix below lets vertices
    // be given directly in screen pixels.
    C_MTXOrtho(projection, 0.0f, static_cast<float>(height), 0.0f, static_cast<float>(width), 0.0f, 500.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    s_CurrentProjection = PROJTYPE_UNKNOWN;
    GXLoadPosMtxImm(g_MTXIdentity, GX_PNMTX9);
    GXSetCurrentMtx(GX_PNMTX9);

    SetUntexturedState();
    // At half fade the box's alpha is 110; it ends at 220, so the picture still shows faintly
    // through it.
    const auto boxAlpha = static_cast<uint8_t>(FloatToS32(kBoxAlpha * g_ftROMFontFade));
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 0, boxAlpha});
    const int32_t corners[4][2] = {
        {left - kBoxBorder, top - kBoxBorder},
        {left + boxWidth + kBoxBorder, top - kBoxBorder},
        {left + boxWidth + kBoxBorder, top + totalHeight + kBoxBorder},
        {left - kBoxBorder, top + totalHeight + kBoxBorder},
    };
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const auto& corner : corners)
        GXPosition2s16(S16(corner[0]), S16(corner[1]));
    GXEnd();

    // Zero or less until the fade passes 0.66, when only the box is drawn; a fade of 0.83 gives
    // 0.5. The text brightens through its grey level, as its constant alpha stays at 255.
    const float level = (g_ftROMFontFade - kTextFadeStart) / kTextFadeLength;
    if (level <= 0.0f)
        return;
    const auto grey = static_cast<uint8_t>(FloatToS32(255.0f * level));
    GXSetTevKColor(GX_KCOLOR0, GXColor{grey, grey, grey, 255});
    SetTexturedState();
    // Title lines are each centred; the message's lines share a left edge, and only the block as a
    // whole is centred.
    if (header.uBlockDim[0] != 0)
        DrawROMText(header, left, top, boxWidth, 2);
    DrawROMText(body, left, top + bodyOffset, boxWidth, 1);
}

void DrawROMText(SRomFontFormat& block, int32_t x, int32_t y, int boxWidth, int align)
{
    if (g_pExplodedFont == nullptr)
        return;
    const OSFontHeader& font = *g_pExplodedFont;
    if (align != 0)
        x += ShiftRightArith32(boxWidth - block.uBlockDim[0], 1);
    // The sheet last loaded by this call, so the texture is set up again only when a glyph lies on
    // a different sheet.
    const void* loaded = nullptr;
    for (uint32_t i = 0; i < block.uNumLines && i < kRomFontMaxLines; ++i) {
        int32_t lx = x;
        if (align == 2)
            lx += ShiftRightArith32(block.uBlockDim[0] - block.uLineLens[i], 1);
        for (const char* p = block.pLineStart[i]; p < block.pLineEnd[i];) {
            void* image = nullptr;
            int32_t s = 0;
            int32_t t = 0;
            int32_t advance = 0;
            // The font library returns the start of the next character, so the loop need not know
            // how many bytes one takes.
            p = OSGetFontTexture(p, &image, &s, &t, &advance);
            if (image != loaded) {
                LoadSheet(image);
                loaded = image;
            }
            const int32_t cw = font.cellWidth;
            const int32_t ch = font.cellHeight;
            // The quad takes in the whole font cell, while the pen moves on by the glyph's own
            // advance, which gives proportional spacing.
            const int32_t quad[4][4] = {
                {lx, y, s, t},
                {lx + cw, y, s + cw, t},
                {lx + cw, y + ch, s + cw, t + ch},
                {lx, y + ch, s, t + ch},
            };
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            for (const auto& v : quad) {
                GXPosition3s16(S16(v[0]), S16(v[1]), 0);
                GXTexCoord2s16(S16(v[2]), S16(v[3]));
            }
            GXEnd();
            lx += advance;
        }
        y += block.nYStep;
    }
}

// Only heap memory is deleted; a font in temporary memory belongs to its session and is just
// forgotten. With the pointers cleared, a second call does nothing and the next error screen
// expands the font again.
void ReleaseROMFont()
{
    if (g_pExplodedFontAlloc != nullptr && g_dwFontSession == 0)
        delete[] static_cast<uint8_t*>(g_pExplodedFontAlloc);
    g_dwFontSession = 0;
    g_pExplodedFontAlloc = nullptr;
    g_pExplodedFont = nullptr;
}
