/*
 * Gives the shared rectangles their values in the order x, y, width, height, so BOTTOM starts at
 * 0.5 and reaches the lower edge.
 */
#include "camera/KoViewport.h"

const KoViewport KoViewport::FULL_SCREEN = {0.0f, 0.0f, 1.0f, 1.0f};
const KoViewport KoViewport::TOP = {0.0f, 0.0f, 1.0f, 0.5f};
const KoViewport KoViewport::BOTTOM = {0.0f, 0.5f, 1.0f, 0.5f};
const KoViewport KoViewport::TOP_LEFT = {0.0f, 0.0f, 0.5f, 0.5f};
const KoViewport KoViewport::TOP_RIGHT = {0.5f, 0.0f, 0.5f, 0.5f};
const KoViewport KoViewport::BOTTOM_LEFT = {0.0f, 0.5f, 0.5f, 0.5f};
const KoViewport KoViewport::BOTTOM_RIGHT = {0.5f, 0.5f, 0.5f, 0.5f};
