#pragma once

#include <cstdint>

// An attack-decay-sustain-release envelope; times in seconds. A fractal
// wave with a sustain of -1 holds the sustain level until it is stopped.
struct ADSREnvelope {
    float m_attack = 0.0f;
    float m_decay = 0.0f;
    float m_sustain = 0.0f;
    float m_sustainLevel = 0.0f;
    float m_release = 0.0f;
};

// One wave of a camera wobble effect: a sum of sine octaves (or one sine)
// shaped by its envelope, one value per logic step.
class EffectsWave {
public:
    enum State : uint32_t { kOff = 0, kAttack = 1, kDecay = 2, kSustain = 3, kRelease = 4 };

    // The fractal wave: sets m_currentADSR and m_currentValue.
    void Update(float dt);
    // The single sine wave's value for this step.
    float UpdateSinWave(float dt);

    // Back to its start, running or not: the envelope begins its attack.
    void Start()
    {
        m_fADSRTimer = 0.0f;
        m_ADSRState = kAttack;
    }
    void Stop()
    {
        m_fADSRTimer = 0.0f;
        m_ADSRState = kOff;
    }
    bool IsRunning() const { return m_ADSRState != kOff && m_ADSRState != kRelease; }

    ADSREnvelope m_ADSREnvelope;
    uint32_t m_ADSRState = kOff;
    float m_fTimer = 0.0f;
    float m_fADSRTimer = 0.0f;
    uint32_t m_hashName = 0;
    float m_frequency = 0.0f; // cycles per second
    float m_phase = 0.0f;
    float m_magnitude = 0.0f;
    int32_t m_iOctaves = 0;
    float m_fFreqPersistance = 0.0f;
    float m_fMagPersistance = 0.0f;
    bool m_enableWave = false;
    float m_currentValue = 0.0f;
    float m_currentADSR = 0.0f;

private:
    // A disabled or stopped wave outputs nothing and its clock stands at 0.
    bool IsSilent();
    float FractalEnvelope();
    float SineEnvelope();
};
