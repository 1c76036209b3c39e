/*
 * Blends the baked light samples around a position into one, weighting each by the inverse square
 * of its distance and dividing by the total weight at the end. The two brightness values are
 * blended in the same way.
 */
#include "track/NavWaypointSHSample.h"

#include "engine/light/KoSHSample.h"
#include "foundation/maths/KoVector3.h"

namespace Viff::NavData {

namespace {

// A sample exactly at the position would weigh infinitely; it weighs 1000.
constexpr float kNearestSquaredDistance = 0.001f;

} // namespace

void NavWaypointSHSample::CreateByWightedAverage(const NavWaypointSHSample* const* samples, uint32_t count,
                                                 const KoVector3& position, KoSHSample& sample,
                                                 float& particleBrightness, float& plantBrightness)
{
    sample.Clear();
    particleBrightness = 0.0f;
    plantBrightness = 0.0f;
    float total = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const NavWaypointSHSample& s = *samples[i];
        const float dx = s.m_vPos.x - position.x;
        const float dy = s.m_vPos.y - position.y;
        const float dz = s.m_vPos.z - position.z;
        float squared = dx * dx + dy * dy + dz * dz;
        if (squared == 0.0f)
            squared = kNearestSquaredDistance;
        // Samples at distances 1 and 2 weigh 1 and 0.25; divided by the total of 1.25, they
        // contribute 0.8 and 0.2.
        const float weight = 1.0f / squared;
        total += weight;
        // The stored samples are indexed by coefficient and then channel, the result the other way
        // round.
        for (int k = 0; k < kCoeffs; ++k)
            for (int c = 0; c < kChannels; ++c)
                sample.m_fCoeffs[c][k] += weight * (static_cast<float>(s.m_SHSample[k][c]) * kScale);
        particleBrightness += weight * (static_cast<float>(s.m_uParticleBrightness) * kScale);
        plantBrightness += weight * (static_cast<float>(s.m_uPlantBrightness) * kScale);
    }
    // Without samples the total is zero and must not be divided by; the outputs stay cleared.
    if (count == 0)
        return;
    const float scale = 1.0f / total;
    for (int k = 0; k < kCoeffs; ++k)
        for (int c = 0; c < kChannels; ++c)
            sample.m_fCoeffs[c][k] *= scale;
    particleBrightness *= scale;
    plantBrightness *= scale;
}

} // namespace Viff::NavData
