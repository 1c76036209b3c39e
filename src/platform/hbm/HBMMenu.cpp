/*
 * Builds a small button menu from text tables, steers it with four remotes and draws it with GX.
 * Create reads the labels and the warning, unpacks the font into the caller's work memory and
 * notes which buttons are already down. Calc then turns new presses and pointer movement into a
 * cursor position or a choice. Draw stores the half extents it is given, and Calc uses them to
 * place the pointers, so the hit test follows the projection of the latest Draw.
 */
#include "platform/hbm/HBMMenu.h"

#include <cstdio>
#include <cstring>

#include "platform/MTX.h"
#include "platform/controllers/WPAD.h"
#include "platform/gx/GX.h"

namespace {

// The panel, buttons and texts, in the caller's units (y up).
constexpr float kPanelHalfWidth = 230.0f;
constexpr float kPanelTop = 190.0f;
constexpr float kPanelBottom = -190.0f;
constexpr float kTitleTop = 170.0f;
constexpr float kButtonHalfWidth = 160.0f;
// Buttons are 48 high, so centres 60 apart leave a gap of 12. Centres closer than 48 would
// overlap, and ButtonAt would favour the upper button.
constexpr float kButtonHalfHeight = 24.0f;
// Centres of three buttons, and of four when the game offers a choice.
constexpr float kThreeCentres[HBMMenu::kMaxButtons] = {75.0f, 5.0f, -65.0f, 0.0f};
constexpr float kFourCentres[HBMMenu::kMaxButtons] = {110.0f, 50.0f, -10.0f, -70.0f};
// Just below the lowest button, whose bottom edge is at -70 - 24 = -94 when there are four.
constexpr float kMessageTop = -105.0f;
constexpr float kTextScale = 0.75f;
constexpr int kMessageLineChars = 36;


// UTF-8 into ISO 8859-1, the font's codes; what it cannot show becomes '?'.
void CopyLatin1(char* to, size_t size, const char* from, size_t length)
{
    size_t out = 0;
    // Stopping at out + 1 < size keeps room for the terminator, so a long text is cut; size must
    // be at least 1.
    for (size_t i = 0; i < length && from[i] != '\0' && out + 1 < size; ++i) {
        const auto c = static_cast<unsigned char>(from[i]);
        if (c < 0x80) {
            to[out++] = static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < length && (static_cast<unsigned char>(from[i + 1]) & 0xC0) == 0x80) {
            // The two low bits of the lead byte become the top bits of the code: C3 A9 gives 0xC0
            // | 0x29 = 0xE9.
            to[out++] = static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(from[++i]) & 0x3F));
        } else {
            // One '?' stands for the whole character: the three bytes E2 82 AC give a single mark,
            // not three.
            to[out++] = '?';
            while (i + 1 < length && (static_cast<unsigned char>(from[i + 1]) & 0xC0) == 0x80)
                ++i; // the rest of the sequence
        }
    }
    to[out] = '\0';
}

// The line of `text` (NUL-terminated) after `at`, without its line end.
const char* NextLine(const char* at, size_t* length)
{
    const char* end = at;
    while (*end != '\0' && *end != '\n' && *end != '\r')
        ++end;
    *length = static_cast<size_t>(end - at);
    // Points at the line end itself, or at the NUL, so that the caller can tell whether another
    // line follows.
    return end;
}

// The layout's text for `key`, into `to`; false when it has none.
bool LayoutText(const char* layout, const char* key, char* to, size_t size)
{
    const size_t keyLength = std::strlen(key);
    for (const char* at = layout; at != nullptr && *at != '\0';) {
        size_t length = 0;
        const char* end = NextLine(at, &length);
        // The space after the key keeps "menu" from matching a longer word that begins with it. A
        // key followed by a space and nothing else counts as found, with an empty text.
        if (at[0] != '#' && length > keyLength && std::strncmp(at, key, keyLength) == 0 && at[keyLength] == ' ') {
            CopyLatin1(to, size, at + keyLength + 1, length - keyLength - 1);
            return true;
        }
        // Steps over one character only. In a CR LF pair the LF then reads as an empty line, which
        // matches no key.
        at = *end != '\0' ? end + 1 : end;
    }
    return false;
}

// Column `column` (1: the first text) of the message table's line `key`.
bool MessageText(const char* table, const char* key, int column, char* to, size_t size)
{
    const size_t keyLength = std::strlen(key);
    for (const char* at = table; at != nullptr && *at != '\0';) {
        size_t length = 0;
        const char* end = NextLine(at, &length);
        if (length > keyLength && std::strncmp(at, key, keyLength) == 0 && at[keyLength] == ',') {
            const char* field = at + keyLength + 1;
            const char* lineEnd = at + length;
            // For the line "nosave,A,B" and column 2, one pass moves field from A to B. A line
            // with too few columns leaves field at lineEnd, which gives an empty field below. A
            // comma always ends a field; there is no quoting.
            for (int c = 1; c < column && field < lineEnd; ++c) {
                const char* comma = static_cast<const char*>(std::memchr(field, ',', static_cast<size_t>(lineEnd - field)));
                field = comma != nullptr ? comma + 1 : lineEnd;
            }
            const char* comma = static_cast<const char*>(std::memchr(field, ',', static_cast<size_t>(lineEnd - field)));
            const size_t fieldLength = static_cast<size_t>((comma != nullptr ? comma : lineEnd) - field);
            // An empty or absent column counts as no text and leaves `to` untouched, so Create can
            // try another column.
            if (fieldLength == 0)
                return false;
            CopyLatin1(to, size, field, fieldLength);
            return true;
        }
        at = *end != '\0' ? end + 1 : end;
    }
    return false;
}

// Sends position, colour and coordinate for each corner, in the order of the vertex description
// Draw sets. The coordinate is sent even for plain quads, because the description includes it.
void Quad(float left, float top, float right, float bottom, GXColor colour)
{
    const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const auto& v : corners) {
        GXPosition2f32(v[0], v[1]);
        GXColor4u8(colour.r, colour.g, colour.b, colour.a);
        GXTexCoord2f32(0.0f, 0.0f);
    }
    GXEnd();
}

} // namespace

void HBMMenu::Create(const HBMDataInfo& info, const char* gameKey)
{
    const auto layout = static_cast<const char*>(info.layoutBuf);
    const auto messages = static_cast<const char*>(info.msgBuf);
    // Region 0 reads column 1 and region 9 column 10; a region out of range reads column 2.
    const int column = info.region >= 0 && info.region <= 9 ? info.region + 1 : 2;
    if (!LayoutText(layout, "title", m_title, sizeof m_title))
        std::snprintf(m_title, sizeof m_title, "%s", "HOME");
    // Close first, the game's choice (when offered) under it, then the rest.
    m_buttons = 0;
    // Fills the label and the choice at the same index, which also picks the centre, so the cursor
    // can index all three. A key the layout lacks serves as its own label.
    const auto add = [&](const char* key, int32_t choice) {
        if (!LayoutText(layout, key, m_labels[m_buttons], kTextLength))
            std::snprintf(m_labels[m_buttons], kTextLength, "%s", key);
        m_choices[m_buttons++] = choice;
    };
    add("close", HBM_SELECT_CLOSE);
    if (gameKey != nullptr)
        add(gameKey, HBM_SELECT_GAME);
    add("menu", HBM_SELECT_BTN1);
    add("reset", HBM_SELECT_BTN2);
    m_centres = m_buttons == kMaxButtons ? kFourCentres : kThreeCentres;
    if (!MessageText(messages, "nosave", column, m_message, sizeof m_message) &&
        !MessageText(messages, "nosave", 2, m_message, sizeof m_message))
        m_message[0] = '\0';
    // The expanded font lives in the caller's memory, which must stay untouched while the menu is
    // drawn. Without a font the menu still works, but DrawText shows nothing.
    m_pFont = nullptr;
    if (info.mem != nullptr && info.memSize >= OS_FONT_SIZE_ANSI &&
        host_os::ExpandFont(static_cast<OSFontHeader*>(info.mem)))
        m_pFont = static_cast<const OSFontHeader*>(info.mem);
    // A button held while the menu is made does not count as pressed until it is let go and
    // pressed again.
    for (int32_t chan = 0; chan < 4; ++chan)
        m_held[chan] = ButtonsNow(chan);
    m_cursor = 0;
    m_bPointersNoted = false;
}

// The remote's buttons, with what every other menu takes mapped onto them:
// a classic controller's d-pad and left stick, a nunchuk's stick (the
// window's arrow keys) pushed past half way, + (Enter) and a classic
// controller's A or + to choose, - (Backspace) and a classic controller's B
// or - to close.
uint16_t HBMMenu::ButtonsNow(int32_t chan) const
{
    WPADStatusEx status{};
    WPADRead(chan, &status);
    // A remote that cannot be read counts as having nothing down, so a button still held when it
    // returns is a new press.
    if (status.err != kWPADOk)
        return 0;
    uint16_t buttons = status.button;
    if ((buttons & kWPADButtonPlus) != 0)
        buttons |= kWPADButtonA;
    if ((buttons & kWPADButtonMinus) != 0)
        buttons |= kWPADButtonB;
    const struct {
        uint16_t classic, remote;
    } kClassic[] = {{kWPADClassicUp, kWPADButtonUp},     {kWPADClassicDown, kWPADButtonDown},
                    {kWPADClassicA, kWPADButtonA},       {kWPADClassicPlus, kWPADButtonA},
                    {kWPADClassicB, kWPADButtonB},       {kWPADClassicMinus, kWPADButtonB},
                    {kWPADClassicHome, kWPADButtonHome}};
    for (const auto& map : kClassic)
        if ((status.classicButton & map.classic) != 0)
            buttons |= map.remote;
    // A stick pushed past half its reach up or down, up positive.
    const auto lean = [&buttons](int32_t y, int32_t fullScale) {
        // Doubling y avoids a rounded half: for a full scale of 75, 38 counts and 37 does not. The
        // lean becomes a button bit, so a stick held over moves the cursor once and does not
        // repeat.
        if (2 * y >= fullScale)
            buttons |= kWPADButtonUp;
        else if (2 * y <= -fullScale)
            buttons |= kWPADButtonDown;
    };
    if (status.dev == kWPADDevNunchuk)
        lean(status.nunchukStick[1], kWPADNunchukStickFullScale);
    else if (status.dev == kWPADDevClassic)
        lean(status.classicStickL[1], kWPADClassicStickFullScale);
    return buttons;
}

// The edges belong to the button. A point in a gap gives -1, which leaves the cursor where it was.
int HBMMenu::ButtonAt(float x, float y) const
{
    for (int b = 0; b < m_buttons; ++b)
        if (x >= -kButtonHalfWidth && x <= kButtonHalfWidth && y <= m_centres[b] + kButtonHalfHeight &&
            y >= m_centres[b] - kButtonHalfHeight)
            return b;
    return -1;
}

int32_t HBMMenu::Calc(const HBMControllerData& controllers)
{
    // Where the pointers stand at the first calculation is where they start:
    // only a pointer that moves picks a button.
    const bool noted = m_bPointersNoted;
    m_bPointersNoted = true;
    int32_t choice = HBM_SELECT_NULL;
    for (int32_t chan = 0; chan < 4; ++chan) {
        const uint16_t now = ButtonsNow(chan);
        // Only bits that were up in the last call remain: with A held and Up added, pressed holds
        // Up alone.
        const auto pressed = static_cast<uint16_t>(now & ~m_held[chan]);
        m_held[chan] = now;
        const HBMController& con = controllers.wiiCon[chan];
        const bool valid = con.kpad != nullptr && con.kpad->dpd_valid_fg > 0;
        // A pointer that comes back into view counts as moved, even at its old place.
        const bool moved =
            noted && valid && (!m_pointer[chan].valid || con.pos.x != m_pointer[chan].x || con.pos.y != m_pointer[chan].y);
        m_pointer[chan] = {con.pos.x, con.pos.y, valid};
        if (moved) {
            // Pointer y grows downwards and menu y upwards, hence the sign. With half extents 304
            // and 228, a pointer at (0.25, -0.25) lands at (76, 57), on the first of three buttons
            // or the second of four.
            const int over = ButtonAt(con.pos.x * m_halfWidth, -con.pos.y * m_halfHeight);
            if (over >= 0)
                m_cursor = over;
        }
        // The lowest channel to choose wins. The loop goes on regardless, so that the buttons and
        // pointers of the later remotes stay up to date.
        if (choice != HBM_SELECT_NULL)
            continue;
        // One action per remote and call, closing before choosing before moving. The pointer was
        // handled above, so A takes the button it has just reached. Adding m_buttons - 1 steps up
        // without going negative: from 0 of three buttons, (0 + 3 - 1) % 3 = 2.
        if ((pressed & (kWPADButtonB | kWPADButtonHome)) != 0)
            choice = HBM_SELECT_CLOSE;
        else if ((pressed & kWPADButtonA) != 0)
            choice = m_choices[m_cursor];
        else if ((pressed & kWPADButtonUp) != 0)
            m_cursor = (m_cursor + m_buttons - 1) % m_buttons;
        else if ((pressed & kWPADButtonDown) != 0)
            m_cursor = (m_cursor + 1) % m_buttons;
    }
    return choice;
}

void HBMMenu::DrawText(const char* text, float centreX, float top, float scale, uint8_t grey) const
{
    if (m_pFont == nullptr || text[0] == '\0')
        return;
    const OSFontHeader& font = *m_pFont;
    const float cellWidth = font.cellWidth * scale;
    const float cellHeight = font.cellHeight * scale;
    // Every character takes a full cell, so half the text's width is half its length in cells.
    float x = centreX - 0.5f * cellWidth * static_cast<float>(std::strlen(text));
    const uint8_t* base = reinterpret_cast<const uint8_t*>(m_pFont);
    const uint32_t cellsPerSheet = uint32_t{font.sheetColumn} * font.sheetRow;
    for (const char* p = text; *p != '\0'; ++p, x += cellWidth) {
        // Through uint8_t, since a plain char may be signed and codes from 0x80 up would turn
        // negative.
        const auto code = static_cast<uint8_t>(*p);
        const uint32_t sheet = code / cellsPerSheet;
        const uint32_t cell = code % cellsPerSheet;
        // A code past the last sheet is left blank; the loop still advances x by a cell.
        if (sheet >= font.sheetCount)
            continue;
        GXTexObj texture;
        // Sheets lie one after another, sheetSize bytes each, starting sheetImage bytes from the
        // font header.
        GXInitTexObj(&texture, const_cast<uint8_t*>(base + font.sheetImage + sheet * font.sheetSize), font.sheetWidth,
                     font.sheetHeight, static_cast<GXTexFmt>(font.sheetFormat), GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(&texture, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&texture, GX_TEXMAP0);
        // The remainder gives the cell's column and the quotient its row: with 16 columns, cell 17
        // is column 1 of row 1. Dividing by the sheet's size turns texels into the 0 .. 1 range of
        // texture coordinates.
        const float s0 = static_cast<float>(cell % font.sheetColumn * font.cellWidth) / font.sheetWidth;
        const float t0 = static_cast<float>(cell / font.sheetColumn * font.cellHeight) / font.sheetHeight;
        const float s1 = s0 + static_cast<float>(font.cellWidth) / font.sheetWidth;
        const float t1 = t0 + static_cast<float>(font.cellHeight) / font.sheetHeight;
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const float corners[4][4] = {{x, top, s0, t0},
                                     {x + cellWidth, top, s1, t0},
                                     {x + cellWidth, top - cellHeight, s1, t1},
                                     {x, top - cellHeight, s0, t1}};
        for (const auto& v : corners) {
            GXPosition2f32(v[0], v[1]);
            GXColor4u8(grey, grey, grey, 255);
            GXTexCoord2f32(v[2], v[3]);
        }
        GXEnd();
    }
}

void HBMMenu::Draw(float halfWidth, float halfHeight)
{
    // Kept for Calc, which scales the pointers by them.
    m_halfWidth = halfWidth;
    m_halfHeight = halfHeight;
    // Sets the GX state the menu relies on and does not put the former state back; whoever draws
    // next must set its own. The projection is left as the caller loaded it.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    // No depth test or write, so the order of drawing alone decides what lies on top: dimming,
    // panel, buttons, then text.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetCullMode(GX_CULL_NONE);
    // With an identity matrix the corners reach the caller's projection unchanged.
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);

    // The game dimmed behind a panel, the chosen button lit.
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    // Past the edges: the caller's extent is the game's, near enough.
    Quad(-2.0f * halfWidth, 2.0f * halfHeight, 2.0f * halfWidth, -2.0f * halfHeight, GXColor{0, 0, 0, 140});
    Quad(-kPanelHalfWidth, kPanelTop, kPanelHalfWidth, kPanelBottom, GXColor{30, 40, 70, 230});
    for (int b = 0; b < m_buttons; ++b) {
        const GXColor colour = b == m_cursor ? GXColor{70, 140, 230, 255} : GXColor{60, 70, 100, 255};
        Quad(-kButtonHalfWidth, m_centres[b] + kButtonHalfHeight, kButtonHalfWidth, m_centres[b] - kButtonHalfHeight,
             colour);
    }

    // Text multiplies the font texture by the vertex colour, so the grey passed to DrawText sets
    // its brightness. Plain quads must come before this switch, while the stage still passes
    // colour only.
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    const float lineHeight = m_pFont != nullptr ? m_pFont->cellHeight * kTextScale : 24.0f;
    DrawText(m_title, 0.0f, kTitleTop, 1.0f, 255);
    for (int b = 0; b < m_buttons; ++b)
        DrawText(m_labels[b], 0.0f, m_centres[b] + 0.5f * lineHeight, kTextScale, b == m_cursor ? 255 : 200);
    // The warning on two lines when it is long, broken at a space.
    char first[sizeof m_message];
    std::snprintf(first, sizeof first, "%s", m_message);
    const char* second = "";
    if (std::strlen(first) > static_cast<size_t>(kMessageLineChars)) {
        // Searching back from index 36 allows a first line of exactly 36 characters when the space
        // comes right after them. With no space found the text stays on one line, and the second
        // line is not broken again.
        for (int i = kMessageLineChars; i > 0; --i) {
            if (first[i] == ' ') {
                first[i] = '\0';
                // Points into `first`, just past the terminator that replaced the space.
                second = first + i + 1;
                break;
            }
        }
    }
    DrawText(first, 0.0f, kMessageTop, kTextScale, 220);
    DrawText(second, 0.0f, kMessageTop - lineHeight, kTextScale, 220);
}
