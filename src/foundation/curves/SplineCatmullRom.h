#pragma once

#include "foundation/maths/KoVector3.h"

// The Catmull-Rom point (tension 1/2) between p1 (t = 0) and p2 (t = 1), with
// p0 and p3 the neighbouring control points. All four floats follow the
// formula, the pad too. out may alias an input.
void SplineCatmullRom(KoVector3* out, const KoVector3& p0, const KoVector3& p1, const KoVector3& p2,
                      const KoVector3& p3, float t);
