// The listener and the 3D maths the platform channels use.
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_Channel.h"

namespace {

// Positions this close to 0 are 0, as for playback items.
constexpr float kPositionEpsilon = 0.0001f;
// Pi / 180, rounded; dividing radians by it gives degrees.
constexpr float kRadiansPerDegree = 0.0174533f;

// Each component is judged by itself and the limits are exclusive: 0.00005 becomes 0, while
// exactly 0.0001 stays.
XoVector3 Snap(const XoVector3& v)
{
    const auto snap = [](float c) { return c > -kPositionEpsilon && c < kPositionEpsilon ? 0.0f : c; };
    return {snap(v.x), snap(v.y), snap(v.z)};
}

} // namespace

uint32_t XoAL1_AudioManager::SetListener(const XoVector3& position, const XoVector3& velocity, const XoVector3& top,
                                         const XoVector3& front)
{
    const XoVector3 p = Snap(position);
    const XoVector3 v = Snap(velocity);
    // Position and velocity are compared after snapping, so jitter around 0 does not count as
    // movement; the two orientation vectors are compared as given.
    if (p == m_ListenerPosition && v == m_ListenerVelocity && top == m_ListenerTopOrientation &&
        front == m_ListenerFrontOrientation)
        return 0;
    m_ListenerPosition = p;
    m_ListenerVelocity = v;
    m_ListenerTopOrientation = top;
    m_ListenerFrontOrientation = front;
    m_ListenerChanged = true;
    // Locked so that the list cannot change under the loop that flags its channels.
    Section section(*this, CS_ChannelList);
    for (int32_t i = 0; i < m_Channels.GetNumItems(); ++i)
        m_Channels.get(i)->SetListenerPositionChangeFlag();
    return 0;
}

void XoAL1_AudioManager::GetListener(XoVector3& position, XoVector3& velocity, XoVector3& top, XoVector3& front) const
{
    position = m_ListenerPosition;
    velocity = m_ListenerVelocity;
    top = m_ListenerTopOrientation;
    front = m_ListenerFrontOrientation;
}

void XoAL1_AudioManager::CalculateViewTransform(float* m, const XoVector3& position, const XoVector3& /*velocity*/,
                                                const XoVector3& top, const XoVector3& front) const
{
    // Top (0,1,0) and front (0,0,1) give right (1,0,0). Nothing is normalised here, so distances
    // stay true only when top and front are perpendicular unit vectors.
    const XoVector3 right = Cross(top, front);
    const XoVector3 axes[3] = {right, top, front};
    for (int column = 0; column < 3; ++column) {
        m[0 + column] = axes[column].x;
        m[4 + column] = axes[column].y;
        m[8 + column] = axes[column].z;
        // Moves the listener to the origin: at (10,0,0) with right (1,0,0), m[12] is -10 and a
        // point at x 12 comes out at 2.
        m[12 + column] = -Dot(position, axes[column]);
    }
    m[3] = m[7] = m[11] = 0.0f;
}

uint32_t XoAL1_AudioManager::CalculateLRFRAndDistance(const float* m, const XoVector3& p, float& leftRight,
                                                      float& frontRear, float& distance, float& angle) const
{
    const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    distance = Xo_sqrt(x * x + y * y + z * z);
    const float horizontal = x * x + z * z;
    // Straight above or below there is no left or right, and at the listener itself z / distance
    // would be 0 / 0. With both ratios 0 the angle becomes 90.
    if (horizontal == 0.0f) {
        leftRight = 0.0f;
        frontRear = 0.0f;
    } else {
        leftRight = x * Xo_rsqrt(horizontal);
        frontRear = z / distance;
    }
    angle = Xo_acosf(frontRear) / kRadiansPerDegree;
    // The arc cosine covers only 0 to 180, so the left side is mirrored: x 3, y 0, z 4 gives about
    // 37 degrees, x -3 about 323.
    if (leftRight < 0.0f)
        angle = 360.0f - angle;
    return 0;
}
