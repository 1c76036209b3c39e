#pragma once

#include "foundation/maths/KoVector3.h"

// A cubic Bezier segment through v0 (t = 0) and v3 (t = 1) with the control
// points v1 and v2, which the caller fills.
class CubicSpline {
public:
    CubicSpline();

    // The point at t, over all four floats (the pad too). out may alias a
    // control point.
    void Calc(KoVector3* out, float t) const;

    KoVector3 v0;
    KoVector3 v1;
    KoVector3 v2;
    KoVector3 v3;
};
