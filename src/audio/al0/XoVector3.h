#pragma once

// The audio library's vector: three floats, no padding.
struct XoVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    friend bool operator==(const XoVector3&, const XoVector3&) = default;
};

inline XoVector3 operator+(const XoVector3& a, const XoVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline XoVector3 operator*(const XoVector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline float Dot(const XoVector3& a, const XoVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline XoVector3 Cross(const XoVector3& a, const XoVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A point given in an object's frame (x along `right`, y along `top`, z
// along `front`) placed in the world.
inline XoVector3 XoLocalToWorld(const XoVector3& origin, const XoVector3& right, const XoVector3& top,
                                const XoVector3& front, const XoVector3& offset)
{
    return origin + right * offset.x + top * offset.y + front * offset.z;
}
