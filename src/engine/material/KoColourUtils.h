#pragma once

#include "foundation/maths/KoVector4.h"

namespace KoColourUtils {

// The perceived brightness of a colour's red, green and blue.
inline float ColourToBrightness(const KoVector4& colour)
{
    return colour.x * 0.299f + colour.y * 0.587f + colour.z * 0.114f;
}

} // namespace KoColourUtils
