#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/maths/KoMathsImage.h"
#include "platform/ArenaPtr.h"

class KoSHSample;
class KoVector3;

// The lighting samples of a track: chunk "SH01" of its chunked data file,
// big-endian as stored. Offsets count from the chunk's first byte; linking
// checks the whole chunk, swaps it to host order once and turns each offset
// into the arena address of its target (SHData_ViffLoader.h).
//
//   header      8 bytes: u32 number of sets N (one per navigation waypoint,
//               in waypoint order), u32 offset of the set table
//   set table   N sets of 8 bytes: u32 offset of the set's samples (0 with
//               none), u32 number of samples
//   samples     80 bytes each, below; each set's run follows the set table,
//               the runs in set order without overlapping
namespace Viff::NavData {

// 80 bytes: spherical-harmonic light at one point near a waypoint. Each
// 16-bit value is a signed fraction: value / 32768.
struct NavWaypointSHSample {
    static constexpr int kCoeffs = 9;
    static constexpr int kChannels = 3;
    static constexpr float kScale = 1.0f / 32768.0f;

    int16_t m_SHSample[kCoeffs][kChannels]; // nine coefficients, each red, green, blue
    int16_t m_uParticleBrightness;
    int16_t m_uPlantBrightness;
    uint8_t m_aucPadding[6];
    KoVector3Image m_vPos; // the fourth float is padding

    // The inverse-square weighted average of `count` samples at `position`
    // into `sample` and the two brightnesses: weight 1 / squared distance,
    // with a sample exactly at the position weighing 1000. With no samples
    // every output is zero.
    static void CreateByWightedAverage(const NavWaypointSHSample* const* samples, uint32_t count,
                                       const KoVector3& position, KoSHSample& sample, float& particleBrightness,
                                       float& plantBrightness);
};

// 8 bytes: the samples of one waypoint.
struct NavWaypointSHSampleSet {
    ArenaPtr<NavWaypointSHSample> m_aSHSamples; // null when the set is empty
    uint32_t m_uNumSamples;
};

// 8 bytes at offset 0.
struct SHSamplerData {
    uint32_t m_uNumSamplesSets;
    ArenaPtr<NavWaypointSHSampleSet> m_aSHSampleSets;
};

static_assert(sizeof(NavWaypointSHSample) == 80 && offsetof(NavWaypointSHSample, m_uParticleBrightness) == 0x36 &&
              offsetof(NavWaypointSHSample, m_vPos) == 0x40);
static_assert(sizeof(NavWaypointSHSampleSet) == 8 && sizeof(SHSamplerData) == 8);

} // namespace Viff::NavData
