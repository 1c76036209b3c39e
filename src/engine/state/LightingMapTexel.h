#pragma once

#include <cmath>
#include <cstdint>

// The centre of texel (row, column) of a lighting map of `size` texels a
// side, in [-1, 1]^2, and whether it lies inside the map's disc (then z is
// the hemisphere's height). The map's point for the texel sits at (x, y, -2).
struct LightingMapTexel {
    float x, y, z;
    bool inside;
};

inline LightingMapTexel LightingMapTexelAt(uint32_t size, uint32_t row, uint32_t column)
{
    const float step = 2.0f / static_cast<float>(size);
    LightingMapTexel t;
    t.x = -1.0f + (static_cast<float>(column) + 0.5f) * step;
    t.y = -1.0f + (static_cast<float>(row) + 0.5f) * step;
    const float r2 = t.x * t.x + t.y * t.y;
    t.inside = r2 <= 1.0f;
    t.z = t.inside ? std::sqrt(1.0f - r2) : 0.0f;
    return t;
}
