#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "track/nav/NavData.h"

// Drawing shared by the navigation's debug views.
namespace nav_debug {

void Line(const KoVector3& from, const KoVector3& to, uint32_t colour);
// A wall one unit high over the road from `from` to `to`.
void Wall(const Viff::NavData::NavWaypoint& from, const Viff::NavData::NavWaypoint& to, uint32_t colour);
// Lines of length 2 along X, Y and Z through `at`.
void Cross(const KoVector3& at, uint32_t colour);
// Text at the screen cell over `world`, white fading out with the camera's
// distance and gone at `fade`.
void PrintFaded(const KoVector3& world, float fade, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same `rows` text rows below the point's own.
void PrintFadedBelow(const KoVector3& world, float fade, int rows, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace nav_debug
