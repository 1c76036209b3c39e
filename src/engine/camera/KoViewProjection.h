#pragma once

#include "foundation/maths/KoVector3.h"

class KoCamera;

// A world point as a view shows it: through the camera's view and
// projection (row vectors), divided by w, placed on the view's rectangle
// (fractions of the frame buffer) in pixels. w is the point's depth in
// front of the eye; at or behind the eye (w <= 0) x and y say nothing.
struct KoViewPoint {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    bool onScreen = false;
};

KoViewPoint ProjectToViewPixels(const KoVector3& world, const KoCamera& camera, const float rect[4]);
