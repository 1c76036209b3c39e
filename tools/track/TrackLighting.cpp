/*
 * Bakes the track's light into spherical-harmonic samples, a row across the road at each point.
 * The "lighting" directive gives the light as a whole, while each point's own directive gives its
 * shade. LightAt turns the two into coefficients and brightnesses, and the serialiser packs the
 * rows behind a table of offsets. The chunk is added last, so a bad value in any point leaves the
 * file without one.
 */
#include "TrackLighting.h"

#include <bit>
#include <cmath>

#include "BigEndianOut.h"
#include "TrackFile.h"
#include "resources/formats/ChunkHeader.h"

namespace {

constexpr uint32_t kMaxSamplesPerWaypoint = 64; // what one estimate gathers at most
// Real spherical-harmonic basis constants, bands 0 to 2.
constexpr float kY0 = 0.282095f;
constexpr float kY1 = 0.488603f;
constexpr float kY2 = 1.092548f;
constexpr float kY20 = 0.315392f;
constexpr float kY22 = 0.546274f;
// The irradiance of a constant radiance L00 is this times L00.
constexpr float kAmbientIrradiance = 0.886227f;

int16_t Fraction(float v)
{
    const float scaled = std::round(v * 32768.0f);
    return static_cast<int16_t>(scaled < -32768.0f ? -32768.0f : (scaled > 32767.0f ? 32767.0f : scaled));
}

// The radiance coefficients of the ambient light and a directional sun of
// colour `sun` toward unit `d`: the sun's light projected on the basis, so
// that the game's irradiance formula gives about sun x max(0, n.d) plus the
// ambient light on a surface of normal n.
LightingSample LightAt(const TrackLight& light, float shade, const Vec3& pos)
{
    LightingSample s;
    s.pos = pos;
    const Vec3 d = Unit(light.sunDirection);
    // Band 0, then band 1 in the order y, z, x, then band 2 as xy, yz, 3z²-1, xz, x²-y². The order
    // is the stored one, so it must not be rearranged.
    const float basis[9] = {kY0,
                            kY1 * d.y,
                            kY1 * d.z,
                            kY1 * d.x,
                            kY2 * d.x * d.y,
                            kY2 * d.y * d.z,
                            kY20 * (3.0f * d.z * d.z - 1.0f),
                            kY2 * d.x * d.z,
                            kY22 * (d.x * d.x - d.y * d.y)};
    const float ambient[3] = {light.ambient.x, light.ambient.y, light.ambient.z};
    // Shade dims the sun alone; at shade 1 only the ambient light is left.
    const float sun[3] = {light.sun.x * (1.0f - shade), light.sun.y * (1.0f - shade), light.sun.z * (1.0f - shade)};
    // Ambient light has no direction, so it enters band 0 only, divided by the factor that
    // irradiance multiplies back: 0.35 is stored as about 0.395.
    for (int k = 0; k < 9; ++k)
        for (int c = 0; c < 3; ++c)
            s.coeffs[k][c] = sun[c] * basis[k] + (k == 0 ? ambient[c] / kAmbientIrradiance : 0.0f);
    // The light on ground facing up, averaged over the channels.
    const float up = d.y > 0.0f ? d.y : 0.0f;
    // With the default light and no shade this comes to about 0.367 + 0.56 x 0.941 = 0.89. A sun
    // below the horizon adds nothing.
    float brightness = 0.0f;
    for (int c = 0; c < 3; ++c)
        brightness += (ambient[c] + sun[c] * up) / 3.0f;
    s.particleBrightness = s.plantBrightness = brightness < 0.0f ? 0.0f : (brightness > 0.999f ? 0.999f : brightness);
    return s;
}

} // namespace

std::vector<uint8_t> WriteLightingChunk(const std::vector<std::vector<LightingSample>>& sets)
{
    constexpr uint32_t kHeader = 8, kSet = 8, kSample = 80;
    std::vector<uint8_t> out;
    PutBE32(out, static_cast<uint32_t>(sets.size()));
    PutBE32(out, kHeader);
    // Samples start after the header and all the set records, so offsets are known before any
    // sample is written: two sets of three samples lie at 8 + 16 = 24 and 24 + 240 = 264.
    uint32_t next = kHeader + kSet * static_cast<uint32_t>(sets.size());
    for (const auto& set : sets) {
        PutBE32(out, set.empty() ? 0 : next);
        PutBE32(out, static_cast<uint32_t>(set.size()));
        next += kSample * static_cast<uint32_t>(set.size());
    }
    for (const auto& set : sets) {
        for (const LightingSample& s : set) {
            for (const auto& coeff : s.coeffs)
                for (const float channel : coeff)
                    PutBE16(out, static_cast<uint16_t>(Fraction(channel)));
            PutBE16(out, static_cast<uint16_t>(Fraction(s.particleBrightness)));
            PutBE16(out, static_cast<uint16_t>(Fraction(s.plantBrightness)));
            // The 27 coefficients and two brightnesses take 58 bytes; six zeros bring the position
            // to byte 64 and, with its fourth word, the sample to kSample.
            out.insert(out.end(), 6, 0);
            for (const float v : {s.pos.x, s.pos.y, s.pos.z, 0.0f})
                PutBE32(out, std::bit_cast<uint32_t>(v));
        }
    }
    return out;
}

bool WriteTrackLighting(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error)
{
    const TrackDirective* d = nullptr;
    if (!source.TakeOne("lighting", &d, error))
        return false;
    if (d == nullptr)
        return true;
    TrackLight light;
    float ambient[3] = {light.ambient.x, light.ambient.y, light.ambient.z};
    float sun[3] = {light.sun.x, light.sun.y, light.sun.z};
    float direction[3] = {light.sunDirection.x, light.sunDirection.y, light.sunDirection.z};
    if (!d->UInt("samples", &light.samples, error) || !d->Float("height", &light.height, error) ||
        !d->Floats("ambient", ambient, 3, error) || !d->Floats("sun", sun, 3, error) ||
        !d->Floats("sundir", direction, 3, error))
        return false;
    if (light.samples > kMaxSamplesPerWaypoint)
        return d->Fail("samples= is at most 64", error);
    light.ambient = {ambient[0], ambient[1], ambient[2]};
    light.sun = {sun[0], sun[1], sun[2]};
    light.sunDirection = {direction[0], direction[1], direction[2]};
    // LightAt normalises this vector, so any length but zero will do.
    if (Length(light.sunDirection) == 0.0f)
        return d->Fail("sundir= needs a direction", error);

    std::vector<std::vector<LightingSample>> sets;
    for (size_t i = 0; i < road.Points().size(); ++i) {
        const CentrePoint& p = road.Points()[i];
        float shade = 0.0f;
        if (!p.directive->Float("shade", &shade, error))
            return false;
        // Negated so that a NaN is refused too.
        if (!(shade >= 0.0f && shade <= 1.0f))
            return p.directive->Fail("shade= is a share from 0 to 1", error);
        // With samples=0 the set is still pushed, empty, so that set i stays with waypoint i.
        std::vector<LightingSample> set;
        for (uint32_t k = 0; k < light.samples; ++k) {
            // A lone sample sits halfway across, which also avoids dividing by zero; three samples
            // sit at 0, 0.5 and 1.
            const float across = light.samples == 1 ? 0.5f : static_cast<float>(k) / static_cast<float>(light.samples - 1);
            set.push_back(LightAt(light, shade, road.Across(i, across) + p.up * light.height));
        }
        sets.push_back(std::move(set));
    }
    out->file.AddChunk(ChunkId("SH01"), WriteLightingChunk(sets), {}); // offsets the game turns into addresses
    return true;
}
