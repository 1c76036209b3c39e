#pragma once

#include <cstdint>

#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector2.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

// The UI runtime's vectors and matrices: points are row vectors (p' = p × M)
// and a matrix keeps its translation in its fourth row.
using VrnVector2 = KoVector2;
using VrnVector3 = KoVector3;
using VrnVector4 = KoVector4;
using VrnMatrix = KoMatrix44;

// One corner as it is sent to the chip.
struct VrnToolVertex {
    VrnVector3 Position;
    float tu;
    float tv;
    uint32_t Color; // RGBA8, red in the top byte
};

// out = a × b; out may be a or b.
void Matrix_Multiply(VrnMatrix* out, const VrnMatrix* a, const VrnMatrix* b);
// out = (p, 1) × m, keeping x, y and z; out may be p.
void Matrix_CalcPoint3(VrnVector3* out, const VrnMatrix* m, const VrnVector3* p);
// out = v × m; out may be v.
void Matrix_CalcPoint4(VrnVector4* out, const VrnMatrix* m, const VrnVector4* v);
