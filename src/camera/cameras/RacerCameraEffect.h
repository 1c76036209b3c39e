#pragma once

#include <cstdint>

#include "camera/effects/EffectsWave.h"

// One named camera wobble: three waves whose values become x, y, z offsets.
// "Wobble" and "Noise" effects are rotations of the chase frame, "SinWave"
// effects a shift of the camera in it.
class RacerCameraEffect {
public:
    static constexpr uint32_t kNumWaves = 3;
    // Name hashes of the three effect types.
    static constexpr uint32_t kTypeWobble = 0xEB0DCBD2u;
    static constexpr uint32_t kTypeNoise = 0x608AB89Au;
    static constexpr uint32_t kTypeSinWave = 0x20F6D389u;

    // Starts the waves that are off or releasing; with `restart` every wave
    // starts over. A wave's clock runs on, so a wave restarted while it
    // sounds carries on its oscillation.
    void Begin(bool restart);
    // Every wave off at once.
    void EndNow();
    // One step of `dt` seconds: the offsets of the effect's type.
    void Update(float dt);

    // The gradient noise and its sample point that every camera's "Noise"
    // waves share: each noise wave's step moves the point, so noise effects
    // running together make the noise move faster.
    static void ResetSharedNoise();
    static float SharedNoiseX();
    static float SharedNoiseY();

    uint32_t m_Name = 0;
    const char* m_szName = nullptr; // in the tuning table, which outlives the camera
    uint32_t m_Type = 0;
    bool m_bActive = false;
    EffectsWave m_wave[kNumWaves];
    float m_xOffset = 0.0f;
    float m_yOffset = 0.0f;
    float m_zOffset = 0.0f;
    float m_fMagMul = 1.0f;
    float m_fWaveMul[kNumWaves] = {};

private:
    float UpdateNoiseWave(EffectsWave& wave, float dt);
};
