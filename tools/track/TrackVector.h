#pragma once

#include <cmath>

// The track tools' vector: three floats, exact square roots (the tools run
// offline, so nothing here needs the game's arithmetic).
struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    friend Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
    friend float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
    // The zero vector stays zero.
    friend Vec3 Unit(Vec3 a)
    {
        const float l = Length(a);
        return l > 0.0f ? a * (1.0f / l) : a;
    }
    friend Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a * (1.0f - t) + b * t; }
};
