/*
 * Works out where a HUD arrow goes and which way it turns. The turn comes from the point's
 * direction off the view's centre (0.5, 0.5), before the point is squeezed into its part of a
 * split screen.
 */
#include "progress/missions/MissionPluginArenaBase.h"

#include <cmath>

#include "foundation/maths/KoTrigLookup.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
// Keeps the arc-cosine inside its table.
constexpr float kCosLimit = 0.99999f;

} // namespace

HudArrowPlacement MissionPluginArenaBase::PlaceArrow(float x, float y, uint32_t view, uint32_t numViews)
{
    HudArrowPlacement out;
    float dx = x - 0.5f;
    float dy = y - 0.5f;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 1e-7f) {
        dx /= length;
        dy /= length;
    }
    // Against straight up, (0, -1).
    float c = -dy;
    c = c < -kCosLimit ? -kCosLimit : (c > kCosLimit ? kCosLimit : c);
    const float a = KoAcosLookup(c);
    // The arc-cosine covers half a turn, so the left side takes the other half: (1, 0.5) gives a
    // quarter turn, (0, 0.5) three quarters.
    out.rotation = x > 0.5f ? a : kTwoPi - a;

    if (numViews >= 3) {
        // Quarters: shrunk into the view's corner.
        x = 0.5f * (0.7f * (x - 0.5f) + 0.5f);
        y = 0.5f * (0.7f * (y - 0.5f) + 0.5f);
        // The centre of view 3 lands at 0.25 + 0.48 = 0.73 across and 0.25 + 0.5 = 0.75 down.
        x += (view & 1u) != 0 ? 0.48f : 0.02f;
        y += view >= 2 ? 0.5f : 0.0f;
        out.scale = 0.7f;
    } else if (numViews == 2) {
        // Halves, one above the other.
        x = 0.8f * (x - 0.5f) + 0.5f;
        y = 0.5f * (0.7f * (y - 0.5f) + 0.5f);
        y += view == 1 ? 0.5f : 0.0f;
    }
    out.x = x;
    out.y = y;
    return out;
}
