#pragma once

#include <cstdint>

#include "platform/gx/GX.h"

struct KoRenderTextureResource;

// The frame buffer's pixel format when the current target was set, put back
// when it is unset.
extern GXPixelFmt RVL_normal_gEFBPixfmt;

// Settings a size-based target copies at construction.
struct KoRenderTargetCreationParams {
    bool m_bClear = true;
    bool m_bNeedsAlpha = false;
    int m_ClearZ = 0xFFFFFF;
    GXColor m_ClearColour = {0, 0, 0, 0};
    uint32_t m_BorderPixelSize = 0;
};

// The part of a target's image drawn in the current pass.
struct sRTFragment {
    uint16_t m_wEFBRect[4]; // frame-buffer x, y, width, height
    uint16_t m_wTexRect[4]; // x, y, width, height inside the image
    int16_t m_swEFBTL[2];   // image x, y minus frame-buffer x, y
};

// Render to texture through the embedded frame buffer: while set, drawing is
// confined to an area of the frame buffer (at most 640 x 528), which UnSet
// copies into the texture (halved by a box filter when asked). An image
// larger than its area is drawn in fragments, one pass each (SetFragment),
// each copied to its place in the texture.
class KoRenderTarget {
public:
    // Over `texture` (null: the frame buffer above its bottom 32 lines, with
    // nothing copied); `bMip` box-filters the copy, so the area is twice the
    // texture's size.
    KoRenderTarget(KoRenderTextureResource* texture, bool bMip);
    // No texture; an image of width x height drawn from (x, y). Without
    // `params` it clears to transparent black at the far depth. The caller
    // sets m_ClearTargetZ.
    KoRenderTarget(unsigned int x, unsigned int y, unsigned int width, unsigned int height,
                   KoRenderTargetCreationParams* params = nullptr);
    // Stops being current; the texture stays (DestroyTextureResource).
    ~KoRenderTarget();
    KoRenderTarget(const KoRenderTarget&) = delete;
    KoRenderTarget& operator=(const KoRenderTarget&) = delete;

    // Makes this the current target and prepares the current fragment:
    // viewport, master scissor, and the clear when asked.
    void Set();
    // A new texture and origin, fragment 0, then Set().
    void Set(unsigned int x, unsigned int y, KoRenderTextureResource* texture);
    // Copies the fragment into the texture and puts the frame buffer's format
    // back; the viewport and projection stay.
    void UnSet();
    // Moves to another fragment, finishing this one first when current.
    void SetFragment(int nFragment);
    // Moves the area (at most the image's size), fragment 0.
    void ChangeEFBRect(unsigned long x, unsigned long y, unsigned long width, unsigned long height);

    uint32_t GetWidth() const { return m_uTexWidth; }
    uint32_t GetHeight() const { return m_uTexHeight; }
    KoRenderTextureResource* GetTextureResource() const { return m_pTextureResource; }

    // An RGBA8 texture of the image's size, owned by the target.
    void CreateTextureResource();
    void SetNeedsAlpha(bool needsAlpha);
    // Cleared only by each copy out, to `colour` and the far depth; nothing
    // is cleared before drawing.
    void ClearOnCopyOnly(GXColor colour);
    // Destroys a texture the target made; it needs a texture again (the Set
    // that takes one) before it is set.
    void DestroyTextureResource();

    // Depth z over a rectangle of the whole frame, colour untouched.
    static void ClearDepth(float x, float y, float width, float height, int z);
    // One untextured quad of `colour` (0xRRGGBBAA) at depth z in a pixel
    // projection of fbw x fbh, writing colour and alpha when `bClearColour`
    // and depth when `bClearZ`.
    static void DrawClearPoly(bool bClearColour, bool bClearZ, unsigned long colour, int z, float x, float y,
                              float w, float h, float fbw, float fbh);
    // The current target's image size, or the frame above its bottom 32
    // lines without one: the direct projection's area.
    static void GetOrthoDim(unsigned short* dims);

    KoRenderTextureResource* m_pTextureResource = nullptr;
    uint32_t m_uEFB_XStart = 0, m_uEFB_YStart = 0;
    uint32_t m_uEFBWidth = 0, m_uEFBHeight = 0;
    uint32_t m_uTexWidth = 0, m_uTexHeight = 0;
    float m_PreClear_XStart = 0.0f, m_PreClear_YStart = 0.0f;
    float m_PreClear_Width = 1.0f, m_PreClear_Height = 1.0f;
    bool m_bBoxFilter = false;
    bool m_ClearTarget = true;
    bool m_ClearTargetZ = true;
    bool m_bNeedsAlpha = false;
    int m_TargetClearZ = 0xFFFFFF;
    GXColor m_TargetClearColour = {0, 0, 0, 0};
    bool m_ClearOnCopy = false;
    int m_ClearOnCopyZ = 0xFFFFFF;
    GXColor m_ClearOnCopyColour = {0, 0, 0, 0};
    uint32_t m_BorderPixelSize = 0;
    uint16_t m_wNumFragments = 0;
    uint16_t m_wCurrentFragment = 0;
    uint8_t m_yFragsX = 0, m_yFragsY = 0;
    bool m_bTextureTesourceCreatedInternally = false;

    static KoRenderTarget* ms_pCurrentRenderTarget;
    static sRTFragment ms_Fragment;

    // The embedded frame buffer's size.
    static constexpr uint32_t kEFBWidth = 640;
    static constexpr uint32_t kEFBHeight = 528;

private:
    // The area inside the frame buffer from its origin.
    void ClampArea();
    void CountFragments();
    void ComputeFragment();
    // The texture's size in frame-buffer pixels (doubled when box-filtered).
    uint32_t TextureSpan(uint32_t texels) const { return m_bBoxFilter ? 2 * texels : texels; }
};
