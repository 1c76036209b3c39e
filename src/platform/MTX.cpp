#include "platform/MTX.h"

#include <cmath>
#include <cstring>

namespace {

Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

float Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec Normalised(const Vec& v)
{
    const float length = std::sqrt(Dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

void SetRow(Mtx m, int row, const Vec& v, float w)
{
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
    m[row][3] = w;
}

// A row of four floats worked on at once. Each lane goes through the same
// operations in the same order as a float at a time would, so the results
// are the same bits.
using Row4 = float __attribute__((vector_size(16)));

Row4 LoadRow(const float* row)
{
    Row4 v;
    std::memcpy(&v, row, sizeof v);
    return v;
}

void StoreRow(float* row, Row4 v) { std::memcpy(row, &v, sizeof v); }

} // namespace

void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f)
{
    std::memset(m, 0, sizeof(Mtx44));
    m[0][0] = 2.0f / (r - l);
    m[0][3] = -(r + l) / (r - l);
    m[1][1] = 2.0f / (t - b);
    m[1][3] = -(t + b) / (t - b);
    m[2][2] = -1.0f / (f - n);
    m[2][3] = -f / (f - n);
    m[3][3] = 1.0f;
}

void C_MTXLookAt(Mtx m, const Point3d* camPos, const Vec* camUp, const Point3d* target)
{
    const Vec look = Normalised({camPos->x - target->x, camPos->y - target->y, camPos->z - target->z});
    const Vec right = Normalised(Cross(*camUp, look));
    const Vec up = Cross(look, right);
    SetRow(m, 0, right, -Dot(*camPos, right));
    SetRow(m, 1, up, -Dot(*camPos, up));
    SetRow(m, 2, look, -Dot(*camPos, look));
}

void C_MTXLightFrustum(Mtx m, float t, float b, float l, float r, float n, float scaleS, float scaleT, float transS,
                       float transT)
{
    std::memset(m, 0, sizeof(Mtx));
    m[0][0] = 2.0f * n / (r - l) * scaleS;
    m[0][2] = (r + l) / (r - l) * scaleS - transS;
    m[1][1] = 2.0f * n / (t - b) * scaleT;
    m[1][2] = (t + b) / (t - b) * scaleT - transT;
    m[2][2] = -1.0f;
}

void C_MTXLightOrtho(Mtx m, float t, float b, float l, float r, float scaleS, float scaleT, float transS, float transT)
{
    std::memset(m, 0, sizeof(Mtx));
    m[0][0] = 2.0f / (r - l) * scaleS;
    m[0][3] = -(r + l) / (r - l) * scaleS + transS;
    m[1][1] = 2.0f / (t - b) * scaleT;
    m[1][3] = -(t + b) / (t - b) * scaleT + transT;
    m[2][3] = 1.0f;
}

void PSMTXIdentity(Mtx m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

void PSMTXTranspose(const Mtx src, Mtx xpose)
{
    Mtx out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out[r][c] = src[c][r];
        out[r][3] = 0.0f;
    }
    std::memcpy(xpose, out, sizeof out);
}

uint32_t PSMTXInverse(const Mtx src, Mtx inv)
{
    // Cofactors of the rotation part; its inverse is their transpose over the
    // determinant, and the translation moves back through it.
    const float c00 = src[1][1] * src[2][2] - src[1][2] * src[2][1];
    const float c01 = src[1][2] * src[2][0] - src[1][0] * src[2][2];
    const float c02 = src[1][0] * src[2][1] - src[1][1] * src[2][0];
    const float det = src[0][0] * c00 + src[0][1] * c01 + src[0][2] * c02;
    if (det == 0.0f)
        return 0;
    const float d = 1.0f / det;
    const Vec row0 = {c00 * d, (src[0][2] * src[2][1] - src[0][1] * src[2][2]) * d,
                      (src[0][1] * src[1][2] - src[0][2] * src[1][1]) * d};
    const Vec row1 = {c01 * d, (src[0][0] * src[2][2] - src[0][2] * src[2][0]) * d,
                      (src[0][2] * src[1][0] - src[0][0] * src[1][2]) * d};
    const Vec row2 = {c02 * d, (src[0][1] * src[2][0] - src[0][0] * src[2][1]) * d,
                      (src[0][0] * src[1][1] - src[0][1] * src[1][0]) * d};
    const Vec move = {src[0][3], src[1][3], src[2][3]};
    // Written only after every read of `src`, so `inv` may be `src`.
    SetRow(inv, 0, row0, -Dot(row0, move));
    SetRow(inv, 1, row1, -Dot(row1, move));
    SetRow(inv, 2, row2, -Dot(row2, move));
    return 1;
}

void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab)
{
    Mtx out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
            if (c == 3)
                out[r][c] += a[r][3];
        }
    std::memcpy(ab, out, sizeof out);
}

void PSMTXMultVecArraySR(const Mtx m, const Vec* src, Vec* dst, uint32_t count)
{
    // The columns are read once, not again after every write through `dst`.
    const Row4 c0 = {m[0][0], m[1][0], m[2][0], 0.0f};
    const Row4 c1 = {m[0][1], m[1][1], m[2][1], 0.0f};
    const Row4 c2 = {m[0][2], m[1][2], m[2][2], 0.0f};
    for (uint32_t i = 0; i < count; ++i) {
        const Vec v = src[i];
        const Row4 turned = v.x * c0 + v.y * c1 + v.z * c2;
        dst[i] = {turned[0], turned[1], turned[2]};
    }
}

// The whole source is read before anything is written, so `xpose` may be `src`.
void PSMTX44Transpose(const Mtx44 src, Mtx44 xpose)
{
    const Row4 r0 = LoadRow(src[0]), r1 = LoadRow(src[1]), r2 = LoadRow(src[2]), r3 = LoadRow(src[3]);
    // Interleave the rows in pairs, then join the pairs' halves into columns.
    const Row4 low01 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
    const Row4 low23 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const Row4 high01 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
    const Row4 high23 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    StoreRow(xpose[0], __builtin_shufflevector(low01, low23, 0, 1, 4, 5));
    StoreRow(xpose[1], __builtin_shufflevector(low01, low23, 2, 3, 6, 7));
    StoreRow(xpose[2], __builtin_shufflevector(high01, high23, 0, 1, 4, 5));
    StoreRow(xpose[3], __builtin_shufflevector(high01, high23, 2, 3, 6, 7));
}

// All of b is read first, and each row of a before its row of the product is
// written, so `ab` may be `a` or `b`.
void PSMTX44Concat(const Mtx44 a, const Mtx44 b, Mtx44 ab)
{
    const Row4 b0 = LoadRow(b[0]), b1 = LoadRow(b[1]), b2 = LoadRow(b[2]), b3 = LoadRow(b[3]);
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r)
        StoreRow(ab[r], a[r][0] * b0 + a[r][1] * b1 + a[r][2] * b2 + a[r][3] * b3);
}
