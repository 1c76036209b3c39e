/*
 * Steps a wave through its envelope and returns or stores the shaped value. Update sums sine
 * octaves and UpdateSinWave gives a single looked-up sine, each with its own envelope function.
 * Both advance the same timers and stage, so a wave should be driven by one of them, once per
 * step. Nothing sounds until Start has set the attack stage.
 */
#include "camera/effects/EffectsWave.h"

#include <cmath>

#include "foundation/maths/KoMathsConstants.h"
#include "foundation/maths/KoTrigLookup.h"

namespace {
// Below this a sine wave is taken as silent.
constexpr float kMinMagnitude = 1e-7f;
} // namespace

bool EffectsWave::IsSilent()
{
    if (m_enableWave && m_ADSRState != kOff)
        return false;
    m_fTimer = m_currentValue = m_currentADSR = 0.0f;
    return true;
}

// A stage that ends restarts the envelope timer and the next stage is
// evaluated in the same step, so a zero-length stage costs no time.
float EffectsWave::FractalEnvelope()
{
    const ADSREnvelope& e = m_ADSREnvelope;
    float& t = m_fADSRTimer;
    if (m_ADSRState == kAttack) {
        // The attack climbs from 0 to 1: 0.5 s into an attack of 2 s gives 0.25.
        if (e.m_attack > 0.0f && t < e.m_attack)
            return t / e.m_attack;
        t = 0.0f;
        m_ADSRState = kDecay;
    }
    if (m_ADSRState == kDecay) {
        // The decay falls from 1 to the sustain level: halfway to a level of 0.6 gives 0.8.
        if (e.m_decay > 0.0f && t < e.m_decay)
            return 1.0f - (t / e.m_decay) * (1.0f - e.m_sustainLevel);
        t = 0.0f;
        m_ADSRState = kSustain;
    }
    if (m_ADSRState == kSustain) {
        if (e.m_sustain == -1.0f || t < e.m_sustain)
            return e.m_sustainLevel;
        t = 0.0f;
        m_ADSRState = kRelease;
    }
    if (m_ADSRState == kRelease) {
        if (e.m_release > 0.0f && t < e.m_release)
            return e.m_sustainLevel * (1.0f - t / e.m_release);
        t = 0.0f;
        m_ADSRState = kOff;
    }
    return 0.0f;
}

void EffectsWave::Update(float dt)
{
    if (IsSilent())
        return;
    // The sines use the time before this step and the envelope the time after it, so a fresh wave
    // samples its sines at time 0.
    const float start = m_fTimer;
    m_fTimer += dt;
    m_fADSRTimer += dt;
    const float level = FractalEnvelope();
    float sum = 0.0f;
    float frequency = m_frequency;
    float magnitude = m_magnitude;
    for (int32_t octave = 0; octave < m_iOctaves; ++octave) {
        sum += std::sin(kTwoPi * (start * frequency + m_phase)) * magnitude;
        // With frequency 2, magnitude 1 and persistences of 2 and 0.5, the octaves run at 2, 4 and
        // 8 with magnitudes 1, 0.5 and 0.25.
        frequency *= m_fFreqPersistance;
        magnitude *= m_fMagPersistance;
    }
    m_currentADSR = level;
    m_currentValue = level * sum;
}

// Here a finished stage hands its overrun to the next and ends on its end
// value; the sustain stage has no hold.
float EffectsWave::SineEnvelope()
{
    const ADSREnvelope& e = m_ADSREnvelope;
    float& t = m_fADSRTimer;
    switch (m_ADSRState) {
    case kAttack:
        if (t < e.m_attack)
            return t / e.m_attack;
        // An attack of 0.10 s reached at 0.12 s returns 1 now and starts the decay at 0.02 s.
        t -= e.m_attack;
        m_ADSRState = kDecay;
        return 1.0f;
    case kDecay:
        if (t < e.m_decay)
            return 1.0f + (t / e.m_decay) * (e.m_sustainLevel - 1.0f);
        t -= e.m_decay;
        m_ADSRState = kSustain;
        return e.m_sustainLevel;
    case kSustain:
        if (t >= e.m_sustain) {
            t -= e.m_sustain;
            m_ADSRState = kRelease;
        }
        return e.m_sustainLevel;
    case kRelease:
        if (t < e.m_release)
            return (1.0f - t / e.m_release) * e.m_sustainLevel;
        t = 0.0f;
        m_ADSRState = kOff;
        return 0.0f;
    default:
        return 0.0f;
    }
}

float EffectsWave::UpdateSinWave(float dt)
{
    if (IsSilent())
        return 0.0f;
    // Leaves before the timers move, so such a wave stays in its stage. It also keeps a zero
    // frequency out of the division below.
    if (m_magnitude < kMinMagnitude || m_frequency == 0.0f)
        return 0.0f;
    const float level = SineEnvelope();
    const float value = KoSinLookup(kTwoPi * (m_fTimer * m_frequency + m_phase / m_frequency)) * level * m_magnitude;
    m_fTimer += dt;
    m_fADSRTimer += dt;
    return value;
}
