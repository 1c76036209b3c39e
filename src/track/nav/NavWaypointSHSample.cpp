#include "track/nav/NavWaypointSHSample.h"

#include <cstring>

#include "engine/light/KoSHSample.h"
#include "foundation/maths/KoVector3.h"

namespace Viff::NavData {

namespace {

// A sample exactly at the position would weigh infinitely; it weighs 1000.
constexpr float kNearestSquaredDistance = 0.001f;

// The 64 bytes before a sample's position: its 27 coefficients, the two
// brightnesses and three values of padding, all weighed the same way. Summed
// as one run they make a loop the compiler can do four values at a time; each
// sum still takes its terms one by one in sample order.
constexpr int kValues = 32;
constexpr int kParticle = NavWaypointSHSample::kCoeffs * NavWaypointSHSample::kChannels;
constexpr int kPlant = kParticle + 1;
static_assert(offsetof(NavWaypointSHSample, m_uParticleBrightness) == kParticle * sizeof(int16_t) &&
              offsetof(NavWaypointSHSample, m_uPlantBrightness) == kPlant * sizeof(int16_t) &&
              offsetof(NavWaypointSHSample, m_vPos) == kValues * sizeof(int16_t));

} // namespace

void NavWaypointSHSample::CreateByWightedAverage(const NavWaypointSHSample* const* samples, uint32_t count,
                                                 const KoVector3& position, KoSHSample& sample,
                                                 float& particleBrightness, float& plantBrightness)
{
    sample.Clear();
    float sums[kValues] = {};
    float total = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const NavWaypointSHSample& s = *samples[i];
        const float dx = s.m_vPos.x - position.x;
        const float dy = s.m_vPos.y - position.y;
        const float dz = s.m_vPos.z - position.z;
        float squared = dx * dx + dy * dy + dz * dz;
        if (squared == 0.0f)
            squared = kNearestSquaredDistance;
        const float weight = 1.0f / squared;
        total += weight;
        int16_t values[kValues];
        std::memcpy(values, &s, sizeof values);
        for (int v = 0; v < kValues; ++v)
            sums[v] += weight * (static_cast<float>(values[v]) * kScale);
    }
    particleBrightness = 0.0f;
    plantBrightness = 0.0f;
    if (count == 0)
        return;
    const float scale = 1.0f / total;
    for (int k = 0; k < kCoeffs; ++k)
        for (int c = 0; c < kChannels; ++c)
            sample.m_fCoeffs[c][k] = sums[k * kChannels + c] * scale;
    particleBrightness = sums[kParticle] * scale;
    plantBrightness = sums[kPlant] * scale;
}

} // namespace Viff::NavData
