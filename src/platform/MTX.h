#pragma once

#include <cstdint>

// The matrix library. Matrices are rows of floats in column-vector form (the
// translation is the fourth column); a 3x4 matrix is an affine transform.
// Every function may take its output in place of an input.

using Mtx = float[3][4];
using Mtx44 = float[4][4];
using Mtx23 = float[2][3];

struct Vec {
    float x, y, z;
};
using Point3d = Vec;

// Orthographic projection of the box top t, bottom b, left l, right r, near
// n, far f: x and y to [-1, 1], depth from -1 at the near plane to 0 at the
// far plane, as the graphics processor clips.
void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f);
// The view from `camPos` towards `target` with `camUp` upwards: the camera
// looks down its -z axis.
void C_MTXLookAt(Mtx m, const Point3d* camPos, const Vec* camUp, const Point3d* target);
// Texture projections: map a point in view space through the frustum (top t,
// bottom b, left l, right r at distance n) or the box to texture coordinates,
// scaled by (scaleS, scaleT) and moved by (transS, transT); the projective
// form leaves the divide by -z to the third row.
void C_MTXLightFrustum(Mtx m, float t, float b, float l, float r, float n, float scaleS, float scaleT, float transS,
                       float transT);
void C_MTXLightOrtho(Mtx m, float t, float b, float l, float r, float scaleS, float scaleT, float transS, float transT);

void PSMTXIdentity(Mtx m);
// The transpose of the rotation part; the translation becomes 0.
void PSMTXTranspose(const Mtx src, Mtx xpose);
// The inverse of an affine transform; returns 0 and leaves `inv` untouched
// when `src` is singular, else 1.
uint32_t PSMTXInverse(const Mtx src, Mtx inv);
// ab = a × b.
void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab);
// Turns `count` vectors by the rotation and scale of `m` (no translation).
void PSMTXMultVecArraySR(const Mtx m, const Vec* src, Vec* dst, uint32_t count);
void PSMTX44Transpose(const Mtx44 src, Mtx44 xpose);
void PSMTX44Concat(const Mtx44 a, const Mtx44 b, Mtx44 ab);
