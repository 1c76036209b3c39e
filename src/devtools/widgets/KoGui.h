#pragma once

#include <cstddef>
#include <cstdint>

#include "devtools/widgets/UIWidget.h"
#include "platform/gx/GX.h"

// Texture coordinates of one piece of skin art.
struct WidgetUVRect {
    float u0, v0, u1, v1;
};

// One glyph record of the bitmap font, read from the stored definition.
struct KoGuiGlyph {
    uint32_t character;
    uint16_t x, y, width, height;
    int16_t xoffset, yoffset, xadvance;
};

// A small retained-mode widget toolkit drawn over the running game: a
// desktop of top-level widgets (front first), keyboard focus, pointer
// capture, and drawing with one 256 x 256 texture holding the bitmap font
// above and the skin below. The application keeps two instances: the main
// one (g_pUI) and a simple one for video capture (g_pSimpleUI). An inactive
// instance draws nothing and routes no pointer messages; the backquote key
// toggles it.
class KoGui {
public:
    KoGui();
    // Frees the desktop list; the widgets are their creators'.
    ~KoGui();
    KoGui(const KoGui&) = delete;
    KoGui& operator=(const KoGui&) = delete;

    // With `mainInstance` false, turns the skin's pixel rectangles into
    // texture coordinates (shared by all instances). Loads the font and the
    // texture, starts the keyboard. False when the font or the texture is
    // not valid: the instance then draws no text.
    bool Initialize(bool mainInstance);
    // Switches the keyboards' LEDs off and stops the keyboard library.
    void Shutdown();
    // One frame of input: pointer messages while active, then the keyboards
    // (the toggle key works while inactive), then the fade.
    void Update();
    // The desktop back to front, then the pointer; nothing while inactive.
    void Render();

    static KoGui* GetActiveGui() { return s_pActiveGui; }
    // The screen drawn on: the frame buffer's width, the embedded frame
    // buffer's height less 32 (640 x 448 before the video starts).
    static void GetScreenSize(uint32_t& width, uint32_t& height);

    // The front-most desktop widget with `id`, null when none.
    UIWidget* FindWidget(int32_t id) const;
    // Inserts at the front; this instance becomes the active one.
    void AddWidgetToDesktop(UIWidget* widget);
    // Takes every occurrence off the desktop; focus and capture stay.
    void RemoveWidgetFromDesktop(UIWidget* widget);
    void BringToFront(UIWidget* widget);
    bool IsWidgetOnTop(const UIWidget* widget) const;
    // Kill-focus to the old focus, set-focus to the new (null: none).
    void SetFocusWidget(UIWidget* widget);
    bool IsFocusWidget(const UIWidget* widget) const { return widget == m_pFocusWidget; }
    // For a focus widget being destroyed: no message.
    void ClearFocusWithoutMessages() { m_pFocusWidget = nullptr; }
    UIWidget* GetFocusWidget() const { return m_pFocusWidget; }
    void CaptureMouse(UIWidget* widget) { m_pMouseCapturer = widget; }
    void ReleaseMouse() { m_pMouseCapturer = nullptr; }
    bool HasCapturedMouse(const UIWidget* widget) const { return widget == m_pMouseCapturer; }
    int32_t MouseX() const { return m_mouseX; }
    int32_t MouseY() const { return m_mouseY; }
    uint32_t GetActiveControlAlpha() const { return m_uCurrentActiveAlpha; }
    uint32_t GetInactiveControlAlpha() const { return m_uCurrentInactiveAlpha; }
    bool IsActive() const { return m_bActive; }
    const UIWidgetList& Desktop() const { return m_widgets; }

    // Drawing (screen pixels; colours 0xRRGGBBAA).
    // The graphics state of toolkit drawing; forgets the bound texture.
    void BeginRender();
    // One quad; a null texture means the skin texture.
    void WidgetQuad(int32_t x, int32_t y, int32_t width, int32_t height, const WidgetUVRect& uv, uint32_t colour,
                    const GXTexObj* texture = nullptr);
    // Nine quads: corners of the given edge sizes, edges and centre
    // stretched. Edges wider than the rectangle give negative middles.
    void Render9SegmentWidget(int32_t x, int32_t y, int32_t width, int32_t height, int32_t left, int32_t top,
                              int32_t right, int32_t bottom, const WidgetUVRect* uvs, uint32_t colour);
    // Width in pixels of the formatted text: each glyph's advance, the last
    // one's width instead. Pass texts that are not literals through "%s".
    int32_t StringWidth(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The same over the first `count` characters (stopping at the end).
    int32_t StringWidth(int32_t count, const char* text) const;
    void Print(int32_t x, int32_t y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 5, 6)));
    // Characters start .. end - 1 of `text`, stopping at its end.
    void PrintSubString(int32_t x, int32_t y, uint32_t colour, const char* text, int32_t start, int32_t end);
    // The position that centres `text` in `rect` (text counted 16 pixels high).
    void CentreTextInRect(const UIRect& rect, int32_t& x, int32_t& y, const char* text);
    // Reads a bitmap-font definition (binary version 3, little-endian,
    // blocks info, common, pages, chars, then optionally kerning pairs),
    // which must outlive the instance. False, and no font, when the
    // signature is wrong or a block leaves the data.
    bool LoadFontDef(const uint8_t* data, size_t size);
    // The glyph of `code`, null when the font has none.
    const KoGuiGlyph* FindGlyph(uint8_t code, KoGuiGlyph* out) const;
    int32_t NumFontChars() const { return m_numFontChars; }

    // Turns a stored A8R8G8B8 DDS of 256 x 256 into the toolkit texture's
    // tiled texels (the caller's 262,144 bytes, 32-byte aligned). False when
    // it is not such a file.
    static bool PrepareTexture(const uint8_t* dds, size_t size, uint8_t* texels);

    // Called by the keyboard code: the toggle key.
    void ToggleActive();
    void SetModifiers(bool control, bool shift, bool alt);
    bool m_bShiftPressed = false;
    bool m_bControlPressed = false;
    bool m_bAltPressed = false;

    static WidgetUVRect windowUVs[9];
    static WidgetUVRect buttonUVs[9];
    static WidgetUVRect editboxUVs[9];
    static WidgetUVRect checkboxUnchecked;
    static WidgetUVRect checkboxChecked;
    static WidgetUVRect arrowDown;
    static WidgetUVRect arrowUp;
    static WidgetUVRect separatorUVs[6];
    static WidgetUVRect mousePointerUVs;

    static constexpr size_t kPrintBufferSize = 4096;

private:
    void RoutePointerMessage(uint32_t msg, int32_t x, int32_t y);
    void UpdateFade();
    void DrawText(int32_t x, int32_t y, uint32_t colour, const char* text, int32_t start, int32_t end);
    int32_t TextWidth(const char* text, int32_t count) const;

    float m_fCurrentAlpha = 1.0f;
    uint32_t m_uCurrentActiveAlpha = 255;
    uint32_t m_uCurrentInactiveAlpha = 127;
    uint32_t m_uNumFramesMouseNotOverAControl = 0;
    bool m_bActive = false;
    UIWidgetList m_widgets;
    UIWidget* m_pMouseCapturer = nullptr;
    UIWidget* m_pFocusWidget = nullptr;
    int32_t m_mouseX = 640;
    int32_t m_mouseY = 360;
    int32_t m_previousMouseX = 640;
    int32_t m_previousMouseY = 360;
    int32_t m_lButtonDownX = 640;
    int32_t m_lButtonDownY = 360;
    bool m_bMouseLButtonDown = false;
    bool m_bMouseCommandProcessed = false;
    GXTexObj m_texture = {};
    bool m_bHasTexture = false;
    float twoOverScreenWidth = 2.0f / 640.0f;
    float twoOverScreenHeight = 2.0f / 448.0f;
    float oneOverFontTextureWidth = 1.0f / 256.0f;
    float oneOverFontTextureHeight = 1.0f / 256.0f;
    // Blocks of the loaded definition (their contents, little-endian).
    const uint8_t* m_pFontInfo = nullptr;
    const uint8_t* m_pFontCommon = nullptr;
    const uint8_t* m_pFontChars = nullptr;
    const uint8_t* m_pFontKernings = nullptr;
    int32_t m_numFontChars = 0;
    int32_t m_numFontKernings = 0;
    const GXTexObj* m_pCurrentTexture = nullptr;

    static KoGui* s_pActiveGui;
    static const GXTexObj* ms_pUITexture;
    static uint8_t* s_pSwizzledTexture;
    static char printBuffer[kPrintBufferSize];
};

// The application's two instances (main first); null until it makes them.
extern KoGui* g_pUI;
extern KoGui* g_pSimpleUI;

// The stored assets the build embeds.
extern const unsigned char uifont[];
extern const unsigned int uifont_size;
extern const unsigned char uifontWii[];
extern const unsigned int uifontWii_size;
