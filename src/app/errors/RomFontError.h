#pragma once

#include <cstdint>

#include "platform/os/OSFont.h"
#include "resources/loading/ResourceManager.h"

// Disc errors met before the error pop-up package is loaded are drawn with
// the console's built-in font: a dark box in the middle of the screen with a
// centred title line and the kind's message, both word-wrapped. The box fades
// in over the first two thirds of g_ftROMFontFade and the text over the last
// third. The expanded font lives in the frame's temporary memory when it fits
// there (else on the heap) until the error has faded out.

// Per language: the messages for wrong disc, retry and fatal, then the title.
// ISO 8859-1, one byte a letter; two line feeds part the fatal paragraphs.
inline constexpr int kRomTextLanguages = 6;
enum ERomTextColumn : uint32_t {
    eRomText_WrongDisc = 0,
    eRomText_Retry = 1,
    eRomText_Fatal = 2,
    eRomText_Title = 3,
    eRomText_Columns = 4,
};
extern const char* const g_pEmbeddedText[kRomTextLanguages][eRomText_Columns];

// The texts of `language`; null for a language without texts.
const char* const* RomTextsForLanguage(eLanguage language);
// The game's language; American before the resource manager exists.
eLanguage RomTextLanguage();

inline constexpr int kRomFontMaxLines = 10;
inline constexpr int16_t kRomFontLineStep = 28;

// One laid-out text block.
struct SRomFontFormat {
    uint16_t uBlockDim[2]; // width (the widest line), height
    uint16_t uNumLines;
    int16_t nYStep;
    uint16_t uLineLens[kRomFontMaxLines];
    const char* pLineStart[kRomFontMaxLines];
    const char* pLineEnd[kRomFontMaxLines]; // one past the last character drawn
};

// Word-wraps `text` (null gives no lines) into lines at most `maxWidth` wide,
// breaking after a space; a line feed ends a line and stays in its range.
// At most 10 lines; a word wider than the maximum runs past it. Needs the
// font expanded.
void LayoutROMText(SRomFontFormat& block, const char* text, uint16_t maxWidth);

// Draws the box with `title` (may be null) and `message` for this frame;
// nothing when `message` is null.
void DrawROMFontError(const char* title, const char* message);

// Draws the lines of `block` from (x, y) inside a box `boxWidth` wide.
// align 0: at x; 1: the block centred, lines left-aligned; 2: each line
// centred too.
void DrawROMText(SRomFontFormat& block, int32_t x, int32_t y, int boxWidth, int align);

// Frees the expanded font (only a heap copy: temporary memory goes with its
// session) and forgets it.
void ReleaseROMFont();

extern float g_ftROMFontFade; // 0 to 1
extern void* g_pExplodedFontAlloc;
extern OSFontHeader* g_pExplodedFont;
extern uint32_t g_dwFontSession; // 0: the allocation is on the heap
