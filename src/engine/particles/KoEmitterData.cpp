/*
 * Applies an emitter's authored data to runs of particles. KoField::Apply changes velocities, and
 * KoRamp::ApplyRamps sets colour and size from age by picking one of 32 specialised loops. Both
 * expect a contiguous array, so an emitter whose particles wrap round the ring calls them once per
 * run. The Load methods adjust stored values in place, and the tables hold the random colour
 * lists.
 */
#include "engine/particles/KoEmitterData.h"

#include <array>
#include <bit>
#include <utility>

#include "engine/particles/KoParticle.h"
#include "engine/tree/KoRenderInstance.h"
#include "platform/ConsoleArithmetic.h"

void KoField::Load()
{
    // Small negative values also become the positive minimum.
    if (m_type == kRadial && m_attenuation > -kMinAttenuation && m_attenuation < kMinAttenuation)
        m_attenuation = kMinAttenuation;
}

void KoRamp::Load()
{
    // A stored 20 becomes 4, while 16 is kept. LoadedShift repeats this rule without writing and
    // must stay in step.
    if (m_Shift > 16)
        m_Shift -= 16;
}

// Rows shorter than seven are padded with zeros, so a pick must stay below the matching entry of
// ms_randomColourListSize.
const uint32_t KoEmitterData::ms_randomColours[kRandomColourLists + 1][7] = {
    {},
    {0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
    {0xFFFFE600, 0xFFFF8500, 0xFFFF2600},
    {0xFFFF00FF, 0xFFBD00FF, 0xFF4B87FF},
    {0xFFFF0000, 0xFF00FF00, 0xFFFFFF00},
    {0xFFFF0000, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FF00, 0xFF6600CC, 0xFFFF6600, 0xFF007AF5},
};
const uint32_t KoEmitterData::ms_randomColourListSize[kRandomColourLists + 1] = {0, 3, 3, 3, 3, 7};

void KoField::Apply(KoParticle* particles, unsigned int count, float dt, const KoRenderInstance* instance) const
{
    const float k = m_magnitude * dt;
    if (m_type == kUniform) {
        const KoVector4 step = m_direction.Get() * k;
        for (uint32_t i = 0; i < count; ++i)
            particles[i].Velocity += step;
    } else if (m_type == kDrag) {
        // Drag scales velocity by 1 - k: magnitude 2 with a step of 0.05 leaves 90 percent.
        for (uint32_t i = 0; i < count; ++i)
            particles[i].Velocity -= particles[i].Velocity * k;
    } else if (m_type == kRadial) {
        // Only this branch uses the instance; other types never read it.
        const KoVector3 centre = instance->m_pWorldMatrices[m_uBranchIndex].m_vTran.AsKoVector3();
        for (uint32_t i = 0; i < count; ++i) {
            const KoVector3 d = particles[i].Position.AsKoVector3() - centre;
            const float lengthSquared = d.x * d.x + d.y * d.y + d.z * d.z;
            // Compared squared, this is a distance of about 0.03. It keeps the reciprocal square
            // root away from zero.
            if (lengthSquared < 0.001f) {
                // At the centre: a small random push, whatever the step.
                const float a = KoParticleRandom::Next();
                // Separate statements fix the order of the draws, which C++ leaves open for
                // function arguments.
                const float b = KoParticleRandom::Next();
                const float c = KoParticleRandom::Next();
                particles[i].Velocity += KoVector4(c - 0.5f, b - 0.5f, a - 0.5f, 0.0f) * 0.01f;
            } else {
                // The offset is scaled to unit length, so the push is equally strong at any
                // distance.
                particles[i].Velocity += KoVector4(d * (KoRecipSqrtEstimate(lengthSquared) * k), 0.0f);
            }
        }
    }
}

namespace {

// One specialised loop per combination of ramps, alpha factor and size
// scaling. Dead particles are skipped: their ages index nothing.
template <bool kColour, bool kWidth, bool kHeight, bool kAlphaOne, bool kFixed>
void RampLoop(KoParticle* particles, unsigned int count, const KoRamp* colour, const KoRamp* width,
              const KoRamp* height, float constantWidth, float constantHeight)
{
    for (uint32_t i = 0; i < count; ++i) {
        KoParticle& p = particles[i];
        if (p.Age < 0)
            continue;
        if constexpr (kColour) {
            // With a shift of 8, age 8192 reads entry 32.
            const uint32_t c = colour->Table()[p.Age >> colour->m_Shift];
            if constexpr (kAlphaOne)
                p.Colour = c;
            else
                p.Colour = (c & 0xFFFFFF00u) |
                           (static_cast<uint32_t>(FloatToS32(static_cast<float>(c & 0xFF) * p.AlphaScale)) & 0xFF);
        }
        // Without a width or height ramp the particle's stored size is left alone, even if a
        // constant is given.
        if constexpr (kWidth || kHeight) {
            float w = constantWidth, h = constantHeight;
            // The table is typed as integers, but a size ramp's words hold float bits.
            if constexpr (kWidth)
                w = std::bit_cast<float>(width->Table()[p.Age >> width->m_Shift]);
            if constexpr (kHeight)
                h = std::bit_cast<float>(height->Table()[p.Age >> height->m_Shift]);
            p.Width = kFixed ? w : w * p.Scale;
            p.Height = kFixed ? h : h * p.Scale;
        }
    }
}

using RampFn = void (*)(KoParticle*, unsigned int, const KoRamp*, const KoRamp*, const KoRamp*, float, float);

template <uint32_t kCase>
constexpr RampFn RampCase()
{
    // These bits must match the index built in ApplyRamps, or the wrong loop runs and may read a
    // null ramp.
    return &RampLoop<(kCase & 1) != 0, (kCase & 2) != 0, (kCase & 4) != 0, (kCase & 8) != 0, (kCase & 16) != 0>;
}

template <uint32_t... kCases>
constexpr std::array<RampFn, sizeof...(kCases)> RampTable(std::integer_sequence<uint32_t, kCases...>)
{
    return {RampCase<kCases>()...};
}

// Indexed by colour 1, width 2, height 4, alpha factor 1 8, fixed sizes 16.
constexpr auto kRampLoops = RampTable(std::make_integer_sequence<uint32_t, 32>{});

} // namespace

void KoRamp::ApplyRamps(KoParticle* particles, unsigned int count, const KoRamp* colour, const KoRamp* width,
                        const KoRamp* height, float constantWidth, float constantHeight, float randomScale,
                        float scale, float alpha)
{
    const bool fixed = randomScale < 1.19209e-07f && scale == 1.0f;
    // Colour and width ramps with alpha 1 and fixed sizes give 1 + 2 + 8 + 16 = 27. A null ramp
    // clears its bit, so the chosen loop does not touch it.
    const uint32_t which = (colour != nullptr ? 1 : 0) | (width != nullptr ? 2 : 0) | (height != nullptr ? 4 : 0) |
                           (alpha == 1.0f ? 8 : 0) | (fixed ? 16 : 0);
    kRampLoops[which](particles, count, colour, width, height, constantWidth, constantHeight);
}
