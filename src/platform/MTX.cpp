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
    Mtx out;
    out[0][0] = c00 * d;
    out[1][0] = c01 * d;
    out[2][0] = c02 * d;
    out[0][1] = (src[0][2] * src[2][1] - src[0][1] * src[2][2]) * d;
    out[1][1] = (src[0][0] * src[2][2] - src[0][2] * src[2][0]) * d;
    out[2][1] = (src[0][1] * src[2][0] - src[0][0] * src[2][1]) * d;
    out[0][2] = (src[0][1] * src[1][2] - src[0][2] * src[1][1]) * d;
    out[1][2] = (src[0][2] * src[1][0] - src[0][0] * src[1][2]) * d;
    out[2][2] = (src[0][0] * src[1][1] - src[0][1] * src[1][0]) * d;
    for (int r = 0; r < 3; ++r)
        out[r][3] = -(out[r][0] * src[0][3] + out[r][1] * src[1][3] + out[r][2] * src[2][3]);
    std::memcpy(inv, out, sizeof out);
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
    for (uint32_t i = 0; i < count; ++i) {
        const Vec v = src[i];
        dst[i] = {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                  m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
}

void PSMTX44Transpose(const Mtx44 src, Mtx44 xpose)
{
    Mtx44 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = src[c][r];
    std::memcpy(xpose, out, sizeof out);
}

void PSMTX44Concat(const Mtx44 a, const Mtx44 b, Mtx44 ab)
{
    Mtx44 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
    std::memcpy(ab, out, sizeof out);
}
