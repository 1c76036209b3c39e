#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"

// The values the track editor file sets on a trackside camera: where the
// camera sits relative to its placement, its lens and its reach.
struct TrackCameraEdit {
    KoVector3 m_EditOffset{0.0f, 0.0f, 0.0f};
    float m_EditFOV = 0.0f;
    float m_EditNear = 0.0f;
    float m_EditFar = 0.0f;
    float m_radius = 0.0f;
    uint32_t m_EditFlags = 0;
};
