/*
 * Steps an effect's three waves by the method its type selects, then scales their values by
 * m_fMagMul into the x, y and z offsets. Noise waves go through UpdateNoiseWave, which keeps its
 * own simple envelope and reads one generator and sample point shared by all effects. The other
 * two types leave the stepping to EffectsWave.
 */
#include "camera/cameras/RacerCameraEffect.h"

#include "foundation/curves/Perlin.h"

namespace {

// The sample point's step per noise wave update, and where it wraps.
constexpr float kNoiseStep = 0.03f;

struct SharedNoise {
    Perlin perlin{4, 4.0f, 1.0f, 16};
    float x = 0.0f;
    float y = 0.0f;
};

SharedNoise& Noise()
{
    static SharedNoise noise;
    return noise;
}

} // namespace

void RacerCameraEffect::ResetSharedNoise() { Noise().x = Noise().y = 0.0f; }
float RacerCameraEffect::SharedNoiseX() { return Noise().x; }
float RacerCameraEffect::SharedNoiseY() { return Noise().y; }

void RacerCameraEffect::Begin(bool restart)
{
    for (EffectsWave& wave : m_wave)
        if (restart || !wave.IsRunning())
            wave.Start();
}

void RacerCameraEffect::EndNow()
{
    for (EffectsWave& wave : m_wave)
        wave.Stop();
}

// Full level from its start until its sustain time runs out, then a linear
// release; decay and sustain stages give nothing here.
float RacerCameraEffect::UpdateNoiseWave(EffectsWave& wave, float dt)
{
    // Returning here leaves the shared point where it is, so a disabled or stopped wave does not
    // speed up the noise for the others.
    if (!wave.m_enableWave || wave.m_ADSRState == EffectsWave::kOff)
        return 0.0f;
    const ADSREnvelope& e = wave.m_ADSREnvelope;
    float level = 0.0f;
    if (wave.m_ADSRState == EffectsWave::kAttack) {
        level = 1.0f;
        // With a sustain of 0 the timer never runs, and the wave holds full level until it is
        // stopped.
        if (e.m_sustain > 0.0f) {
            wave.m_fADSRTimer += dt;
            if (wave.m_fADSRTimer > e.m_sustain) {
                wave.m_ADSRState = EffectsWave::kRelease;
                wave.m_fADSRTimer = 0.0f;
            }
        }
    } else if (wave.m_ADSRState == EffectsWave::kRelease) {
        if (e.m_release > 0.0f) {
            // The level is taken before the timer advances, so the first release step still gives
            // 1. With a release of 0.5 s and the timer at 0.25 it is 0.5.
            level = 1.0f - wave.m_fADSRTimer / e.m_release;
            wave.m_fADSRTimer += dt;
            if (wave.m_fADSRTimer > e.m_release)
                wave.Stop();
        } else {
            wave.m_ADSRState = EffectsWave::kOff;
        }
    }

    SharedNoise& noise = Noise();
    // From 0, the 34th step brings x to about 1.02; it wraps to 0.02 and y moves on by 0.03, so
    // the point scans the unit square row by row.
    noise.x += kNoiseStep;
    if (noise.x >= 1.0f) {
        noise.y += kNoiseStep;
        if (noise.y >= 1.0f)
            noise.y -= 1.0f;
        noise.x -= 1.0f;
    }
    // The generator is shared, so each wave must set its own shape before sampling.
    noise.perlin.SetShape(wave.m_iOctaves, wave.m_frequency, wave.m_magnitude);
    float point[2] = {noise.y, noise.x}; // the generator scales its argument
    return noise.perlin.perlin_noise_2D(point) * level;
}

void RacerCameraEffect::Update(float dt)
{
    float values[kNumWaves] = {};
    switch (m_Type) {
    case kTypeNoise:
        for (uint32_t i = 0; i < kNumWaves; ++i)
            values[i] = UpdateNoiseWave(m_wave[i], dt);
        break;
    case kTypeWobble:
        for (uint32_t i = 0; i < kNumWaves; ++i) {
            m_wave[i].Update(dt);
            values[i] = m_wave[i].m_currentValue;
        }
        break;
    case kTypeSinWave:
        for (uint32_t i = 0; i < kNumWaves; ++i)
            values[i] = m_wave[i].UpdateSinWave(dt);
        break;
    default:
        // An unknown type keeps the offsets it had.
        return;
    }
    m_xOffset = values[0] * m_fMagMul;
    m_yOffset = values[1] * m_fMagMul;
    m_zOffset = values[2] * m_fMagMul;
}
