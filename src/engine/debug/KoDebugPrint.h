#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/MTX.h"
#include "platform/gx/GX.h"

// A debug text colour: red, green, blue, alpha bytes in that order, the same
// four bytes the graphics library's colour holds.
struct KoDebugPrintColour {
    uint8_t r, g, b, a;

    GXColor gx() const { return GXColor{r, g, b, a}; }

    // Black, red, green, yellow, blue, magenta, cyan, white; all opaque.
    static KoDebugPrintColour stdColours[8];
};
static_assert(sizeof(KoDebugPrintColour) == 4);

// The on-screen debug text queue. During a frame any code queues lines of
// text with their screen position, colour and the current text scales; at the
// end of the frame's 2D scene Render draws every queued line with the built-in
// 8x8 font and empties the queue, so a line must be printed every frame to
// stay visible. All members are static; the queue has no lock (main thread).
class KoDebugPrint {
public:
    // One record in ms_Buffer, the text and its NUL right behind it; records
    // lie back to back, each at a multiple of 4 (host byte order):
    //
    //   0 x   4 y   8 fg   12 bg   16 strLen   20 scaleWidth   24 scaleHeight
    //   28 text (strLen characters, 1 to 254), NUL, 1 to 4 filler bytes
    struct StringStruct {
        float x; // left edge, a fraction of the 640-pixel screen width
        float y; // top edge, a fraction of the 480-pixel screen height
        KoDebugPrintColour fg;
        KoDebugPrintColour bg;
        int32_t strLen;
        float scaleWidth; // of the 8-pixel character cell
        float scaleHeight;

        const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    };
    static_assert(sizeof(StringStruct) == 28);

    static constexpr uint32_t kBufferSize = 16384;
    static constexpr int32_t kMaxLength = 254;

    // Bytes from a record's start to the next one: the record, its text and
    // NUL, rounded up to the next multiple of 4, always adding at least one.
    static constexpr uint32_t RecordStride(uint32_t strLen) { return 4 * ((strLen + 29) / 4 + 1); }

    // Once at the platform's start-up: empties the queue and builds the font
    // texture.
    static void Initialise();
    // Queues one line at (x, y), fractions of the screen. An empty result is
    // not queued; text past 254 characters is cut; a line that does not fit
    // in the buffer is dropped and the queue left as it was.
    static void Print(float x, float y, KoDebugPrintColour colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void VPrint(float x, float y, KoDebugPrintColour colour, const char* format, va_list args);
    static void Clear();
    // The scales of lines printed from now on (each line keeps its own).
    static void SetWidthScale(float scale) { ms_widthScale = scale; }
    static void SetHeightScale(float scale) { ms_heightScale = scale; }

    // Draws every queued line on a 640 x 480 orthographic screen and empties
    // the queue. The projection is set even when nothing is queued.
    static void Render();
    static void RenderString(const StringStruct* pSS);

    alignas(4) static uint8_t ms_Buffer[kBufferSize];
    static uint32_t ms_BufferEnd;
    static uint32_t ms_CurrentLine;
    static float ms_widthScale;
    static float ms_heightScale;
    // The background box of lines printed from now on; its alpha is scaled by
    // each line's text alpha.
    static KoDebugPrintColour ms_backgroundColour;
};

// The font texture: 128 x 128 texels of GX_TF_IA4 in MEM2, null until built.
extern uint8_t* g_pFontTexData;
// Texel units to texture coordinates (1/128).
extern Mtx g_fontTexMtx;

// Prints at a character cell of a grid of (int)(80 / width scale) columns by
// (int)(59 / height scale) rows (80 x 59 at scale 1); the form without a
// colour prints in opaque white. The function shares its name with the queue,
// whose members are still reached as KoDebugPrint::Member.
void KoDebugPrint(int column, int row, KoDebugPrintColour colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void KoDebugPrint(int column, int row, const char* format, ...) __attribute__((format(printf, 3, 4)));
