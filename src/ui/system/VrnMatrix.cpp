/*
 * Applies matrices to row vectors by summing the matrix rows, each scaled by a component.
 */
#include "ui/system/VrnMatrix.h"

void Matrix_Multiply(VrnMatrix* out, const VrnMatrix* a, const VrnMatrix* b) { out->SetMul(*a, *b); }

void Matrix_CalcPoint3(VrnVector3* out, const VrnMatrix* m, const VrnVector3* p)
{
    // The fourth component is computed but dropped, with no divide by it.
    const VrnVector4 r = m->GetRowX() * p->x + m->GetRowY() * p->y + m->GetRowZ() * p->z + m->GetRowW();
    *out = VrnVector3(r.x, r.y, r.z);
}

void Matrix_CalcPoint4(VrnVector4* out, const VrnMatrix* m, const VrnVector4* v)
{
    *out = m->GetRowX() * v->x + m->GetRowY() * v->y + m->GetRowZ() * v->z + m->GetRowW() * v->w;
}
