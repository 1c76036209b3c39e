#pragma once

#include <cstdint>

#include "engine/state/KoHWRenderState.h"

struct KoRenderTextureResource;

// Keeps the picture being drawn when a system screen must interrupt a frame:
// Preserve copies the frame buffer into a texture in temporary memory, the
// screen draws it as its backdrop (BlitSavedImage), and Restore draws it back
// with the viewport it interrupted so that the frame can be finished.
class KoWiiEFBPreserver {
public:
    KoWiiEFBPreserver() = default;
    ~KoWiiEFBPreserver();
    KoWiiEFBPreserver(const KoWiiEFBPreserver&) = delete;
    KoWiiEFBPreserver& operator=(const KoWiiEFBPreserver&) = delete;

    // Saves the picture and the viewport state and resets the viewport to
    // the whole frame. The temporary memory of the interrupted frame is
    // given up; without memory for the picture none is kept.
    void Preserve();
    // Draws the picture back (when there is one), restores the saved
    // viewport state and lets the picture go.
    void Restore();
    // The picture over the whole frame times `uColour` (0xRRGGBBAA, whose
    // alpha is drawn); nothing without a picture.
    void BlitSavedImage(unsigned long uColour);

    SSavedViewportInfo m_oldViewport = {};
    KoRenderTextureResource* m_pTexRes = nullptr;
    uint32_t m_uTempAllocInstance = 0; // the picture's allocator session; 0: none
    bool m_fRunning = false;

    static KoWiiEFBPreserver ms_Instance;

private:
    bool HasPicture() const;
    void DrawPicture(GXColor colour) const;
    void ReleaseTexture();
};
