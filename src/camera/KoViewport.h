#pragma once

// A view's rectangle on the frame buffer, each value a fraction of the
// frame buffer's width or height, from the top-left corner.
struct KoViewport {
    float x;
    float y;
    float width;
    float height;

    // The layouts' shared rectangles: the whole screen, its halves and its
    // quarters. Views point at these (or at a caller's own rectangle).
    static const KoViewport FULL_SCREEN;
    static const KoViewport TOP;
    static const KoViewport BOTTOM;
    static const KoViewport TOP_LEFT;
    static const KoViewport TOP_RIGHT;
    static const KoViewport BOTTOM_LEFT;
    static const KoViewport BOTTOM_RIGHT;
};
