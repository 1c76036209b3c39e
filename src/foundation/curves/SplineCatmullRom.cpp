#include "foundation/curves/SplineCatmullRom.h"

void SplineCatmullRom(KoVector3* out, const KoVector3& p0, const KoVector3& p1, const KoVector3& p2,
                      const KoVector3& p3, float t)
{
    // The weights through h and g make t = 0 and t = 1 give p1 and p2 exactly.
    const float h = 0.5f * t * (1.0f - t);
    const float g = t * h;
    const float tt = t * t;
    const float w0 = g - h;
    const float w1 = 1.0f - (3.0f * g + tt);
    const float w2 = 3.0f * g + tt + h;
    const float w3 = -g;
    *out = p0 * w0 + p1 * w1 + p2 * w2 + p3 * w3;
}
